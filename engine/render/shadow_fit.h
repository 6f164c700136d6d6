#pragma once
// Where the sun's shadow map lies: a sphere around the camera's near range, seen along
// the light, snapped to whole texels so the shadows do not shimmer as the camera moves.
// And what of it a frame needs: only what the camera sees within that range receives
// shadows, so casters whose shadow cannot fall there are left out, and the map is drawn
// only over the part such receivers sample. Plain math on the CPU.
#include <glm/mat4x4.hpp>

#include "engine/core/types.h"
#include "engine/render/frustum.h"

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

// The camera's view out to the covered range, between the lowest and the highest point
// of what stands in it (`bottom` > `top`: nothing does).
struct ShadowReceivers {
  FrustumPlanes view{};
  float bottom = 0, top = 0;
  bool empty() const { return bottom > top; }
};
ShadowReceivers shadowReceivers(const ShadowView& view, float bottom, float top);

// Whether a caster's bounding sphere, swept `reach` metres along the light, meets the
// receivers: false only when its shadow cannot fall on anything shadowed.
bool shadowReachesView(const ShadowReceivers& receivers, const Vec3& lightDirection, float reach, const Vec3& centre,
                       float radius);

// The texels of a map of `mapSize` that the receivers sample (their footprint in the map,
// widened by `marginTexels` for filtering and offsets), clamped to the map; zero size
// when there are none.
struct TexelRect {
  int x = 0, y = 0, width = 0, height = 0;
};
TexelRect shadowFootprint(const ShadowView& view, const ShadowReceivers& receivers, const ShadowFit& fit, int mapSize,
                          int marginTexels);

}  // namespace engine
