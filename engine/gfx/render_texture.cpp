#include "engine/gfx/render_texture.hpp"

namespace kribble {

void RenderTexture::DiscardContents() { Fill(Color32{}); }

}  // namespace kribble
