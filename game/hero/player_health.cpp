/*
 * Keeps the hero's health from the first frame to his death and holds his ragdoll ready meanwhile.
 * onCreate gathers the limbs' bodies and colliders and holds them still; hits then pass through
 * decreaseHealth, which at zero releases the limbs and disables control, animation and combat. The
 * death event waits for the next onUpdate, which raises it and disables the component. While he
 * lives, the same update rescues him from falls and draws the health bar. A second, independent
 * component applies joint settings to the rig whenever it is enabled.
 */
#include "game/hero/player_health.h"

#include <cmath>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/edge_flash.h"
#include "engine/ui/ui_image.h"
#include "game/common/death.h"
#include "game/common/playable_ground.h"
#include "game/common/rig_limbs.h"
#include "game/hero/char_combat.h"
#include "kits/character/character_motor.h"
#include "kits/character/character_player_input.h"
#include "kits/locomotion/flight_behaviour.h"
#include "kits/locomotion/ground_behaviour.h"
#include "kits/locomotion/locomotion_manager.h"

namespace game {

void enableProjection::describe(engine::TypeBuilder<enableProjection>& t) {
  t.field("joints", &enableProjection::joints)
      .field("setProjection", &enableProjection::setProjection)
      .field("setCollision", &enableProjection::setCollision)
      .field("setPreprocessing", &enableProjection::setPreprocessing);
}

void playerHealth::describe(engine::TypeBuilder<playerHealth>& t) {
  t.field("charType", &playerHealth::charType)
      .field("maxHealth", &playerHealth::maxHealth, {.min = 0.001, .max = 1e6, .unit = "hp"})
      .field("currentHealth", &playerHealth::currentHealth)
      .field("damageMultiplier", &playerHealth::damageMultiplier, {.min = 0, .max = 1000})
      .field("dead", &playerHealth::dead)
      .field("ragdollObject", &playerHealth::ragdollObject)
      .field("colliderObject", &playerHealth::colliderObject)
      .field("invincible", &playerHealth::invincible)
      .field("healthBar", &playerHealth::healthBar)
      .field("gameOverMessage", &playerHealth::gameOverMessage)
      .field("hurtSound", &playerHealth::hurtSound)
      .field("hurtSoundGap", &playerHealth::hurtSoundGap, {.min = 0, .max = 10, .unit = "s"});
}

namespace {

// Hit boxes, pickup triggers and foot sensors keep working whatever the ragdoll does.
bool keptOutOfRagdoll(std::string_view tag) { return tag == "hitbox" || tag == "pickTrigger" || tag == "footstep"; }

// Takes null because onCreate looks up only the components that belong to the hero's charType, and
// even those may be absent.
void disable(engine::Component* c) {
  if (c) c->setEnabled(false);
}

}  // namespace

void playerHealth::onCreate() {
  engine::SceneObject& self = object();
  prepareRigs(self);
  // Overrides any currentHealth set in the scene: he starts full.
  currentHealth = maxHealth;
  engine::RigidBody* own = self.getComponent<engine::RigidBody>();
  engine::Collider* ownCollider = self.getComponent<engine::Collider>();
  // His own body and collider stay off both lists, since they carry him while he lives and must
  // not be held or switched with the limbs.
  for (auto* b : activeParts<engine::RigidBody>(self))
    if (b != own) ragdollObject.emplace_back(b);
  for (auto* c : activeParts<engine::Collider>(self))
    if (c != ownCollider && !keptOutOfRagdoll(c->object().tag())) colliderObject.emplace_back(c);

  rb_ = own;
  capCollider_ = self.getComponent<engine::CapsuleCollider>();
  auto animators = activeParts<engine::Animator>(self);  // the rig may be a child
  anim_ = animators.empty() ? nullptr : animators.front();
  if (charType == type::Hulk || charType == type::Human) {
    thirdUserControl_ = self.getComponent<kits::CharacterPlayerInput>();
    tpCharacter_ = self.getComponent<kits::CharacterMotor>();
  } else {
    locomotionManager_ = self.getComponent<kits::LocomotionManager>();
    locomotionMove_ = self.getComponent<kits::GroundBehaviour>();
    locomotionFly_ = self.getComponent<kits::FlightBehaviour>();
    // Found by name and kept as a plain Component, which is enough because it is only ever
    // disabled.
    aimBehaviour_ = componentNamed(self, "AimBehaviourBasic");
  }
  characterCombat_ = self.getComponent<charCombat>();
  // Must come last: it works on the two lists and on rb_, all filled above.
  setKinematic();
}

void playerHealth::setKinematic() {
  holdLimbs(ragdollObject, rb_.get());
  for (auto& c : colliderObject)
    if (c) {
      // onCreate has already left these tags out, so the test matters for colliders that were put
      // on the list through its field.
      const std::string& tag = c->object().tag();
      if (tag != "hitbox" && tag != "pickTrigger") c->setEnabled(false);
    }
}

void playerHealth::enableRagdoll() {
  releaseLimbs(ragdollObject);
  for (auto& c : colliderObject)
    if (c) c->setEnabled(true);
}

bool playerHealth::hurtable() const { return !invincible && !spared_ && !world().time().standingStill(); }

void playerHealth::decreaseHealth(float damage) {
  if (!hurtable()) return;
  // Hits go on arriving after death, and each one releases the limbs again. Health then sinks
  // further below zero, as nothing clamps it.
  if (dead) enableRagdoll();
  // With the default multiplier of 5, a hit of 4 takes 20 points, so five such hits empty a health
  // of 100.
  currentHealth -= damageMultiplier * damage;
  if (currentHealth > 0) return;

  dead = true;
  enableRagdoll();
  // The root body is held while the limbs fall, and its capsule goes off so that it doesn't
  // collide with them.
  if (auto* b = rb_.get()) b->setKinematic(true);
  disable(capCollider_.get());
  // A running animator would keep posing the bones against the physics that now moves them.
  disable(anim_.get());
  if (charType == type::Hulk || charType == type::Human) {
    disable(thirdUserControl_.get());
    disable(tpCharacter_.get());
  } else {
    disable(locomotionManager_.get());
    disable(locomotionMove_.get());
    disable(locomotionFly_.get());
    disable(aimBehaviour_.get());
  }
  disable(characterCombat_.get());
}

void playerHealth::decreaseHealth(float damage, const engine::Vec3& from) {
  // Read before the damage is applied, because that call may set dead; this way the killing blow
  // still sounds and flashes.
  const bool hurts = hurtable() && !dead && damage > 0;  // a blow of no damage lights nothing
  decreaseHealth(damage);
  if (!hurts) return;
  const double now = world().time().unscaledTime();
  // With a gap of 0.3 s, hits at 10.0, 10.2 and 10.4 s sound at 10.0 and 10.4. The start value far
  // in the past lets the first hit through.
  if (!hurtSound.empty() && now - lastHurtSound_ >= hurtSoundGap) {
    lastHurtSound_ = now;
    // Under the shots that cause it.
    if (auto* source = getComponent<engine::AudioSource>()) source->playOneShot(hurtSound, 0.35f);
    else warnOnce("no AudioSource for the hurt sound; add one to the hero's template");
  }
  if (!hitFlash_) hitFlash_ = world().findFirst<engine::EdgeFlash>();
  engine::EdgeFlash* flash = hitFlash_.get();
  engine::SceneObject* camera = world().findWithTag("MainCamera");
  if (!flash || !camera) return;
  // On the ground, seen from the camera: ahead is the screen's top, behind its bottom.
  const engine::Vec3 d = from - transform().position();
  const engine::Vec3 f = camera->transform().forward();
  const engine::Vec3 r = camera->transform().right();
  // A source straight overhead, or a camera looking straight down, has no direction on the ground;
  // it gives zero here instead of a division by almost nothing.
  auto flat = [](engine::Vec3 v) {
    v.y = 0;
    const float n = glm::length(v);
    return n > 1e-4f ? v / n : engine::Vec3(0);
  };
  // x is the share to the right, y the share ahead. With the camera facing +z and its right along
  // +x, a blow from +x gives (1, 0) and one from behind gives (0, -1).
  flash->flash({glm::dot(flat(d), flat(r)), glm::dot(flat(d), flat(f))});
}

void playerHealth::onUpdate() {
  if (dead) {
    // Raised once: the component stops here, and later hits only hurt the ragdoll.
    world().events<Death>().raise({object(), side(), 0, false, gameOverMessage});
    // This is what makes the event a single one: dead stays true, so another update would raise it
    // again.
    setEnabled(false);
    return;
  }
  returnIfFallen();
  if (auto* bar = healthBar.get()) {
    showHealth(*bar);
    return;
  }
  // Through the world's index of images, not a walk of the whole scene each frame.
  healthBar = world().findOnly<engine::UiImage>([](const engine::UiImage& image) {
    // The second test accepts only the image that getComponent returns for the object, so an
    // object with several images gives one match.
    return image.object().tag() == "healthBar" && image.object().getComponent<engine::UiImage>() == &image;
  });
}

void playerHealth::showHealth(engine::UiImage& bar) {
  const float share = maxHealth > 0 ? currentHealth / maxHealth : 0;
  bar.setFillAmount(share);
  // Alpha 0 marks a colour not yet remembered. It has to be taken before the first tint, or each
  // frame would brighten the already brightened colour.
  if (barColour_.a == 0) barColour_ = bar.colour;
  pulse_ = 0;
  if (share < kLowHealth) {
    // On real time, so it still pulses under the pause screen.
    const double t = world().time().unscaledTime();
    // Two full waves a second, moved from -1..1 to 0..1: t = 0.125 s gives 1 and t = 0.375 s gives
    // 0.
    pulse_ = 0.5f + 0.5f * static_cast<float>(std::sin(t * 2 * 3.14159265 * 2));
  }
  const float k = 0.6f * pulse_;
  // Moves a channel part of the way to its hot value: at full pulse k is 0.6, so a green of 0.5
  // becomes 0.5 + 0.35 * 0.6 = 0.71. At pulse 0 the bar gets its own colour back.
  auto mix = [k](float own, float hot) { return own + (hot - own) * k; };
  bar.colour = {mix(barColour_.r, 1), mix(barColour_.g, 0.85f), mix(barColour_.b, 0.8f), barColour_.a};
  // Nearly empty, the fill is a sliver: the back behind it glows red with it.
  engine::SceneObject* parent = bar.object().parent();
  if (auto* back = parent ? parent->getComponent<engine::UiImage>() : nullptr) {
    if (backColour_.a == 0) backColour_ = back->colour;
    const float j = 0.8f * pulse_;
    auto glow = [j](float own, float red) { return own + (red - own) * j; };
    back->colour = {glow(backColour_.r, 0.6f), glow(backColour_.g, 0.04f), glow(backColour_.b, 0.04f), backColour_.a};
  }
}

// Through a gap in the ground he would fall for ever under the city, out of the fight:
// he is put back on the nearest street.
void playerHealth::returnIfFallen() {
  constexpr float kDepth = 10;  // m under the road surface, well past any step or jump
  if (!belowCity(world(), transform().position(), kDepth)) return;
  engine::Vec3 street;
  nearestPlayable(world(), transform().position(), street);
  // Set 5 cm above the street so that he doesn't start inside its surface.
  transform().setPosition(street + engine::Vec3(0, 0.05f, 0));
  // Otherwise he would keep the speed gathered in the fall and hit the street with it.
  if (auto* b = rb_.get()) b->setVelocity(engine::Vec3(0));
  log("The hero fell below the city; put back on the street.");
}

void enableProjection::onEnable() {
  prepareRigs(object());
  // Runs at every enable, so the list is rebuilt; without this each joint would be listed again.
  joints.clear();
  engine::CharacterJoint* own = object().getComponent<engine::CharacterJoint>();
  for (auto* j : activeParts<engine::CharacterJoint>(object())) {
    if (j == own) continue;
    joints.emplace_back(j);
    j->setEnableProjection(setProjection);
    j->setEnableCollision(setCollision);
    j->setEnablePreprocessing(setPreprocessing);
    const std::string& name = j->object().name();
    auto flag = [](bool on) { return on ? std::string(" is set to true.") : std::string(" is set to false."); };
    log(name + " Projection" + flag(setProjection));
    log(name + " EnableCollisions" + flag(setCollision));
    log(name + " Preprocessing" + flag(setPreprocessing));
  }
}

}  // namespace game
