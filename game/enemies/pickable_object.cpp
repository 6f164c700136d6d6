/*
 * Blows a prop apart after a hard enough collision. onCollisionEnter compares squared speeds with
 * the threshold, and explode plays the effect, shakes the camera and throws each listed part off
 * as a body of its own. The `exploded` flag links the two: once it is set, further collisions are
 * ignored.
 */
#include "game/enemies/pickable_object.h"

#include <cfenv>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "kits/camera/orbit_camera.h"

namespace game {

void pickableObject::describe(engine::TypeBuilder<pickableObject>& t) {
  t.field("wheels", &pickableObject::wheels)
      .field("explosion", &pickableObject::explosion)
      .field("rb", &pickableObject::rb)
      .field("explosionForce", &pickableObject::explosionForce, {.min = 0, .max = 1e6, .unit = "N"})
      .field("explosionRadius", &pickableObject::explosionRadius, {.min = 0, .max = 10000, .unit = "m"})
      .field("velocityToExplode", &pickableObject::velocityToExplode, {.min = 0, .max = 1e6, .unit = "m²/s²"})
      .field("exploded", &pickableObject::exploded)
      .method("explode", &pickableObject::explode);
}

// With a threshold of 7, a squared speed of 6.5 rounds to 6 and fails, while 7.5 rounds to 8 and
// passes.
bool pickableObject::hardEnough(float squaredSpeed) const {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  return std::nearbyint(squaredSpeed) >= velocityToExplode;
}

void pickableObject::onCollisionEnter(const engine::Collision& c) {
  if (exploded) return;
  auto squared = [](const engine::RigidBody& b) {
    const engine::Vec3 v = b.velocity();
    return v.x * v.x + v.y * v.y + v.z * v.z;
  };
  // The prop's own speed is tested first; the other body matters only when that falls short or rb
  // is unset.
  if (auto* own = rb.get(); own && hardEnough(squared(*own))) {
    explode();
    return;
  }
  engine::SceneObject* other = c.bodyObject ? c.bodyObject : c.object;
  if (auto* body = other ? other->getComponent<engine::RigidBody>() : nullptr; body && hardEnough(squared(*body)))
    explode();
}

void pickableObject::explode() {
  if (auto* fx = explosion.get()) {
    fx->play();
    if (auto* bang = fx->getComponent<engine::AudioSource>()) bang->play();
  }
  // Only onCollisionEnter checks this flag; a direct call to explode runs the whole blast again.
  exploded = true;
  if (auto* cam = world().findFirst<kits::OrbitCamera>()) cam->shakeFrom(transform().position(), kShake, kShakeReach);
  if (auto* own = getComponent<engine::RigidBody>()) own->setKinematic(false);
  // Pushed from the prop itself: a fixed point in the world would miss parts far from it.
  const engine::Vec3 centre = transform().position();
  for (auto& ref : wheels) {
    engine::SceneObject* part = ref.get();
    if (!part) continue;
    if (!part->getComponent<engine::Collider>()) part->addComponent<engine::BoxCollider>();
    auto* body = part->getComponent<engine::RigidBody>();
    if (!body) body = &part->addComponent<engine::RigidBody>();
    body->setKinematic(false);
    body->setUseGravity(true);
    // Detached before the push, so the part flies free of the prop's transform; it is removed
    // after five seconds.
    part->setParent(nullptr, true);
    body->addExplosionForce(explosionForce, centre, explosionRadius);
    world().destroy(*part, 5);
  }
}

}  // namespace game
