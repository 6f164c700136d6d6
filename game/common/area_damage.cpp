#include "game/common/area_damage.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "game/common/tag_filter.h"

namespace game {

int forEachTaggedCollider(engine::Physics& physics, const engine::Vec3& center, float radius,
                          const std::vector<engine::Tag>& tags, const std::function<void(engine::Collider&)>& hit) {
  int n = 0;
  // A copy: a hit may kill an NPC and change what the physics world holds.
  for (engine::Collider* c : physics.overlapSphere(center, radius)) {
    if (!passesTag(tags, c->object().tag())) continue;
    ++n;
    hit(*c);
  }
  return n;
}

void pushFromBlast(engine::SceneObject& o, const engine::Vec3& center, float radius, float force) {
  if (auto* body = o.getComponent<engine::RigidBody>()) {
    body->setKinematic(false);
    body->addExplosionForce(force, center, radius);
  }
  for (auto* body : o.getComponentsInChildren<engine::RigidBody>()) body->addExplosionForce(force, center, radius);
}

}  // namespace game
