/*
 * Supplies zeroed RGBA pixels through Texture's deferred decode; negative sides are clamped just
 * as Texture clamps them, since Apply rejects an image of another size.
 */
#include "engine/gfx/render_texture.hpp"

#include <algorithm>

namespace kribble {

RenderTexture::RenderTexture(int width, int height)
    : Texture(PictureSize{width, height}, [width = std::max(width, 0), height = std::max(height, 0)] {
        return Result<DecodedImage>(DecodedImage{
            width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0)});
      }) {}

void RenderTexture::DiscardContents() { Fill(Color32{}); }

}  // namespace kribble
