#pragma once
// Where the sun's shadow map lies: a sphere around the camera's near range, seen along
// the light, snapped to whole texels so the shadows do not shimmer as the camera moves.
// Plain math on the CPU.
#include <glm/mat4x4.hpp>

#include "engine/core/types.h"

namespace engine {

struct ShadowView {
  Vec3 position{0};
  Vec3 forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
  float fieldOfView = 60;  // vertical, degrees
  float aspect = 1;
  float nearClip = 0.1f;
  float range = 40;        // metres covered from the camera (the light's reach, within the far clip)
};

struct ShadowFit {
  glm::mat4 lightViewProjection{1.0f};
  float texelWorld = 0;   // metres per shadow-map texel
  float depthRange = 1;   // metres from the map's near to its far plane
};

ShadowFit fitShadow(const ShadowView& view, const Vec3& lightDirection, int mapSize);

}  // namespace engine
