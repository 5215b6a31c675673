// The keyboard focus over scroll views: a list's controls read together and are brought into view,
// a scroll view with nothing to press takes the focus itself, and the scroll keys move it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/keyboard_focus.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/zoom.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {
namespace {

// An object placed by its top left corner inside its parent (canvas units, y up from the parent's top).
SceneObject& Put(Engine& e, const std::string& name, SceneObject* parent, float left, float top, float width,
                 float height) {
  SceneObject& o = e.CreateObject(name, parent);
  auto& rect = o.AddComponent<LayoutRect>();
  rect.SetAnchors({0, 1}, {0, 1});
  rect.SetPivot({0, 1});
  rect.SetAnchoredPosition({left, -top});
  rect.SetSize({width, height});
  return o;
}

SceneObject& PutButton(Engine& e, const std::string& name, SceneObject* parent, float left, float top, float width,
                       float height) {
  SceneObject& o = Put(e, name, parent, left, top, width, height);
  o.AddComponent<Image>();
  o.AddComponent<Button>();
  return o;
}

class FocusOverScrollViews : public ::testing::Test {
 protected:
  void SetUp() override {
    test_.Build([&](Engine& e) {
      SceneObject& screen = Put(e, "Screen", nullptr, 0, 0, kCanvasWidth, kCanvasHeight);
      screen.AddComponent<Image>().SetColor({0.1f, 0.1f, 0.1f, 1});
      PutButton(e, "Top", &screen, 100, 100, 300, 100);
      // A list of six entries, 200 high, in a view 400 high: four lie below it.
      list_ = &Put(e, "List", &screen, 100, 300, 880, 400);
      list_->AddComponent<ScrollView>();
      for (int i = 0; i < 6; ++i) PutButton(e, "Entry" + std::to_string(i), list_, 0, 200.0f * i, 880, 200);
      // Notes: pictures 1500 high in a view 400 high, nothing to press.
      notes_ = &Put(e, "Notes", &screen, 100, 800, 880, 400);
      notes_->AddComponent<ScrollView>();
      Put(e, "Page", notes_, 0, 0, 880, 1500).AddComponent<Image>();
      PutButton(e, "Done", &screen, 100, 1500, 300, 100);
    });
  }
  std::string Press(const std::string& text) {
    auto press = ParseKeyPress(text);
    EXPECT_TRUE(press.ok()) << text;
    KeyboardFocus& focus = KeyboardFocus::Of(test_.engine());
    focus.HandleKey(*press);
    SceneObject* focused = focus.focused();
    return focused ? focused->name() : "(none)";
  }
  float Offset(SceneObject* o) { return o->GetComponent<ScrollView>()->offset(); }

  TestEngine test_;
  SceneObject* list_ = nullptr;
  SceneObject* notes_ = nullptr;
};

TEST_F(FocusOverScrollViews, AListsEntriesReadTogetherAndComeIntoViewWhenFocused) {
  std::vector<std::string> order;
  for (int i = 0; i < 9; ++i) order.push_back(Press("Tab"));
  EXPECT_EQ(order, (std::vector<std::string>{"Top", "Entry0", "Entry1", "Entry2", "Entry3", "Entry4", "Entry5", "Notes",
                                             "Done"}));
  // Entry5 had to come up from 800 below the view's top to its bottom.
  EXPECT_FLOAT_EQ(Offset(list_), 800);
  EXPECT_EQ(Press("Shift+Tab"), "Notes");
  EXPECT_EQ(Press("Shift+Tab"), "Entry5");
  EXPECT_EQ(Press("Shift+Tab"), "Entry4");
  EXPECT_FLOAT_EQ(Offset(list_), 800) << "in view already";
  EXPECT_EQ(Press("Shift+Tab"), "Entry3");
  EXPECT_FLOAT_EQ(Offset(list_), 600) << "just far enough to show it at the view's top";
  Press("Shift+Tab");
  Press("Shift+Tab");
  EXPECT_EQ(Press("Shift+Tab"), "Entry0");
  EXPECT_FLOAT_EQ(Offset(list_), 0) << "back up to the first entry";
}

TEST_F(FocusOverScrollViews, PageHomeAndEndScrollTheViewThatHoldsTheFocus) {
  Press("Tab");
  EXPECT_EQ(Press("Tab"), "Entry0");
  EXPECT_EQ(Press("PageDown"), "Entry0") << "page keys scroll; the focus stays";
  EXPECT_FLOAT_EQ(Offset(list_), 360);
  Press("End");
  EXPECT_FLOAT_EQ(Offset(list_), 800);
  Press("PageUp");
  EXPECT_FLOAT_EQ(Offset(list_), 440);
  Press("Home");
  EXPECT_FLOAT_EQ(Offset(list_), 0);
  // On an entry the arrows move the focus, not the list.
  EXPECT_EQ(Press("Down"), "Entry1");
  EXPECT_FLOAT_EQ(Offset(list_), 0);
}

TEST_F(FocusOverScrollViews, AFocusedScrollViewScrollsWithTheArrowsUntilItsEnds) {
  for (int i = 0; i < 7; ++i) Press("Tab");
  ASSERT_EQ(Press("Tab"), "Notes");
  EXPECT_EQ(Press("Down"), "Notes");
  EXPECT_FLOAT_EQ(Offset(notes_), 80);
  Press("End");
  EXPECT_FLOAT_EQ(Offset(notes_), 1100);
  // At its end a Down goes on to the next control.
  EXPECT_EQ(Press("Down"), "Done");
  Press("Up");
  EXPECT_EQ(Press("Up"), "Notes");
  EXPECT_FLOAT_EQ(Offset(notes_), 1020);
  Press("Home");
  EXPECT_FLOAT_EQ(Offset(notes_), 0);
}

TEST(Zoom, StaysBetweenItsBoundsWhateverItIsGiven) {
  Zoom zoom;
  EXPECT_EQ(zoom.value(), 1.0f);
  struct Step {
    float factor;
    float after;
  };
  const Step steps[] = {{2, 2}, {2, 3}, {0.1f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {-4, 0.5f}, {1.5f, 0.75f}};
  for (const Step& s : steps) {
    zoom.ZoomBy(s.factor);
    EXPECT_FLOAT_EQ(zoom.value(), s.after) << s.factor;
  }
  zoom.Set(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(zoom.value(), 0.75f) << "not a number changes nothing";
  zoom.Set(std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(zoom.value(), Zoom::kMax);
}

}  // namespace
}  // namespace kribble::testing
