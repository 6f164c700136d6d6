#pragma once
// Inside the render service: what one frame carries from bucketing to the passes.
// Included only by the service's own files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/types.h"
#include "engine/render/frustum.h"
#include "engine/render/render_service.h"
#include "engine/render/shadow_fit.h"

namespace engine {

// Per-instance attributes of the lit and shadow shaders.
struct RenderInstance {
  glm::mat4 model;
  Vec4 colour;
  Vec4 emission;  // w: the material's SurfacePattern
};
static_assert(sizeof(RenderInstance) == 96, "the instance attributes assume a packed layout");

struct ParticleInstance {
  Vec4 positionSize;
  Vec4 colour;
};

constexpr int kInstanceAttribute = 2;  // 2..7, see the lit shader

// The camera and the light as this frame sees them.
struct FrameView {
  int width = 1, height = 1;  // of the 3D scene, after the resolution scale
  bool scaled = false;        // drawn into the scene target, then stretched to the window
  glm::mat4 viewProjection{1.0f};
  FrustumPlanes cameraPlanes{};
  Vec3 cameraPosition{0}, cameraForward{0, 0, 1};
  float pixelsPerUnitAtOneMetre = 0;  // screen pixels a metre spans one metre ahead
  bool shadows = false;
  ShadowView shadowView{};
  Vec3 lightDirection{0, -1, 0};
  ShadowFit fit{};
  FrustumPlanes lightPlanes{};  // of fit.lightViewProjection
  // Set by bucketing: what the camera sees within the shadow range, and the map's texels
  // they sample (the shadow pass draws only there).
  ShadowReceivers receivers{};
  TexelRect shadowRect{};
};

struct RenderService::Frame {
  struct Bucket {
    std::vector<RenderInstance> items;
    std::vector<float> depth;  // view depth per item, for sorting
    std::size_t first = 0;     // in the uploaded buffer
  };
  // Camera pass: two per mesh (opaque, blended); shadow pass: one per mesh.
  std::vector<Bucket> camera, shadow;
  // Within the light's view; kept for the shadow pass once the receivers are known.
  struct Caster {
    std::size_t mesh;
    RenderInstance instance;
    Vec3 centre;
    float radius;
  };
  std::vector<Caster> casters;
  std::vector<RenderInstance> upload;
  std::vector<std::uint32_t> order;
  std::vector<RenderInstance> sorted;
  std::vector<glm::mat4> partWorld;
  std::vector<int> partMesh;
  std::vector<ParticleInstance> alphaParticles, additiveParticles, particleUpload;
  std::vector<float> particleDepth;
  std::vector<std::uint32_t> particleOrder;
};

}  // namespace engine
