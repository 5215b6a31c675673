// UiBuilder: small helpers that make the scene's panels, texts, pictures and buttons.
#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/engine.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/text.hpp"

namespace kribble {

// Where a UI object sits: anchored at a point of its parent with a fixed size.
struct Placement {
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 position{0, 0};
  glm::vec2 size{100, 100};
};

struct TextStyle {
  int fontSize = 40;
  Color color = Color::White();
  TextAlignment alignment = TextAlignment::Center;
  bool bold = false;
};

class UiBuilder {
 public:
  explicit UiBuilder(Engine& engine) : engine_(engine) {}

  // An object stretched over its parent.
  SceneObject& FullPanel(const std::string& name, SceneObject* parent);
  SceneObject& Panel(const std::string& name, SceneObject* parent, const Placement& placement);
  Image& AddImage(SceneObject& object, Color color, bool blocksPointer = true);
  Text& AddText(SceneObject& object, const std::string& text, const TextStyle& style);
  Text& TextObject(const std::string& name, SceneObject* parent, const Placement& placement, const std::string& text,
                   const TextStyle& style);
  Image& ImageObject(const std::string& name, SceneObject* parent, const Placement& placement, Color color);
  // A button named after its operation; a click invokes the operation through the engine's table.
  SceneObject& ButtonObject(const std::string& name, SceneObject* parent, const Placement& placement,
                            const std::string& label, const std::string& operation,
                            std::optional<int> argument = std::nullopt, Color color = kButtonColor);
  // One more operation on a button's click, after those it has.
  void AddOperation(SceneObject& button, const std::string& operation, std::optional<int> argument);

  static constexpr Color kButtonColor{0.09f, 0.38f, 0.15f, 1.0f};
  static constexpr Color kQuietButtonColor{0.24f, 0.27f, 0.33f, 1.0f};

 private:
  Engine& engine_;
};

}  // namespace kribble
