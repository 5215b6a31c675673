// A text that changes every frame is drawn into the texture of one the last frames no longer show:
// that texture then holds, texel for texel, the new text's own picture, whatever the old one inked.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/text_service.hpp"
#include "engine/window/gl_functions.hpp"
#include "engine/window/text_cache.hpp"
#include "tests/engine/window/shared_window_fixture.hpp"

namespace kribble::testing {
namespace {

// The texture's texels, rows as uploaded.
std::vector<uint8_t> Texels(GLuint texture, int width, int height) {
  GLuint framebuffer = 0;
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  std::vector<uint8_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  glDeleteFramebuffers(1, &framebuffer);
  return texels;
}

class TextCacheTest : public SharedWindowTest {};

TEST_F(TextCacheTest, ATextDrawnIntoATextureAnotherLeftHoldsItsOwnPicture) {
  TextService layouter;
  ASSERT_TRUE(layouter.error().empty()) << layouter.error();
  TextCache cache;
  const Color color{0.8f, 0.85f, 0.9f, 1};
  // Wider, narrower, further left and right, and none at all, each after the other.
  const char* const texts[] = {"+88.88888 %", "+1 %", "+0.1234567 %", "%", " ", "+18.11468 %", "+100 %"};
  std::set<GLuint> names;
  uint64_t frame = 1;
  for (const char* text : texts) {
    const TextRequest request{text, 40, false, TextAlignment::Center, 0, 500, 70, false};
    frame += 3;
    const TextImage* image = cache.Get(layouter, request, color, 0.5f, frame);
    ASSERT_NE(image, nullptr) << text;
    names.insert(image->texture);
    const TextPicture own = layouter.Rasterise(request, color, 0.5f);
    ASSERT_EQ(image->width, own.width) << text;
    ASSERT_EQ(image->height, own.height) << text;
    EXPECT_TRUE(Texels(image->texture, image->width, image->height) == own.rgba) << text;
  }
  // A texture is taken once no frame of the last two has shown its text.
  EXPECT_EQ(names.size(), 2u) << "every text after the first two took the texture of the one two before it";
}

}  // namespace
}  // namespace kribble::testing
