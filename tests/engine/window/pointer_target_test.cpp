// A press goes to the topmost thing drawn under it that takes presses.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/pointer_target.hpp"
#include "tests/engine/window/scene_parts.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

struct Scene {
  SceneObject* canvas;
  SceneObject* back;    // a button filling the canvas
  SceneObject* front;   // a smaller button above it
  SceneObject* label;   // a text child of the front button
  SceneObject* cover;   // an image above both, off until a test turns it on
};

Scene Build(Engine& e) {
  Scene s;
  s.canvas = &e.CreateObject("Canvas");
  s.back = &testing::PlaceObject(e, "Back", s.canvas, {0, 0, 1080, 1920});
  s.back->AddComponent<Image>();
  s.back->AddComponent<Button>();
  s.front = &testing::PlaceObject(e, "Front", s.canvas, {100, 100, 400, 200});
  s.front->AddComponent<Image>();
  s.front->AddComponent<Button>();
  s.label = &testing::PlaceObject(e, "Label", s.front, {0, 0, 400, 200});
  s.label->AddComponent<Text>().SetText("Go");
  s.label->AddComponent<Image>();  // a child graphic is part of its button
  s.cover = &testing::PlaceObject(e, "Cover", s.canvas, {0, 0, 300, 1920});
  s.cover->AddComponent<Image>();
  s.cover->SetActive(false);
  return s;
}

TEST(PointerTarget, TopmostButtonUnderThePointerGetsThePress) {
  testing::TestEngine t;
  Scene s;
  t.Build([&](Engine& e) { s = Build(e); });
  struct Case {
    glm::vec2 point;
    SceneObject* expected;
  };
  const Case cases[] = {
      {{200, 150}, s.front},  // on the front button (its child image bubbles up)
      {{800, 150}, s.back},   // beside it: the back button
      {{100, 100}, s.front},  // on its corner
      {{99, 99}, s.back},
  };
  for (const Case& c : cases) {
    PointerTarget hit = FindPointerTarget(t.engine(), c.point);
    EXPECT_EQ(hit.kind, PointerTarget::Kind::Button) << c.point.x << "," << c.point.y;
    ASSERT_NE(hit.button, nullptr);
    EXPECT_EQ(&hit.button->object(), c.expected) << c.point.x << "," << c.point.y;
  }
}

TEST(PointerTarget, AnImageAboveCatchesThePressAndInactiveObjectsDoNot) {
  testing::TestEngine t;
  Scene s;
  t.Build([&](Engine& e) { s = Build(e); });
  s.cover->SetActive(true);
  PointerTarget covered = FindPointerTarget(t.engine(), {200, 150});
  EXPECT_EQ(covered.kind, PointerTarget::Kind::Blocker);
  EXPECT_EQ(covered.object, s.cover);
  EXPECT_EQ(covered.button, nullptr);

  s.cover->GetComponent<Image>()->blocksPointer = false;
  EXPECT_EQ(FindPointerTarget(t.engine(), {200, 150}).button, s.front->GetComponent<Button>());

  s.cover->GetComponent<Image>()->blocksPointer = true;
  s.cover->SetActive(false);
  s.front->SetActive(false);
  EXPECT_EQ(FindPointerTarget(t.engine(), {200, 150}).button, s.back->GetComponent<Button>());
}

TEST(PointerTarget, ADisabledButtonSwallowsThePress) {
  testing::TestEngine t;
  Scene s;
  t.Build([&](Engine& e) { s = Build(e); });
  s.front->GetComponent<Button>()->interactable = false;
  PointerTarget hit = FindPointerTarget(t.engine(), {200, 150});
  EXPECT_EQ(hit.kind, PointerTarget::Kind::Blocker);
  EXPECT_EQ(hit.button, nullptr);
}

TEST(PointerTarget, TheViewerTakesPressesInItsAreaUnlessSomethingIsDrawnAbove) {
  testing::TestEngine t;
  Scene s;
  SceneObject* viewer = nullptr;
  t.Build([&](Engine& e) {
    s = Build(e);
    viewer = &e.CreateObject("Viewer", s.canvas);  // drawn after the buttons
  });
  Rect area{600, 600, 400, 800};
  EXPECT_EQ(FindPointerTarget(t.engine(), {800, 1000}, viewer, area).kind, PointerTarget::Kind::Viewer);
  EXPECT_EQ(FindPointerTarget(t.engine(), {200, 150}, viewer, area).button, s.front->GetComponent<Button>());
  viewer->SetActive(false);
  EXPECT_EQ(FindPointerTarget(t.engine(), {800, 1000}, viewer, area).button, s.back->GetComponent<Button>());
}

}  // namespace
}  // namespace kribble
