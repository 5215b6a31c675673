// The toast service, the theme manager and the two rotation components.
#include <gtest/gtest.h>

#include <cmath>

#include "app/rotate.hpp"
#include "app/rotate_object.hpp"
#include "app/theme_manager.hpp"
#include "engine/ui/layout_rect.hpp"
#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

// Covers three separate parts: short messages that remove themselves, colour groups applied to
// images and texts, and components that turn an object a little each frame. Time moves only when
// frames are run, so each expected age or angle is the number of frames times the step times the
// rate. A bare engine holds just the objects a rule needs, while the app harness is used where the
// scene's own buttons, keys and content matter. The later rotation tests compare quaternions
// through a shared helper, because angles about several axes are awkward to compare.
TEST(Toasts, EachCallMakesItsOwnToastThatGoesOneSecondLater) {
  AppHarness app;
  app.Build();
  app.test().time().SetStep(0.25);
  // The new step is in force before the toasts are made, so their age grows in exact quarters:
  // three frames give 0.75 s and the fourth reaches 1.0 s, the moment they must be gone.
  app.Frames(1);
  app::ToastManager& toasts = *app::ToastManager::Instance(app.engine());
  toasts.ShowTost("one");
  toasts.ShowTost("");
  toasts.ShowDataLoading();
  // The toasts stand in the order of the calls, and an empty text still makes one.
  EXPECT_EQ(app.Toasts(), (std::vector<std::string>{"one", "", "Data is Loading..."}));
  for (const auto& child : app.Object("ToastParent").children()) {
    // Each toast takes the same place, so toasts made together lie on top of one another.
    EXPECT_EQ(child->GetComponent<LayoutRect>()->anchoredPosition(), glm::vec2(0, 300));
  }
  app.Frames(3);  // 0.75 s later
  EXPECT_EQ(app.Toasts().size(), 3u);
  app.Frames(1);  // 1.0 s
  EXPECT_TRUE(app.Toasts().empty());
}

TEST(Toasts, TheTKeyShowsTheNoInternetToast) {
  AppHarness app;
  app.Build();
  app.engine().input().QueueKey("T");
  app.Frames(1);
  EXPECT_EQ(app.Toasts(), std::vector<std::string>{"Please check Your Connection"});
  // Two short frames are far less than a toast's one second, so the first toast is still there; a
  // count of 2 would mean the key was seen twice.
  app.Frames(1);
  EXPECT_EQ(app.Toasts().size(), 1u) << "a key press lasts one frame";
}

TEST(Toasts, ASecondToastServiceStaysUnregistered) {
  TestEngine t;
  app::ToastManager* first = nullptr;
  app::ToastManager* second = nullptr;
  t.Build([&](Engine& e) {
    first = &e.CreateObject("A").AddComponent<app::ToastManager>();
    second = &e.CreateObject("B").AddComponent<app::ToastManager>();
  });
  // The first service keeps the slot and the later one lives on without it, the same rule as for
  // the controller.
  EXPECT_EQ(app::ToastManager::Instance(t.engine()).get(), first);
  EXPECT_FALSE(second->isDestroyed());
}

TEST(Theme, GroupsApplyInOrderAndALaterGroupWins) {
  TestEngine t;
  app::ThemeManager* theme = nullptr;
  Image* shared = nullptr;
  Image* only = nullptr;
  Text* text = nullptr;
  t.Build([&](Engine& e) {
    shared = &e.CreateObject("Shared").AddComponent<Image>();
    only = &e.CreateObject("Only").AddComponent<Image>();
    text = &e.CreateObject("Text").AddComponent<Text>();
    theme = &e.CreateObject("Theme").AddComponent<app::ThemeManager>();
  });
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
  // With no groups, a change of theme leaves the image at its default white.
  theme->ChangeTheme();
  EXPECT_EQ(shared->color(), Color::White());
  // The first colour goes to the images and the second to the texts. The shared image turns red
  // and then blue, as the second group lists it too; the other image stays red, and the text stays
  // green because the second group names no texts.
  theme->themeDataQuandle.push_back({red, green, {shared, only}, {text}});
  theme->themeDataQuandle.push_back({blue, red, {shared}, {}});
  EXPECT_EQ(shared->color(), Color::White()) << "nothing is applied before ChangeTheme";
  theme->ChangeTheme();
  EXPECT_EQ(shared->color(), blue);
  EXPECT_EQ(only->color(), red);
  EXPECT_EQ(text->color(), green);
}

TEST(Theme, TheSceneThemeButtonRecoloursTheContentsGroups) {
  AppHarness app;
  app.Build();
  const Content& content = DemoContent();
  // An empty theme would let the loops below pass without checking anything.
  ASSERT_FALSE(content.theme.empty());
  app.Click("ChangeTheme");
  for (const ThemeGroupContent& group : content.theme) {
    for (const std::string& name : group.allImages) {
      // A later group may recolour the same object; the demo's groups do not overlap.
      EXPECT_EQ(app.Object(name).GetComponent<Image>()->color(), group.MainPanelColor) << name;
    }
    for (const std::string& name : group.allText) {
      EXPECT_EQ(app.Object(name).GetComponent<Text>()->color(), group.textColor) << name;
    }
  }
}

