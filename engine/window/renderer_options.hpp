// RendererOptions: what the scene renderer needs to know beyond the scene itself.
#pragma once

#include <string>

namespace kribble {

struct RendererOptions {
  // The object whose body parts (MeshRenderer components below it) make the 3D viewer.
  std::string viewerObject = "MainCharacterObject";
  // The object whose rectangle the viewer draws into; empty: the viewer object's own rectangle.
  std::string viewerArea;
  std::string regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

}  // namespace kribble
