// Building blocks of the window tests' scenes: placed rectangles and skins painted face by face.
#pragma once

#include <memory>

#include "engine/core/engine.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/text.hpp"

namespace kribble::testing {

// An object with a layout rectangle at a fixed place of its parent (x, y from the bottom left).
SceneObject& PlaceObject(Engine& engine, const char* name, SceneObject* parent, Rect rect);

// A texture of one colour.
std::shared_ptr<Texture> SolidTexture(int width, int height, Color32 color);
// Paints a rectangle of a texture; y counted from the top, as in the skin layout.
void PaintRect(Texture& texture, int x, int y, int width, int height, Color32 color);

// A backdrop over the whole canvas, a picture and a text above it, under a canvas object.
struct StillScene {
  SceneObject* canvas;
  Image* backdrop;
  Image* picture;
  Text* label;
};
StillScene BuildStillScene(Engine& engine);

// The three player models as the viewer expects them: parts in skin pixels, the model facing +z,
// its right side at -x. Returns the model's root; its six children are the parts in SkinPart order.
SceneObject& BuildPlayerModel(Engine& engine, const char* name, SceneObject* parent, bool slimArms,
                              std::shared_ptr<Texture> skin);

}  // namespace kribble::testing
