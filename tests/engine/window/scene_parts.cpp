/*
 * Builds the objects and textures that window tests draw. PlaceObject is the base of the flat
 * scenes: BuildStillScene calls it for each graphic under one canvas, and its picture gets a
 * texture from SolidTexture, which fills it through PaintRect. BuildPlayerModel does without
 * layout rectangles and hangs six mesh boxes under a root by local position. What is returned
 * refers to objects created in the engine passed in.
 */
#include "tests/engine/window/scene_parts.hpp"

namespace kribble::testing {

SceneObject& PlaceObject(Engine& engine, const char* name, SceneObject* parent, Rect r) {
  SceneObject& o = engine.CreateObject(name, parent);
  auto& layout = o.AddComponent<LayoutRect>();
  layout.SetAnchors({0, 0}, {0, 0});
  layout.SetPivot({0, 0});
  layout.SetAnchoredPosition({r.x, r.y});
  layout.SetSize({r.width, r.height});
  return o;
}

std::shared_ptr<Texture> SolidTexture(int width, int height, Color32 c) {
  auto t = std::make_shared<Texture>(width, height);
  PaintRect(*t, 0, 0, width, height, c);
  return t;
}

void PaintRect(Texture& t, int x, int y, int width, int height, Color32 c) {
  for (int row = y; row < y + height; ++row) {
    // Rows are counted from the top here but from the bottom in the texture: in one 64 high, row 0
    // goes to texture row 63.
    for (int col = x; col < x + width; ++col) t.SetPixel(col, t.height() - 1 - row, c);
  }
}

StillScene BuildStillScene(Engine& e) {
  StillScene scene;
  scene.canvas = &e.CreateObject("Canvas");
  scene.backdrop = &PlaceObject(e, "Backdrop", scene.canvas, {0, 0, 1080, 1920}).AddComponent<Image>();
  scene.backdrop->SetColor({0.2f, 0.3f, 0.2f, 1});
  scene.picture = &PlaceObject(e, "Picture", scene.canvas, {100, 1500, 300, 300}).AddComponent<Image>();
  scene.picture->SetPicture(SolidTexture(8, 8, {200, 40, 40, 255}));
  scene.label = &PlaceObject(e, "Label", scene.canvas, {100, 1300, 800, 120}).AddComponent<Text>();
  scene.label->SetText("Tap to Continue");
  return scene;
}

SceneObject& BuildPlayerModel(Engine& engine, const char* name, SceneObject* parent, bool slim,
                              std::shared_ptr<Texture> skin) {
  SceneObject& model = engine.CreateObject(name, parent);
  float arm = slim ? 3.0f : 4.0f;
  struct PartPlace {
    SkinPart part;
    const char* name;
    glm::vec3 position;
    glm::vec3 size;
  };
  // Positions are box centres, so the boxes meet without gaps: legs span y 0 to 12, body 12 to 24,
  // head 24 to 32. A slim right arm is centred at x -5.5 and spans -7 to -4, touching the body's
  // side just as the wide one does from -8.
  const PartPlace parts[] = {
      {SkinPart::Head, "Head", {0, 28, 0}, {8, 8, 8}},
      {SkinPart::Body, "Body", {0, 18, 0}, {8, 12, 4}},
      {SkinPart::RightArm, "RightArm", {-4 - arm / 2, 18, 0}, {arm, 12, 4}},
      {SkinPart::LeftArm, "LeftArm", {4 + arm / 2, 18, 0}, {arm, 12, 4}},
      {SkinPart::RightLeg, "RightLeg", {-2, 6, 0}, {4, 12, 4}},
      {SkinPart::LeftLeg, "LeftLeg", {2, 6, 0}, {4, 12, 4}},
  };
  for (const PartPlace& p : parts) {
    SceneObject& o = engine.CreateObject(p.name, &model);
    o.SetLocalPosition(p.position);
    auto& mesh = o.AddComponent<MeshRenderer>();
    mesh.part = p.part;
    mesh.slimArms = slim;
    mesh.boxSize = p.size;
    mesh.material->mainTexture = skin;
  }
  return model;
}

}  // namespace kribble::testing
