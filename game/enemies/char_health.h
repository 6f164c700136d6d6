#pragma once
// NPC health, on the NPC's object. The hero's attacks, the lion, the player's effects and
// the super soldier's area attack call decreaseHealth. At death it removes what every NPC
// loses (body, capsule, navigation) and raises a Death worth `score`: the NPC's own
// controller tears down the rest, the objective adds the score.
//
// The NPC's root carries its own body, capsule and animation; the ragdoll's limb colliders
// carry a tag other than the root's (only those are put to sleep and woken).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/common/damageable.h"

namespace engine {
class Animator;
class CapsuleCollider;
class Collider;
class NavAgent;
class ParticleSystem;
class RigidBody;
}  // namespace engine

namespace game {

class CharHealth : public engine::Component, public Damageable {
 public:
  enum class type { Pedestrian, Enemy, Robot };
  friend constexpr std::array<const char*, 3> enumNames(type) { return {"Pedestrian", "Enemy", "Robot"}; }

  type charType = type::Pedestrian;
  float maxHealth = 100;
  float currentHealth = 100;
  float damageMultiplier = 5;  // what one qualifying collision deals
  float velocityToDie = 10;    // compared with the squared speed of the colliding body
  bool dead = false;
  std::vector<engine::Ref<engine::RigidBody>> ragdollObject;
  std::vector<engine::Ref<engine::Collider>> colliderObject;
  std::vector<engine::Tag> tags;  // whose bodies hurt on collision
  bool invincible = false;        // the super soldier while it charges its attack
  engine::Ref<engine::SceneObject> weaponObject;  // a soldier's gun, dropped at death
  engine::Ref<engine::ParticleSystem> muzzle;
  engine::Ref<engine::ParticleSystem> muzzle2;
  // A robot's guns: the objects carrying their robotWeapon.
  engine::Ref<engine::SceneObject> gunLeft;
  engine::Ref<engine::SceneObject> gunRight;
  bool destroyWhenDead = false;
  float destroyTimer = 10;
  std::string gameOverMessage = "A Civilian Was Killed.";
  std::int32_t score = 20;

  // Fields are declared where the field types are complete.
  static void describe(engine::TypeBuilder<CharHealth>& t);

  void decreaseHealth(float damage);
  // The same, but a robot's guns are removed outright instead of shutting down.
  void decreaseHealthForce(float damage);
  bool findTag(std::string_view objectTag) const;

  Side side() const override { return Side::npc; }
  void takeDamage(float amount, const engine::Vec3* /*from*/) override { decreaseHealth(amount); }
  bool isDead() const override { return dead; }

  void onCreate() override;
  void onCollisionEnter(const engine::Collision& c) override;

  // A hit that hurt without killing glows warm over the NPC (through a HitTint added on
  // the first one); one it shrugged off while invincible glows steel blue.
  static constexpr engine::Color kWoundedGlow{0.95f, 0.35f, 0.12f, 1};
  static constexpr engine::Color kBlockedGlow{0.3f, 0.5f, 1.0f, 1};
  // The blow that kills holds the game this long (real seconds), so the kill lands.
  static constexpr float kKillStop = 0.06f;

  // The rig's animator (it may sit on a child of the root), for the controllers' teardown.
  engine::Animator* rigAnimator() const { return anim_.get(); }
  // Set by a controller whose NPC falls as one piece: its limbs stay held when it dies.
  bool keepLimbsHeld = false;

 private:
  void damage(float amount, bool force);
  void showHit(const engine::Color& glow);
  void deathStep(bool force);
  void setKinematic();
  void enableRagdoll();

  engine::Ref<engine::RigidBody> rb_;
  engine::Ref<engine::Animator> anim_;
  engine::Ref<engine::NavAgent> navAgent_;
  engine::Ref<engine::CapsuleCollider> capCollider_;
  bool credited_ = false;  // the first death step ran: the death was raised, the removals are done
};

}  // namespace game
