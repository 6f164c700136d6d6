#include "engine/physics/ground_check.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"

namespace engine {

namespace {

constexpr int kRing = 8;
constexpr int kMaxSkips = 16;  // own parts and triggers a ray may pass through

bool within(const SceneObject* o, const SceneObject* root) {
  if (!root) return false;
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// The first hit along a downward ray that counts as ground.
bool groundBelow(Physics& physics, const GroundQuery& q, Vec3 origin, float reach, GroundHit& out) {
  const Vec3 down{0, -1, 0};
  const float minUp = std::cos(glm::radians(std::clamp(q.maxSlope, 0.0f, 90.0f)));
  for (int i = 0; i < kMaxSkips && reach > 0; ++i) {
    RaycastHit hit;
    if (!physics.raycast(origin, down, reach, q.layerMask, hit)) return false;
    if (hit.collider && !hit.collider->isTrigger() && !within(&hit.collider->object(), q.self)) {
      if (hit.normal.y < minUp - 1e-4f) return false;  // a steep face: not something to stand on
      out.point = hit.point;
      out.normal = hit.normal;
      out.height = hit.point.y - q.feet.y;
      out.collider = hit.collider;
      return true;
    }
    const float skip = hit.distance + 1e-3f;
    origin += down * skip;
    reach -= skip;
  }
  return false;
}

}  // namespace

bool findGround(Physics& physics, const GroundQuery& q, GroundHit& hit) {
  const float start = std::max(q.startAbove, 0.0f);
  const float reach = start + std::max(q.reachBelow, 0.0f);
  bool found = false;
  const int rays = q.footRadius > 0 ? kRing + 1 : 1;
  for (int i = 0; i < rays; ++i) {
    Vec3 at = q.feet;
    if (i > 0) {
      const float a = glm::two_pi<float>() * static_cast<float>(i - 1) / kRing;
      at += Vec3(std::sin(a), 0, std::cos(a)) * q.footRadius;
    }
    GroundHit h;
    if (!groundBelow(physics, q, at + Vec3(0, start, 0), reach, h)) continue;
    if (!found || h.height > hit.height) hit = h;
    found = true;
  }
  return found;
}

bool findStepUp(Physics& physics, const GroundQuery& q, const Vec3& direction, float ahead, float maxStep,
                GroundHit& hit) {
  Vec3 d{direction.x, 0, direction.z};
  const float len = glm::length(d);
  if (len < 1e-4f || maxStep <= 0) return false;
  d /= len;
  const float start = maxStep + 0.05f;
  GroundHit h;
  if (!groundBelow(physics, q, q.feet + d * ahead + Vec3(0, start, 0), start, h)) return false;
  if (h.height <= 0.02f || h.height > maxStep) return false;
  hit = h;
  return true;
}

}  // namespace engine