TEST(Rotation, RotateTurnsAboutTheVerticalAxisAndKeepsItsTilt) {
  TestEngine t(0.25);
  SceneObject* turning = nullptr;
  t.Build([&](Engine& e) {
    turning = &e.CreateObject("Turning");
    turning->SetEulerAngles({10, 0, 0});
    // No rate is set, so this runs at the component's default, which the figures below put at 100
    // degrees a second.
    turning->AddComponent<app::Rotate>();
  });
  t.Frames(2);  // 0.5 s: 50 degrees
  glm::vec3 angles = turning->eulerAngles();
  EXPECT_NEAR(angles.x, 10, 1e-3);
  EXPECT_NEAR(angles.y, 50, 1e-3);
  EXPECT_NEAR(angles.z, 0, 1e-3);
  // With the first two this makes 18 frames of 0.25 s. The angle is reported within one turn, so
  // 450 reads as 90, and the tolerance is wider because rounding adds up over the steps.
  t.Frames(16);  // 4.5 s: 450 degrees, once round and 90 more
  EXPECT_NEAR(turning->eulerAngles().y, 90, 1e-2);
  EXPECT_NEAR(turning->eulerAngles().x, 10, 1e-2);
}

TEST(Rotation, RotateObjectTurnsAboutItsOwnAxesByItsRate) {
  TestEngine t(0.5);
  SceneObject* turning = nullptr;
  t.Build([&](Engine& e) {
    turning = &e.CreateObject("Turning");
    // Angle is in degrees per second for each axis: 40 over one frame of 0.5 s gives 20.
    turning->AddComponent<app::RotateObject>().Angle = {0, 0, 40};
  });
  t.Frames(1);
  EXPECT_NEAR(turning->eulerAngles().z, 20, 1e-3);
  // With time frozen nothing turns.
  t->clock().SetTimeScale(0);
  t.Frames(3);
  EXPECT_NEAR(turning->eulerAngles().z, 20, 1e-3);
}

// The same rotation, whichever sign the quaternion carries.
void ExpectSameRotation(const glm::quat& actual, const glm::quat& expected) {
  // A quaternion and its negative describe the same rotation, hence the absolute value. The dot
  // product is the cosine of half the angle between the two, so a tolerance of 1e-5 lets through a
  // difference of about half a degree.
  EXPECT_NEAR(std::fabs(glm::dot(actual, expected)), 1.0f, 1e-5f)
      << "actual " << actual.w << " " << actual.x << " " << actual.y << " " << actual.z;
}

TEST(Rotation, RotateSetsTheWorldOrientationUnderATurnedParent) {
  TestEngine t(0.25);
  SceneObject* turning = nullptr;
  t.Build([&](Engine& e) {
    SceneObject& parent = e.CreateObject("Parent");
    // The parent's quarter turn makes the child's local axes differ from the world's. Turning in
    // local space would therefore miss the expected world angles, where 30 plus 50 gives 80.
    parent.SetEulerAngles({0, 0, 90});
    turning = &e.CreateObject("Turning", &parent);
    turning->SetEulerAngles({10, 30, 0});
    turning->AddComponent<app::Rotate>();
  });
  t.Frames(2);  // 0.5 s: 50 degrees more about the world's vertical axis
  ExpectSameRotation(turning->worldRotation(), EulerToQuat({10, 80, 0}));
}

TEST(Rotation, RotateObjectTurnsAboutItsOwnAxesNotTheWorlds) {
  TestEngine t(0.5);
  SceneObject* turning = nullptr;
  t.Build([&](Engine& e) {
    turning = &e.CreateObject("Turning");
    turning->SetLocalRotation(EulerToQuat({0, 0, 90}));
    turning->AddComponent<app::RotateObject>().Angle = {10, 40, 60};
  });
  t.Frames(1);
  const glm::quat tilt = EulerToQuat({0, 0, 90});
  // Half a second at {10, 40, 60} gives {5, 20, 30}. With the step on the right of the product it
  // turns about the object's own axes; on the left it would turn about the world's.
  const glm::quat step = EulerToQuat({5, 20, 30});
  ExpectSameRotation(turning->localRotation(), tilt * step);
  // Shows that the two orders lie well apart for these angles, so the check above can tell them
  // from each other.
  EXPECT_LT(std::fabs(glm::dot(turning->localRotation(), step * tilt)), 0.999f) << "turned about the world's axes";
}

TEST(Rotation, TheModelsTurnWhileTheModeScreenIsOn) {
  AppHarness app;
  app.Build();
  // Selecting a mode switches the models on, so it comes before the starting angle is read.
  app.ui().SelectMode(0);
  const float before = app.Object("MainCharacterObject").eulerAngles().y;
  app.Frames(6);  // 0.1 s: 10 degrees
  const float after = app.Object("MainCharacterObject").eulerAngles().y;
  // Adding 360 before the remainder covers a pass through zero: from 355 to 5 is -350, which
  // becomes 10.
  EXPECT_NEAR(std::fmod(after - before + 360.0f, 360.0f), 10.0f, 1e-2);
}

}  // namespace
}  // namespace kribble::testing
