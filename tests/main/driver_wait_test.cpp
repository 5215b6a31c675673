// The driver's waiting verbs, tap among objects of one name, help and the UTF-8 of its lines.
#include <gtest/gtest.h>

#include <json/json.h>

#include <chrono>
#include <sstream>

#include "engine/ui/button.hpp"
#include "engine/ui/text.hpp"
#include "tests/main/driver_run.hpp"

namespace kribble {
namespace {

// Shows an object and changes a text after some frames, as a download finishing would.
class Later final : public ComponentOf<Later> {
 public:
  static constexpr const char* kTypeName = "Later";
  SceneObject* shown = nullptr;
  Ref<Text> status;
  int frames = 0;

 protected:
  void OnUpdate() override {
    // Counted before the comparisons, so the object appears during the 20th update and the text
    // changes during the 30th.
    ++frames;
    if (frames == 20) shown->SetActive(true);
    if (frames == 30) status->SetText("ready now");
  }
};

// Sets up two screens with a button of the same name, of which one screen starts hidden, and a
// Later that changes the scene as frames pass. The tap counters tell which of the two buttons was
// reached.
class DriverWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test.Build([this](Engine& e) {
      auto& canvas = e.CreateObject("Canvas");
      auto& a = e.CreateObject("ScreenA", &canvas);
      auto& b = e.CreateObject("ScreenB", &canvas);
      e.CreateObject("Back", &a).AddComponent<Button>().AddListener([this] { ++tappedA; });
      e.CreateObject("Back", &b).AddComponent<Button>().AddListener([this] { ++tappedB; });
      // Its Back stays active in itself but not in the hierarchy, which is what tap goes by.
      b.SetActive(false);
      auto& status = e.CreateObject("Status", &a);
      status.AddComponent<Text>().SetText("idle");
      auto& shown = e.CreateObject("Shown", &canvas);
      shown.SetActive(false);
      auto& later = e.CreateObject("Later", &canvas).AddComponent<Later>();
      // Both targets are set before any frame runs, as Later uses them without a null check.
      later.shown = &shown;
      later.status = status.GetComponent<Text>();
      e.operations().Add("Screens.ShowB", [&b] { b.SetActive(true); });
      // 0xFF and 0xFE cannot occur in UTF-8, while 0xC3 0xA9 is a valid two-byte character, so one
      // entry tests both replacing and keeping.
      e.operations().Add("Log.Bytes", [&e] { e.log().Info("data \xFF\xFE ok \xC3\xA9"); });
    });
  }

  int Run(const std::string& script) {
    auto run = testing::RunDriverScript(test, script);
    raw = run.raw;
    lines = run.lines;
    return run.code;
  }
  std::string ErrorMessage() const {
    // Gives the message of the first error reply, or an empty string when the run had none.
    for (const auto& l : lines) {
      if (l["reply"] == "error") return l["message"].asString();
    }
    return "";
  }

  testing::TestEngine test;
  int tappedA = 0;
  int tappedB = 0;
  std::string raw;
  std::vector<Json::Value> lines;
};

TEST_F(DriverWaitTest, TapTakesTheOnlyActiveOfSeveralAndListsRealAmbiguity) {
  EXPECT_EQ(Run("tap Back\n"), 0) << raw;
  EXPECT_EQ(tappedA, 1);
  EXPECT_EQ(tappedB, 0);
  // With both screens shown the name alone no longer decides, and the error lists the full paths,
  // one of which the next run uses.
  EXPECT_EQ(Run("call Screens.ShowB\ntap Back\n"), 1);
  EXPECT_EQ(ErrorMessage(),
            "more than one object is named Back and active in hierarchy: Canvas/ScreenA/Back, Canvas/ScreenB/Back");
  EXPECT_EQ(Run("tap Canvas/ScreenB/Back\n"), 0) << raw;
  EXPECT_EQ(tappedB, 1);
}

