/*
 * Checks that clearing a render texture and overwriting a texture's pixels reach the whole picture
 * and keep its size.
 */
#include <gtest/gtest.h>

#include "engine/gfx/render_texture.hpp"

namespace kribble {
namespace {

TEST(RenderTexture, DiscardContentsClearsToTransparentBlackAndMarksAChange) {
  RenderTexture texture(4, 3);
  texture.Create();
  texture.Fill({10, 20, 30, 40});
  texture.SetPixel(3, 2, {255, 255, 255, 255});
  // Read after the fill and the single pixel, so only the discard can account for a higher
  // version.
  const uint64_t version = texture.version();
  texture.DiscardContents();
  EXPECT_GT(texture.version(), version);
  EXPECT_EQ(texture.width(), 4);
  EXPECT_EQ(texture.height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(texture.GetPixel(x, y), Color32{}) << x << "," << y;
  }
  EXPECT_TRUE(texture.isCreated());
}

TEST(Texture, WritePixelsKeepsTheSizeAndReplacesEveryPixel) {
  Texture texture(2, 1);
  std::vector<uint8_t> rgba{1, 2, 3, 4, 5, 6, 7, 8};
  texture.WritePixels(rgba);
  EXPECT_EQ(texture.pixels(), rgba);
  // Four bytes a pixel: the pixel at x = 1 starts at byte 4.
  EXPECT_EQ(texture.GetPixel(1, 0), (Color32{5, 6, 7, 8}));
}

}  // namespace
}  // namespace kribble
