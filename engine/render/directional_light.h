#pragma once
// Light from far away (the sun), shining along its object's +Z. The first live one
// lights the scene and may cast shadows over the camera's near range.
#include "engine/core/component.h"

namespace engine {

class DirectionalLight : public Component {
 public:
  Color colour{1, 0.97f, 0.9f, 1};
  float intensity = 1;
  bool shadows = true;
  std::int32_t shadowMapSize = 2048;  // texels per side
  float shadowDistance = 40;          // metres from the camera covered by the shadow map

  static void describe(TypeBuilder<DirectionalLight>& t) {
    t.field("colour", &DirectionalLight::colour)
        .field("intensity", &DirectionalLight::intensity, {.min = 0, .max = 100})
        .field("shadows", &DirectionalLight::shadows)
        .field("shadowMapSize", &DirectionalLight::shadowMapSize, {.min = 256, .max = 8192, .unit = "texels"})
        .field("shadowDistance", &DirectionalLight::shadowDistance, {.min = 1, .max = 10000, .unit = "m"});
  }

  Vec3 direction() const;  // the way the light travels

  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
