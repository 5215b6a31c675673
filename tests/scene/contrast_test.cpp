// Every button label of the app's own colours stands out from its button by at least 4.5 : 1 (WCAG
// 2.1 relative luminance), as drawn normally, under the pointer and held down; computed from the
// colours the scene is built with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/raw_image.hpp"
#include "promo/fh_banner_collection.hpp"
#include "tests/app/app_harness.hpp"

namespace kribble::testing {
namespace {

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const Color& c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

double Contrast(const Color& a, const Color& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color Over(const Color& top, const Color& under) {
  const float a = top.a;
  return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

// A picture or video drawn before the object, where the object is: what it shows is not known.
bool PictureUnder(const SceneObject& object, const Rect& area) {
  const Rect r = CanvasRect(object);
  const bool overlaps = r.x < area.x + area.width && area.x < r.x + r.width && r.y < area.y + area.height &&
                        area.y < r.y + r.height;
  if (overlaps && (object.GetComponent<RawImage>() || (object.GetComponent<Image>() && object.GetComponent<Image>()->picture()))) {
    return true;
  }
  for (const auto& child : object.children()) {
    if (PictureUnder(*child, area)) return true;
  }
  return false;
}

// What may lie under an object: the colour of the nearest plain opaque picture of its parents, or,
// where a picture or a video may show through, anything from black to white.
std::vector<Color> Under(const SceneObject& object) {
  const std::vector<Color> anything{Color::Black(), Color::White()};
  const Rect area = CanvasRect(object);
  for (const SceneObject* o = &object; o->parent(); o = o->parent()) {
    for (const auto& sibling : o->parent()->children()) {
      if (sibling.get() == o) break;
      if (PictureUnder(*sibling, area)) return anything;
    }
    const SceneObject* parent = o->parent();
    if (parent->GetComponent<RawImage>()) return anything;
    const Image* image = parent->GetComponent<Image>();
    if (!image) continue;
    if (image->picture()) return anything;
    if (image->color().a >= 1) return {image->color()};
  }
  return anything;
}

// The colours a layer may show over each colour under it: a plain colour, or a picture tinted by it.
std::vector<Color> Layer(const Image& image, Color tint, const std::vector<Color>& under) {
  std::vector<Color> out;
  for (const Color& u : under) {
    if (image.picture()) {
      for (float v : {0.0f, 1.0f}) out.push_back(Over({v * tint.r, v * tint.g, v * tint.b, tint.a}, u));
    } else {
      out.push_back(Over(tint, u));
    }
  }
  return out;
}

struct Label {
  const SceneObject* button;
  const Text* text;
};

void CollectLabels(const SceneObject& object, const SceneObject* button, std::vector<Label>& out) {
  const SceneObject* inside = object.GetComponent<Button>() ? &object : button;
  if (const Text* text = object.GetComponent<Text>(); text && inside && !text->text().empty()) out.push_back({inside, text});
  for (const auto& child : object.children()) CollectLabels(*child, inside, out);
}

// The lowest contrast of the label over any background its button may show in that state.
double LowestContrast(const Label& label, Color (*state)(Color)) {
  const Image* face = label.button->GetComponent<Image>();
  std::vector<Color> shown = Under(*label.button);
  if (face) shown = Layer(*face, state(face->color()), shown);
  // What lies between the button and its text (the strip under a mode picture's name).
  std::vector<const SceneObject*> between;
  for (const SceneObject* o = &label.text->object(); o != label.button; o = o->parent()) between.push_back(o);
  std::reverse(between.begin(), between.end());
  for (const SceneObject* o : between) {
    if (const Image* image = o->GetComponent<Image>()) shown = Layer(*image, image->color(), shown);
  }
  double lowest = INFINITY;
  for (const Color& background : shown) {
    lowest = std::min(lowest, Contrast(Over(label.text->color(), background), background));
  }
  return lowest;
}

Color Normal(Color c) { return c; }
Color Hovered(Color c) { return HoveredColor(c); }
Color Pressed(Color c) { return PressedColor(c); }

TEST(Contrast, EveryDefaultButtonLabelHasAtLeast45To1InEveryState) {
  AppHarness app;
  app.Build();
  std::vector<Label> labels;
  for (const auto& root : app.engine().roots()) CollectLabels(*root, nullptr, labels);
  // The more-apps entries are made from their template.
  for (SceneObject* o : app.engine().AllObjects()) {
    if (auto* list = o->GetComponent<FernHollowSdk::FHBannerCollection>(); list && list->BannerTemplate) {
      CollectLabels(*list->BannerTemplate, nullptr, labels);
    }
  }
  ASSERT_GE(labels.size(), 30u) << "every screen's buttons, the panels' and the promotion views'";
  struct State {
    const char* name;
    Color (*apply)(Color);
  };
  for (const State& state : {State{"normal", Normal}, State{"hovered", Hovered}, State{"pressed", Pressed}}) {
    for (const Label& label : labels) {
      EXPECT_GE(LowestContrast(label, state.apply), 4.5)
          << label.button->path() << " \"" << label.text->text() << "\" " << state.name;
    }
  }
}

TEST(Contrast, ThePicturesThatAreButtonsShowWhenThePointerIsOverThem) {
  AppHarness app;
  app.Build();
  for (int i = 0; i < 3; ++i) {
    const Image* picture = app.Object("SelectMode" + std::to_string(i)).GetComponent<Image>();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(HoveredColor(picture->color()) == picture->color()) << i;
    EXPECT_FALSE(PressedColor(picture->color()) == HoveredColor(picture->color())) << i;
  }
}

}  // namespace
}  // namespace kribble::testing
