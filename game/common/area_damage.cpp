/*
 * Finds the colliders in a sphere, filters them by their object's tag and applies a blast to each
 * one that passes. The blast runs as a callback of the general collider walk, so an object with
 * several colliders goes through it several times. Within one pass, damage, pushes and the extra
 * effect run in an order that the super soldier flag changes.
 */
#include "game/common/area_damage.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "game/common/damageable.h"
#include "game/common/rig_limbs.h"
#include "game/common/tag_filter.h"

namespace game {

Damageable* healthOf(const engine::SceneObject& o, Damageable::Side side) {
  auto* health = o.getComponent<Damageable>();
  return health && health->side() == side ? health : nullptr;
}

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

int blastArea(engine::Physics& physics, const std::vector<engine::Tag>& tags, const Blast& b) {
  int reached = 0;
  forEachTaggedCollider(physics, b.center, b.radius, tags, [&](engine::Collider& c) {
    engine::SceneObject& o = c.object();
    auto* body = o.getComponent<engine::RigidBody>();
    // Returns before the count, so the result can be lower than the number of colliders that
    // passed the tag filter.
    if (b.superSoldier && !body) return;
    ++reached;
    auto push = [&](engine::RigidBody* r) {
      if (r) r->addExplosionForce(b.push, b.center, b.radius);
    };
    Damageable* health = o.getComponent<Damageable>();
    const float damage = !health ? 0 : health->side() == Damageable::Side::hero ? b.heroDamage : b.npcDamage;
    auto hit = [&] {
      // An object without health has damage 0, so this return also keeps the null `health` from
      // being used below.
      if (damage <= 0) return;
      if (b.superSoldier) push(body);
      health->takeDamage(damage, b.from);
    };

    if (b.superSoldier) hit();
    if (b.pushes) {
      // Released before the push, since a kinematic body does not respond to forces.
      if (body && !b.superSoldier) body->setKinematic(false);
      push(body);
      for (auto* part : activeParts<engine::RigidBody>(o)) push(part);
    }
    if (b.alsoReach) b.alsoReach(o);
    if (!b.superSoldier) hit();
    else if (health && health->side() == Damageable::Side::hero) hit();  // the hero's second hit
  });
  return reached;
}

}  // namespace game
