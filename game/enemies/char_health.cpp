#include "game/enemies/char_health.h"

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "game/common/death.h"
#include "game/common/rig_limbs.h"
#include "game/common/tag_filter.h"
#include "kits/effects/hit_tint.h"

namespace game {

void CharHealth::describe(engine::TypeBuilder<CharHealth>& t) {
  t.field("charType", &CharHealth::charType)
      .field("maxHealth", &CharHealth::maxHealth, {.min = 0.001, .max = 1e6, .unit = "hp"})
      .field("currentHealth", &CharHealth::currentHealth)
      .field("damageMultiplier", &CharHealth::damageMultiplier, {.min = 0, .max = 1e6, .unit = "hp"})
      .field("velocityToDie", &CharHealth::velocityToDie, {.min = 0, .max = 1e6, .unit = "m²/s²"})
      .field("dead", &CharHealth::dead)
      .field("ragdollObject", &CharHealth::ragdollObject)
      .field("colliderObject", &CharHealth::colliderObject)
      .field("tags", &CharHealth::tags)
      .field("invincible", &CharHealth::invincible)
      .field("weaponObject", &CharHealth::weaponObject)
      .field("muzzle", &CharHealth::muzzle)
      .field("muzzle2", &CharHealth::muzzle2)
      .field("gunLeft", &CharHealth::gunLeft)
      .field("gunRight", &CharHealth::gunRight)
      .field("destroyWhenDead", &CharHealth::destroyWhenDead)
      .field("destroyTimer", &CharHealth::destroyTimer, {.min = 0, .max = 3600, .unit = "s"})
      .field("gameOverMessage", &CharHealth::gameOverMessage)
      .field("score", &CharHealth::score, {.min = 0, .max = 100000});  // a negative one could make a level unwinnable
}

void CharHealth::onCreate() {
  engine::SceneObject& self = object();
  prepareRigs(self);
  engine::RigidBody* own = self.getComponent<engine::RigidBody>();
  for (auto* b : activeParts<engine::RigidBody>(self))
    if (b != own) ragdollObject.emplace_back(b);
  for (auto* c : activeParts<engine::Collider>(self))
    if (c->object().tag() != self.tag()) colliderObject.emplace_back(c);

  // The rig (and its animator) may sit on a child of the NPC's root.
  auto animators = activeParts<engine::Animator>(self);
  anim_ = animators.empty() ? nullptr : animators.front();
  rb_ = own;
  navAgent_ = self.getComponent<engine::NavAgent>();
  capCollider_ = self.getComponent<engine::CapsuleCollider>();
  currentHealth = maxHealth;
  setKinematic();
  if (auto* cap = capCollider_.get()) cap->setEnabled(true);
}

// The living state: limbs held and their colliders off. enableRagdoll is the counterpart.
void CharHealth::setKinematic() {
  holdLimbs(ragdollObject, rb_.get());
  for (auto& c : colliderObject)
    if (c) c->setEnabled(false);
}

void CharHealth::enableRagdoll() {
  if (!keepLimbsHeld) releaseLimbs(ragdollObject);
  for (auto& c : colliderObject)
    if (c) c->setEnabled(true);
}

bool CharHealth::findTag(std::string_view objectTag) const { return passesTag(tags, objectTag); }

// The two entry points take off the same amount; the flag only changes how a robot's guns are
// dealt with at death.
void CharHealth::decreaseHealth(float amount) { damage(amount, false); }
void CharHealth::decreaseHealthForce(float amount) { damage(amount, true); }

void CharHealth::damage(float amount, bool force) {
  if (world().time().standingStill()) return;  // nothing is hurt under a held clock
  if (invincible) {
    showHit(kBlockedGlow);
    return;
  }
  if (dead) enableRagdoll();
  currentHealth -= amount;
  if (currentHealth > 0) {
    showHit(kWoundedGlow);
    return;
  }
  deathStep(force);
}

// A blow that kills shows in the fall; one that does not (a robot's armour, the super
// soldier's health or its charge) would otherwise look as if it missed.
void CharHealth::showHit(const engine::Color& glow) {
  if (dead) return;
  auto* tint = getComponent<kits::HitTint>();
  if (!tint) tint = &object().addComponent<kits::HitTint>();
  tint->flash(glow);
}

void CharHealth::deathStep(bool force) {
  dead = true;
  enableRagdoll();
  // Health stays at or below 0, so every later hit lands here again. The death is raised
  // and the removals scheduled once, at the first death.
  if (credited_) return;
  credited_ = true;
  world().time().stopFor(kKillStop);
  removePart(navAgent_.get());
  removePart(rb_.get());
  removePart(capCollider_.get());
  // Only a foe's death scores; a civilian's earns nothing, whatever its `score` says.
  const std::int32_t worth = charType == type::Pedestrian ? 0 : score;
  world().events<Death>().raise({object(), side(), worth, force, gameOverMessage});
  if (destroyWhenDead) world().destroy(object(), destroyTimer);
}

void CharHealth::onCollisionEnter(const engine::Collision& c) {
  // Prefers the object that owns the body, falling back to the touched object; its tag must pass
  // the filter before speed is considered.
  engine::SceneObject* hitter = c.bodyObject ? c.bodyObject : c.object;
  if (!hitter || !findTag(hitter->tag())) return;
  auto* body = c.object ? c.object->getComponent<engine::RigidBody>() : nullptr;
  if (!body) return;
  const engine::Vec3 v = body->velocity();
  // The left side is a squared speed, so `velocityToDie` is on that scale too: a value of 25
  // admits hits at 5 units per second or faster.
  if (v.x * v.x + v.y * v.y + v.z * v.z >= velocityToDie) {
    // `damageMultiplier` is the whole damage of a hit, not scaled by speed: at 50, a character
    // with 100 health falls on the second hit.
    decreaseHealth(damageMultiplier);
    log("Got hit.");
  }
}

}  // namespace game
