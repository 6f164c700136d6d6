#pragma once
// Draws a procedural primitive, or a composite model (a JSON list of primitive parts,
// some following bones), with an inline material. Only live renderers draw, so an
// inactive object or a disabled renderer draws nothing.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace engine {

class RenderService;
struct ModelAsset;

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Plane, Cone, Model };
inline constexpr std::array<std::string_view, 7> enumNames(MeshShape) {
  return {"box", "sphere", "capsule", "cylinder", "plane", "cone", "model"};
}

class MeshRenderer : public Component {
 public:
  MeshShape shape = MeshShape::Box;
  // The shape's bounding box in metres, centred on the object (a plane uses x and z and
  // faces +Y; a capsule's diameter is x, its height y; a cone's tip points to +Y).
  Vec3 size{1, 1, 1};
  AssetRef model;  // shape "model": content path of a .model.json
  Material material;
  bool castShadows = true;

  static void describe(TypeBuilder<MeshRenderer>& t) {
    t.field("shape", &MeshRenderer::shape)
        .field("size", &MeshRenderer::size, {.min = 0, .max = 100000, .unit = "m"})
        .field("model", &MeshRenderer::model)
        .field("material", &MeshRenderer::material)
        .field("castShadows", &MeshRenderer::castShadows);
  }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderService;
  RenderService* service_ = nullptr;
  std::size_t slot_ = 0;
  // Model parts, resolved at the first draw.
  std::shared_ptr<const ModelAsset> asset_;
  std::vector<Ref<SceneObject>> bones_;
  bool assetTried_ = false;
};

}  // namespace engine
