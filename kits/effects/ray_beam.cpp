/*
 * Casts a ray at start and on each update, then poses the beam and impact objects from the result.
 * cast() sets hit, reach, point and object together, so the getters all describe the latest cast.
 * Without a physics service the cast counts as a miss.
 */
#include "kits/effects/ray_beam.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/runtime/runtime.h"

namespace kits {

using engine::Vec3;

void RayBeam::onStart() { cast(); }
void RayBeam::onUpdate() { cast(); }

void RayBeam::cast() {
  engine::Runtime* rt = world().runtime();
  engine::Physics* physics = rt ? rt->service<engine::Physics>() : nullptr;
  const Vec3 origin = transform().position();
  const Vec3 dir = transform().forward();
  const float maxLength = length;
  engine::RaycastHit h;
  hit_ = physics && maxLength > 0 && physics->raycast(origin, dir, maxLength, layers.bits, h) && h.collider;
  if (!physics) warnOnce("no physics service; the beam never stops at anything");
  reach_ = hit_ ? h.distance : maxLength;
  hitPoint_ = hit_ ? h.point : origin + dir * reach_;
  hitObject_ = hit_ ? &h.collider->object() : nullptr;

  if (engine::SceneObject* b = beam.get()) {
    // Along this object's +Z in the beam's parent space, whatever the scales between.
    engine::Transform& bt = b->transform();
    const Vec3 s = bt.localScale();
    const float parentScale = bt.parent() ? glm::length(Vec3(bt.parent()->localToWorld()[2])) : 1.0f;
    // World reach is divided by the parent's Z scale: 10 m under a parent scaled 2 needs a local
    // scale of 5. A parent scale near zero skips the division.
    const float localReach = parentScale > 1e-6f ? reach_ / parentScale : reach_;
    // The floor keeps the Z scale above zero when the reach is 0.
    bt.setLocalScale({s.x, s.y, std::max(localReach, 1e-4f)});
    bt.setPosition(origin + dir * (reach_ * 0.5f));
  }
  if (engine::SceneObject* i = impact.get()) {
    if (hit_) {
      // A near-zero normal can't be normalized, so the impact then faces back along the ray.
      const Vec3 n = glm::dot(h.normal, h.normal) > 1e-8f ? glm::normalize(h.normal) : -dir;
      i->transform().setPosition(h.point + n * impactOffset);
      // Look along the normal; a vertical normal needs another up.
      const Vec3 up = std::fabs(n.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
      i->transform().lookAt(h.point + n * (impactOffset + 1), up);
    }
    if (i->activeSelf() != hit_) i->setActive(hit_);
  }
}

}  // namespace kits