TEST_F(DriverWaitTest, WaitForAndWaitTextRunFramesUntilTheSceneShowsIt) {
  EXPECT_EQ(Run("wait-for Shown 5\n"), 0) << raw;
  EXPECT_EQ(test->frameCount(), 20u);
  // The frame count carries on from the run before, so reaching frame 30 takes just ten more. The
  // trailing 5 is the time-out and "ready now" the text.
  EXPECT_EQ(Run("wait-text Status ready now 5\n"), 0) << raw;
  EXPECT_EQ(test->frameCount(), 30u);
  EXPECT_EQ(Run("wait-for Canvas/Shown 1e300\nwait-text Canvas/ScreenA/Status ready now\n"), 0) << raw;
  EXPECT_EQ(test->frameCount(), 30u) << "what already holds runs no frame";

  struct Case {
    std::string line, message;
  };
  // By now Status reads "ready now" for good, so waiting for "idle" must time out. The short
  // limits of 0.05 s, three frames at 60 a second, keep the failing waits brief.
  const std::vector<Case> cases = {
      {"wait-for Nowhere 0.05", "Nowhere is not active in hierarchy within 0.05 s"},
      {"wait-text Status idle 0.05", "Status's text is not \"idle\" within 0.05 s: its text is \"ready now\""},
      {"wait-text Nowhere x 0.05", "no object named Nowhere"},
      {"wait-text Status", "wait-text needs an object name and a text"},
      {"wait-for", "wait-for needs an object name"},
      {"wait-for Shown soon", "wait-for's time-out must be a number, not \"soon\""},
      {"wait-real", "wait-real needs a number of seconds"},
      {"wait-real -1", "wait-real needs a number of seconds"},
      {"wait-real 1e300", "wait-real needs a number of seconds from 0 to 86400"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line + "\n"), 1) << c.line;
    EXPECT_NE(ErrorMessage().find(c.message), std::string::npos) << c.line << " -> " << ErrorMessage();
  }
  // The text is "ready now", so waiting for an empty one runs out of time.
  EXPECT_EQ(Run("wait-text Status \"\" 0.05\n"), 1) << "\"\" stands for an empty text";
}

TEST_F(DriverWaitTest, WaitRealPacesFramesAtSixtyASecondOfRealTime) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run("wait-real 0.5\n"), 0) << raw;
  const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // 0.5 s at 60 frames a second is 30 frames, and the game clock advances by the same half second.
  EXPECT_EQ(test->frameCount(), 30u);
  EXPECT_NEAR(test->clock().preciseTime(), 0.5, 1e-9);
  // Unpaced frames would finish sooner than this; the lower bound is what shows that the verb
  // waits in real time.
  EXPECT_GE(real, 0.5);
  EXPECT_LT(real, 30.0) << "a generous bound for a loaded machine";
}

TEST_F(DriverWaitTest, EveryLineIsValidUtf8AndHelpListsTheVerbs) {
  EXPECT_EQ(Run("call Log.Bytes\nhelp\n"), 0) << raw;
  // One log line from the operation and one reply from help; a successful `call` writes no line of
  // its own.
  ASSERT_EQ(lines.size(), 2u);
  // Each invalid byte becomes its own U+FFFD, EF BF BD in UTF-8, and the valid pair passes
  // unchanged.
  EXPECT_EQ(lines[0]["text"].asString(), "data \xEF\xBF\xBD\xEF\xBF\xBD ok \xC3\xA9");
  EXPECT_EQ(raw.find('\xFF'), std::string::npos);
  EXPECT_EQ(test.log().entries.back().text, "data \xFF\xFE ok \xC3\xA9") << "the log itself keeps the bytes";
  std::vector<std::string> usages;
  for (const auto& u : lines[1]["commands"]) usages.push_back(u.asString());
  for (const char* usage : {"wait-real S", "wait-for NAME [S]", "wait-text NAME TEXT [S]", "tap NAME", "quit"}) {
    EXPECT_NE(std::find(usages.begin(), usages.end(), usage), usages.end()) << usage;
  }
}

}  // namespace
}  // namespace kribble
