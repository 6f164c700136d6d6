#pragma once
// Moves a humanoid: a dynamic RigidBody with a CapsuleCollider standing along Y on the
// same object, pivot anywhere (the feet are taken from the capsule). Whoever steers it
// (player input, AI) calls move() each frame; the motion happens in the fixed steps.
//
// On the ground the body goes where the move vector points at once (turning only
// changes the facing), so path followers never cut corners while they turn. In the air
// it keeps its momentum. The body's rotation is frozen: the motor turns the transform.
//
// Steps up to `stepHeight` (kerbs) are walked up, and ground up to that far below still
// counts while the character was grounded, so stepping on or off a kerb never shows the
// jump or fall pose.
//
// Animation parameters, set each fixed step on an Animator on this object or below it
// (those the controller lacks are skipped):
//   "Forward"  float 0..1, ground speed as a fraction of full running speed
//   "Turn"     float -1..1, from the facing to the move direction, 1 = half a turn right
//   "OnGround" bool
//   "Jump"     float, upward speed in m/s while airborne, 0 on the ground
//   "Crouch"   bool, when the controller has it
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/ground_check.h"
#include "engine/physics/rigid_body.h"

namespace engine {
class Animator;
class CapsuleCollider;
class Collider;
class Physics;
class RigidBody;
}  // namespace engine

namespace kits {

class CharacterMotor : public engine::Component {
 public:
  // Defaults suit a 1.8 m humanoid.
  float walkSpeed = 2.0f;          // m/s at a full-length move vector
  float runMultiplier = 2.0f;      // on walkSpeed while running
  float crouchMultiplier = 0.5f;   // on the speed while crouched
  float stationaryTurnSpeed = 180;  // degrees per second when standing still
  float movingTurnSpeed = 360;      // degrees per second at full running speed
  float jumpSpeed = 5.0f;           // m/s upward at take-off: about 1.3 m high
  float groundCheckDistance = 0.1f;  // how far below the feet the ground still counts
  // Layers the ground check sees.
  engine::LayerMask groundLayers = engine::LayerMask::everything();
  float crouchHeightFactor = 0.6f;  // crouched capsule height as a share of the standing one
  float stepHeight = 0.3f;          // highest step walked up, metres
  float knockDrag = 6.0f;           // 1/s: a shove is spent to 5 % in half a second

  static void describe(engine::TypeBuilder<CharacterMotor>& t) {
    t.needs<engine::RigidBody, engine::CapsuleCollider>()
        .field("walkSpeed", &CharacterMotor::walkSpeed, {.min = 0, .max = 100, .unit = "m/s"})
        .field("runMultiplier", &CharacterMotor::runMultiplier, {.min = 0, .max = 20})
        .field("crouchMultiplier", &CharacterMotor::crouchMultiplier, {.min = 0, .max = 20})
        .field("stationaryTurnSpeed", &CharacterMotor::stationaryTurnSpeed, {.min = 0, .max = 10000, .unit = "°/s"})
        .field("movingTurnSpeed", &CharacterMotor::movingTurnSpeed, {.min = 0, .max = 10000, .unit = "°/s"})
        .field("jumpSpeed", &CharacterMotor::jumpSpeed, {.min = 0, .max = 100, .unit = "m/s"})
        .field("groundCheckDistance", &CharacterMotor::groundCheckDistance, {.min = 0, .max = 10, .unit = "m"})
        .field("groundLayers", &CharacterMotor::groundLayers)
        .field("crouchHeightFactor", &CharacterMotor::crouchHeightFactor, {.min = 0.1, .max = 1})
        .field("stepHeight", &CharacterMotor::stepHeight, {.min = 0, .max = 2, .unit = "m"})
        .field("knockDrag", &CharacterMotor::knockDrag, {.min = 0.1, .max = 100, .unit = "1/s"});
  }

  // World space; only the horizontal part counts, longer than 1 is cut to 1. The move
  // holds until the next call; a jump is taken at the next fixed step if grounded.
  void move(const engine::Vec3& direction, bool crouch, bool jump);
  void setRunning(bool on) { running_ = on; }
  // A blow's shove: `velocity` (horizontal part, m/s) is added to the walk and dies away at
  // `knockDrag` per second, so a struck character staggers back whatever it was asked to do.
  // A new shove replaces one still under way.
  void knockBack(const engine::Vec3& velocity);
  const engine::Vec3& knock() const { return knock_; }
  bool running() const { return running_; }

  // m/s a full-length move vector gives now (running and crouching included).
  float fullSpeed() const;
  bool grounded() const { return grounded_; }
  bool crouching() const { return crouched_; }
  const engine::Vec3& requestedMove() const { return move_; }

  void onStart() override;
  void onFixedStep() override;
  void onDisable() override;

 private:
  bool findParts();
  void checkGround();
  engine::GroundQuery groundQuery(float reachBelow) const;
  void stepUp(float dt, engine::Vec3& velocity);
  void updateCrouch();
  void setCrouched(bool on);
  bool headroomBlocked() const;
  void turn(float dt, float speedShare);
  void animate(const engine::Vec3& velocity, float speedShare);
  bool ownCollider(const engine::Collider& c) const;
  std::string who() const;

  engine::Ref<engine::RigidBody> body_;
  engine::Ref<engine::CapsuleCollider> capsule_;
  engine::Ref<engine::Animator> animator_;
  engine::Physics* physics_ = nullptr;
  std::uint32_t groundMask_ = 0xffffffffu;  // groundLayers less what the body passes through

  // The standing capsule, in the object's axes.
  float standHeight_ = 1.8f;
  float footY_ = 0;  // bottom of the capsule
  engine::Vec3 standCenter_{0.0f};

  engine::Vec3 move_{0.0f};
  engine::Vec3 knock_{0.0f};
  bool crouchRequest_ = false;
  bool jumpRequest_ = false;
  bool running_ = false;

  bool grounded_ = false;
  bool climbing_ = false;  // walking up a step
  bool rising_ = false;  // after a take-off, until the body stops going up
  bool crouched_ = false;

  // Which parameters the controller has; looked up once it is ready.
  bool paramsKnown_ = false;
  bool hasForward_ = false, hasTurn_ = false, hasOnGround_ = false, hasJump_ = false, hasCrouch_ = false;
};

}  // namespace kits
