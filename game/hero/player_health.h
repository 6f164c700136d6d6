#pragma once
// The hero's health. On the hero's object. The lion phase and the win screen set
// `invincible`; soldiers, robot guns and the enemies' ray effects call decreaseHealth.
// Nothing hurts him while game time stands still (pause, exit dialogue, an ad) or once
// the level is won.
// At death the hero falls as a ragdoll and loses his movement and attacks; at the next
// frame update his Death is raised once (the in-level screens open the lose screen).
#include <array>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/common/damageable.h"

namespace engine {
class Animator;
class CapsuleCollider;
class CharacterJoint;
class Collider;
class EdgeFlash;
class RigidBody;
class UiImage;
}  // namespace engine
namespace kits {
class CharacterMotor;
class CharacterPlayerInput;
class FlightBehaviour;
class GroundBehaviour;
class LocomotionManager;
}  // namespace kits

namespace game {

class charCombat;

class playerHealth : public engine::Component, public Damageable {
 public:
  // Hulk and Human walk on the standard character controller; IronMan and Ninja on the
  // locomotion controller.
  enum class type { Hulk, Human, IronMan, Ninja };
  friend constexpr std::array<const char*, 4> enumNames(type) { return {"Hulk", "Human", "IronMan", "Ninja"}; }

  type charType = type::Hulk;
  float maxHealth = 100;
  float currentHealth = 100;
  float damageMultiplier = 5;  // every incoming amount is multiplied by this
  bool dead = false;
  std::vector<engine::Ref<engine::RigidBody>> ragdollObject;
  std::vector<engine::Ref<engine::Collider>> colliderObject;
  bool invincible = false;
  engine::Ref<engine::UiImage> healthBar;  // empty: the image tagged "healthBar"
  std::string gameOverMessage = "You are dead.";
  // A blow that hurts him, on his own AudioSource (added when he has none). A burst hurts
  // every frame, so it sounds at most once per `hurtSoundGap` real seconds.
  engine::AssetRef hurtSound;
  float hurtSoundGap = 0.3f;

  // Fields are declared where the field types are complete.
  static void describe(engine::TypeBuilder<playerHealth>& t);

  void decreaseHealth(float damage);
  // The same, from a blow whose source stands at `from` (world): the screen's edge on that
  // side flashes red (through the scene's EdgeFlash, when it has one).
  void decreaseHealth(float damage, const engine::Vec3& from);
  // The level is won: from now on nothing hurts him, whatever `invincible` is set to later.
  void spareForGood() { spared_ = true; }
  // Below this share of his health the bar pulses twice a second: the fill brightens
  // towards white, the back behind it (the bar's parent image) glows red.
  static constexpr float kLowHealth = 0.3f;
  // How far the bar is brightened now, 0 (its own colour) to 1.
  float lowHealthPulse() const { return pulse_; }

  Side side() const override { return Side::hero; }
  void takeDamage(float amount, const engine::Vec3* from) override {
    if (from) decreaseHealth(amount, *from);
    else decreaseHealth(amount);
  }
  bool isDead() const override { return dead; }

  void onCreate() override;
  void onUpdate() override;

 private:
  void setKinematic();
  void enableRagdoll();
  bool hurtable() const;
  void returnIfFallen();

  engine::Ref<engine::RigidBody> rb_;
  engine::Ref<engine::Animator> anim_;
  engine::Ref<kits::CharacterMotor> tpCharacter_;
  engine::Ref<kits::CharacterPlayerInput> thirdUserControl_;
  engine::Ref<charCombat> characterCombat_;
  engine::Ref<kits::LocomotionManager> locomotionManager_;
  engine::Ref<kits::GroundBehaviour> locomotionMove_;
  engine::Ref<kits::FlightBehaviour> locomotionFly_;
  engine::Ref<engine::Component> aimBehaviour_;  // "AimBehaviourBasic"
  engine::Ref<engine::CapsuleCollider> capCollider_;
  engine::Ref<engine::EdgeFlash> hitFlash_;
  bool spared_ = false;
  void showHealth(engine::UiImage& bar);
  engine::Color barColour_{0, 0, 0, 0};  // the bar's own, kept while it pulses
  engine::Color backColour_{0, 0, 0, 0};  // and its back's
  float pulse_ = 0;
  double lastHurtSound_ = -1e9;
};

// Applies three joint settings to every character joint below its object (not to the
// one on the object itself) each time it is enabled, and logs each setting.
class enableProjection : public engine::Component {
 public:
  std::vector<engine::Ref<engine::CharacterJoint>> joints;
  bool setProjection = false;
  bool setCollision = false;
  bool setPreprocessing = false;

  // Fields are declared where the field types are complete.
  static void describe(engine::TypeBuilder<enableProjection>& t);

  void onEnable() override;
};

}  // namespace game
