/*
 * Composes scene objects from small steps: an object gets its rectangle first, then a picture, a
 * text or a button. The helpers return references to what the engine made, and the builder keeps
 * only the engine itself. A button stores its operation by name and passes it to the engine's
 * table on each click, so the name is not checked while the scene is built.
 */
#include "scene/ui_builder.hpp"

namespace kribble {

SceneObject& UiBuilder::FullPanel(const std::string& name, SceneObject* parent) {
  SceneObject& object = engine_.CreateObject(name, parent);
  object.AddComponent<LayoutRect>().Fill();
  return object;
}

SceneObject& UiBuilder::Panel(const std::string& name, SceneObject* parent, const Placement& placement) {
  SceneObject& object = engine_.CreateObject(name, parent);
  object.AddComponent<LayoutRect>().Place(placement.anchor, placement.position, placement.size);
  return object;
}

Image& UiBuilder::AddImage(SceneObject& object, Color color, bool blocksPointer) {
  Image& image = object.AddComponent<Image>();
  image.SetColor(color);
  image.blocksPointer = blocksPointer;
  return image;
}

Text& UiBuilder::AddText(SceneObject& object, const std::string& text, const TextStyle& style) {
  Text& t = object.AddComponent<Text>();
  t.SetText(text);
  t.SetFontSize(style.fontSize);
  t.SetColor(style.color);
  t.SetAlignment(style.alignment);
  t.SetBold(style.bold);
  return t;
}

Text& UiBuilder::TextObject(const std::string& name, SceneObject* parent, const Placement& placement,
                            const std::string& text, const TextStyle& style) {
  return AddText(Panel(name, parent, placement), text, style);
}

Image& UiBuilder::ImageObject(const std::string& name, SceneObject* parent, const Placement& placement, Color color) {
  return AddImage(Panel(name, parent, placement), color);
}

SceneObject& UiBuilder::ButtonObject(const std::string& name, SceneObject* parent, const Placement& placement,
                                     const std::string& label, const std::string& operation,
                                     std::optional<int> argument, Color color) {
  SceneObject& object = Panel(name, parent, placement);
  AddImage(object, color);
  // The button has to exist before AddOperation, which looks it up on the object.
  object.AddComponent<Button>();
  AddOperation(object, operation, argument);
  if (!label.empty()) {
    SceneObject& labelObject = FullPanel("Label", &object);
    // The text takes 40 percent of the button's height, at most 48: a height of 100 gives 40,
    // while 150 would give 60 and stops at 48.
    AddText(labelObject, label, TextStyle{static_cast<int>(std::min(48.0f, placement.size.y * 0.4f)), Color::White(),
                                          TextAlignment::Center, true});
  }
  return object;
}

void UiBuilder::AddOperation(SceneObject& button, const std::string& operation, std::optional<int> argument) {
  Button* b = button.GetComponent<Button>();
  assert(b && "AddOperation needs a button");
  // The listener captures the engine's pointer and copies of the strings, not the builder, so a
  // click still works after the builder is gone. The engine must outlive the listener.
  Engine* engine = &engine_;
  const std::string name = button.name();
  b->AddListener([engine, operation, argument, name] {
    Status done = engine->operations().Invoke(operation, argument);
    if (!done) engine->log().Error("the button " + name + " could not run " + operation + ": " + done.error());
  });
}

}  // namespace kribble
