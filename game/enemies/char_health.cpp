#include "game/enemies/char_health.h"

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/robot_ai.h"
#include "game/enemies/wandering_ai.h"
#include "game/flow/objective_controller.h"
#include "game/flow/saved_progress.h"
#include "game/flow/tag_filter.h"
#include "game/hero/rig_limbs.h"
#include "kits/character/character_ai.h"
#include "kits/character/character_motor.h"
#include "kits/effects/hit_tint.h"
#include "kits/minimap/minimap_marker.h"

namespace game {

void CharHealth::describe(engine::TypeBuilder<CharHealth>& t) {
  t.field("charType", &CharHealth::charType)
      .field("maxHealth", &CharHealth::maxHealth)
      .field("currentHealth", &CharHealth::currentHealth)
      .field("damageMultiplier", &CharHealth::damageMultiplier)
      .field("velocityToDie", &CharHealth::velocityToDie)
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
      .field("destroyTimer", &CharHealth::destroyTimer)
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
  switch (charType) {
    case type::Enemy:
      aicontroller_ = self.getComponent<kits::CharacterAI>();
      tpCharacter_ = self.getComponent<kits::CharacterMotor>();
      eAI_ = self.getComponent<enemyAI>();
      minimapIcon_ = self.getComponent<kits::MinimapMarker>();
      break;
    case type::Pedestrian:
      aicontroller_ = self.getComponent<kits::CharacterAI>();
      tpCharacter_ = self.getComponent<kits::CharacterMotor>();
      wanderAI_ = self.getComponent<WanderingAI>();
      break;
    case type::Robot:
      minimapIcon_ = self.getComponent<kits::MinimapMarker>();
      roboAI_ = self.getComponent<robotAI>();
      break;
  }
  currentHealth = maxHealth;
  // Scene roots are switched on one by one; the objective may come later in the file.
  objController_ = world().findOnly<objectiveController>(true);
  setKinematic();
  if (auto* cap = capCollider_.get()) cap->setEnabled(true);
}

void CharHealth::setKinematic() {
  holdLimbs(ragdollObject, rb_.get());
  for (auto& c : colliderObject)
    if (c) c->setEnabled(false);
}

void CharHealth::enableRagdoll() {
  if (charType != type::Robot) releaseLimbs(ragdollObject);
  for (auto& c : colliderObject)
    if (c) c->setEnabled(true);
}

bool CharHealth::findTag(std::string_view objectTag) const { return passesTag(tags, objectTag); }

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

void CharHealth::remove(engine::Component* c) {
  if (c) world().destroy(*c);
}

void CharHealth::deathStep(bool force) {
  dead = true;
  enableRagdoll();
  // Health stays at or below 0, so every later hit lands here again. The kill is
  // credited, the gun dropped and the removal scheduled once, at the first death.
  if (credited_) return;
  credited_ = true;
  world().time().stopFor(kKillStop);

  auto credit = [this] {
    if (!objController_) objController_ = world().findOnly<objectiveController>(true);
    if (auto* o = objController_.get()) o->scores = addSaturated(o->scores, score);
  };
  auto removeMuzzle = [this](engine::Ref<engine::ParticleSystem>& m) {
    if (auto* p = m.get()) world().destroy(p->object());
  };
  switch (charType) {
    case type::Enemy:
      if (auto* gun = weaponObject.get()) {
        if (!gun->getComponent<engine::RigidBody>()) gun->addComponent<engine::RigidBody>().setMass(3);
        gun->addComponent<engine::BoxCollider>().setSize({0.12f, 0.22f, 0.7f});
      }
      remove(minimapIcon_.get());
      credit();
      remove(aicontroller_.get());
      remove(tpCharacter_.get());
      remove(navAgent_.get());
      remove(eAI_.get());
      remove(rb_.get());
      remove(anim_.get());
      remove(capCollider_.get());
      removeMuzzle(muzzle);
      break;
    case type::Robot: {
      credit();
      remove(minimapIcon_.get());
      engine::SceneObject* guns[2] = {gunLeft.get(), gunRight.get()};
      for (auto* g : guns) {
        robotWeapon* weapon = g ? g->getComponent<robotWeapon>() : nullptr;
        if (!weapon) continue;
        if (force) remove(weapon);
        else weapon->destroySelf();
      }
      if (!force)
        for (auto* g : {guns[1], guns[0]})
          if (g && g->parent())
            if (auto* a = g->parent()->getComponent<engine::Animator>()) a->setEnabled(false);
      remove(roboAI_.get());
      remove(navAgent_.get());
      remove(rb_.get());
      if (auto* a = anim_.get()) a->setBool("fallback", true);
      remove(capCollider_.get());
      removeMuzzle(muzzle);
      removeMuzzle(muzzle2);
      break;
    }
    case type::Pedestrian:
      if (auto* agent = navAgent_.get()) agent->setEnabled(false);
      remove(aicontroller_.get());
      remove(tpCharacter_.get());
      remove(navAgent_.get());
      remove(wanderAI_.get());
      remove(object().getComponent<enemyAI>());
      remove(rb_.get());
      if (auto* a = anim_.get()) a->setEnabled(false);
      remove(capCollider_.get());
      break;
  }
  if (destroyWhenDead) world().destroy(object(), destroyTimer);
}

void CharHealth::onCollisionEnter(const engine::Collision& c) {
  engine::SceneObject* hitter = c.bodyObject ? c.bodyObject : c.object;
  if (!hitter || !findTag(hitter->tag())) return;
  auto* body = c.object ? c.object->getComponent<engine::RigidBody>() : nullptr;
  if (!body) return;
  const engine::Vec3 v = body->velocity();
  if (v.x * v.x + v.y * v.y + v.z * v.z >= velocityToDie) {
    decreaseHealth(damageMultiplier);
    log("Got hit.");
  }
}

}  // namespace game
