#include "scene/player_models.hpp"

#include "app/rotate.hpp"
#include "engine/gfx/renderer.hpp"

namespace kribble {

namespace {

struct BodyPart {
  const char* name;
  SkinPart part;
  glm::vec3 position;  // centre, in skin pixels, feet at y = -16
  glm::vec3 size;
};

SceneObject& BuildModel(Engine& engine, SceneObject& parent, const char* name, bool slim) {
  SceneObject& model = engine.CreateObject(name, &parent);
  const float armWidth = slim ? 3.0f : 4.0f;
  const float armX = 4.0f + armWidth / 2.0f;
  // The first six children are the body parts, in this order.
  const BodyPart parts[] = {
      {"Head", SkinPart::Head, {0, 12, 0}, {8, 8, 8}},
      {"Body", SkinPart::Body, {0, 2, 0}, {8, 12, 4}},
      {"RightArm", SkinPart::RightArm, {-armX, 2, 0}, {armWidth, 12, 4}},
      {"LeftArm", SkinPart::LeftArm, {armX, 2, 0}, {armWidth, 12, 4}},
      {"RightLeg", SkinPart::RightLeg, {-2, -10, 0}, {4, 12, 4}},
      {"LeftLeg", SkinPart::LeftLeg, {2, -10, 0}, {4, 12, 4}},
  };
  for (const BodyPart& p : parts) {
    SceneObject& part = engine.CreateObject(p.name, &model);
    part.SetLocalPosition(p.position);
    auto& renderer = part.AddComponent<MeshRenderer>();
    renderer.part = p.part;
    renderer.slimArms = slim && (p.part == SkinPart::RightArm || p.part == SkinPart::LeftArm);
    renderer.boxSize = p.size;
  }
  return model;
}

}  // namespace

PlayerModels BuildPlayerModels(Engine& engine) {
  PlayerModels models;
  SceneObject& root = engine.CreateObject("MainCharacterObject");
  // Upright: it turns about the vertical axis only. The lean towards the viewer is the camera's, so
  // it does not turn with the model.
  root.AddComponent<app::Rotate>();
  models.root = &root;
  models.player64x32 = &BuildModel(engine, root, "player64x32", false);
  models.player64x64 = &BuildModel(engine, root, "player64x64", false);
  models.playerSlim = &BuildModel(engine, root, "playerSlim", true);
  models.player64x64->SetActive(false);
  models.playerSlim->SetActive(false);
  root.SetActive(false);
  return models;
}

}  // namespace kribble
