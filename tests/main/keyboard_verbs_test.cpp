// The driver's keyboard: `key` with modifiers through the focus, `focused`, and the skin viewer's
// zoom through `scroll` and `get`.
#include <gtest/gtest.h>

#include "tests/app/app_harness.hpp"
#include "tests/main/driver_run.hpp"

namespace kribble::testing {
namespace {

// Keeps the output's order, so the nth result belongs to the nth command of that kind. Lines
// without a reply field, such as log entries, are skipped.
std::vector<Json::Value> Replies(const DriverRun& run, const std::string& kind) {
  std::vector<Json::Value> found;
  for (const Json::Value& line : run.lines) {
    if (line.get("reply", "").asString() == kind) found.push_back(line);
  }
  return found;
}

TEST(KeyboardVerbs, KeyMovesTheFocusAndFocusedSaysWhereItIs) {
  AppHarness app;
  app.Build();
  const DriverRun run = RunDriverScript(app.test(),
                                        "wait 3.2\nfocused\nkey Return\nframes 1\nfocused\nkey Tab\nfocused\n"
                                        "key shift+TAB\nfocused\nkey Keypad Enter\nframes 1\nfocused\n");
  ASSERT_EQ(run.code, 0) << run.raw;
  const auto focused = Replies(run, "focused");
  ASSERT_EQ(focused.size(), 5u) << run.raw;
  EXPECT_TRUE(focused[0]["path"].isNull()) << "the splash: nothing to focus";
  EXPECT_TRUE(focused[1]["path"].isNull()) << "Return passed the splash; nothing has the focus yet";
  // The first Tab gives the focus to this button. Shift+TAB then moves back from it to
  // ChangeTheme, which also shows that the case of modifier and key names does not matter.
  EXPECT_EQ(focused[2]["path"].asString(), "Canvas/HomeScreen/SelectMode0");
  EXPECT_EQ(focused[3]["path"].asString(), "Canvas/HomeScreen/MenuBar/ChangeTheme");
  // "Keypad Enter" is one key name with a space in it. After that key the focus is where it was
  // and the home screen is still active.
  EXPECT_EQ(focused[4]["path"].asString(), "Canvas/HomeScreen/MenuBar/ChangeTheme");
  EXPECT_TRUE(app.Active("HomeScreen"));
}

TEST(KeyboardVerbs, ScrollOnTheSkinViewerZoomsAsTheWheelDoesWithinItsBounds) {
  AppHarness app;
  app.Build();
  const DriverRun run = RunDriverScript(app.test(),
                                        "wait 3.2\ntouch\nframes 1\ntap SelectMode0\nget SkinViewer\n"
                                        "scroll SkinViewer -120\nget SkinViewer\nscroll SkinViewer 240\nget SkinViewer\n"
                                        "scroll SkinViewer -100000\nget SkinViewer\nscroll SkinViewer 100000\nget SkinViewer\n");
  ASSERT_EQ(run.code, 0) << run.raw;
  const auto got = Replies(run, "get");
  ASSERT_EQ(got.size(), 5u) << run.raw;
  // Each 120 of scroll is a factor of 1.1, and negative values zoom in. So -120 gives 1.1, and 240
  // divides that by 1.1 twice, leaving 1 / 1.1. The two huge scrolls stop at the bounds 3 and 0.5.
  const float expected[] = {1.0f, 1.1f, 1.0f / 1.1f, 3.0f, 0.5f};
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i]["zoom"].asFloat(), expected[i], 1e-4) << i;
}

TEST(KeyboardVerbs, AKeyPressThatNamesNoKeyIsAnError) {
  AppHarness app;
  app.Build();
  // No key at all, a modifier with nothing after it, and a modifier the driver does not accept.
  for (const char* script : {"key\n", "key Shift+\n", "key Super+Tab\n"}) {
    const DriverRun run = RunDriverScript(app.test(), script);
    EXPECT_EQ(run.code, 1) << script;
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // written.
    ASSERT_FALSE(run.lines.empty()) << script;
    EXPECT_EQ(run.lines.back()["reply"].asString(), "error") << run.raw;
  }
}

}  // namespace
}  // namespace kribble::testing
