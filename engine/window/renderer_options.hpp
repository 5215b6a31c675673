// RendererOptions: what the scene renderer needs to know beyond the scene itself.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kribble {

class Texture;

struct RendererOptions {
  // The object whose body parts (MeshRenderer components below it) make the 3D viewer.
  std::string viewerObject = "MainCharacterObject";
  // The object whose rectangle the viewer draws into; empty: the viewer object's own rectangle.
  std::string viewerArea;
  // The camera looks down on the model by this much, so that it leans towards the viewer however it
  // turns.
  float viewerTiltDegrees = 0;
  // Decodes a deferred picture off the thread that draws (DecodeAside); the picture shows once its
  // pixels arrive. Empty: the thread that draws decodes it when it first draws it.
  std::function<void(const std::shared_ptr<Texture>&)> decodeAside;
};

}  // namespace kribble
