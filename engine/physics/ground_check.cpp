#include "engine/physics/ground_check.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine {

namespace {

constexpr int kRing = 8;

// The ring's directions, round from +z.
struct Ring {
  Vec3 dir[kRing];
  Ring() {
    for (int i = 0; i < kRing; ++i) {
      const float a = glm::two_pi<float>() * static_cast<float>(i) / kRing;
      dir[i] = Vec3(std::sin(a), 0, std::cos(a));
    }
  }
};
const Ring kRingDirs;

// The first hit along a downward ray that counts as ground. Triggers and the character's
// own colliders are looked through inside the one query.
bool groundBelow(Physics& physics, const GroundQuery& q, const Vec3& origin, float reach, GroundHit& out) {
  if (!(reach > 0)) return false;
  const float minUp = std::cos(glm::radians(std::clamp(q.maxSlope, 0.0f, 90.0f)));
  RaycastHit hit;
  if (!physics.raycast(origin, Vec3(0, -1, 0), reach, q.layerMask, hit, QueryTriggers::Ignore, q.self)) return false;
  if (hit.normal.y < minUp - 1e-4f) return false;  // a steep face: not something to stand on
  out.point = hit.point;
  out.normal = hit.normal;
  out.height = hit.point.y - q.feet.y;
  out.collider = hit.collider;
  return true;
}

// Centre first, then the ring; `any` stops at the first ray that finds ground.
bool footprint(Physics& physics, const GroundQuery& q, bool any, GroundHit& hit) {
  const float start = std::max(q.startAbove, 0.0f);
  const float reach = start + std::max(q.reachBelow, 0.0f);
  const Vec3 top = q.feet + Vec3(0, start, 0);
  bool found = false;
  const int rays = q.footRadius > 0 ? kRing + 1 : 1;
  for (int i = 0; i < rays; ++i) {
    const Vec3 at = i == 0 ? top : top + kRingDirs.dir[i - 1] * q.footRadius;
    GroundHit h;
    if (!groundBelow(physics, q, at, reach, h)) continue;
    if (!found || h.height > hit.height) hit = h;
    found = true;
    if (any) break;
  }
  return found;
}

}  // namespace

bool findGround(Physics& physics, const GroundQuery& q, GroundHit& hit) { return footprint(physics, q, false, hit); }

bool onGround(Physics& physics, const GroundQuery& q) {
  GroundHit hit;
  return footprint(physics, q, true, hit);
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
