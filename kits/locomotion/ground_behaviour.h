#pragma once
// Walking, running, sprinting and jumping relative to the camera's heading. The hero's
// rigid body carries the motion: velocity is set each fixed step, gravity stays on.
// Drives the animation float "Speed" (planar metres per second) and, when the
// controller has them, the bools "Grounded" and "Jumping" (not "Jump": a controller shared
// with the character kit has a float of that name).
#include <string>

#include "kits/locomotion/locomotion_behaviour.h"

namespace kits {

class GroundBehaviour : public LocomotionBehaviour {
 public:
  float walkSpeed = 2.0f;      // m/s at `walkThreshold` of the stick
  float runSpeed = 5.0f;       // m/s at full stick
  float sprintSpeed = 8.0f;    // m/s at full stick with sprint held
  float walkThreshold = 0.5f;  // stick amount up to which the hero walks
  float acceleration = 12.0f;  // velocity easing rate, 1/s
  float airControl = 0.3f;     // share of `acceleration` while airborne
  float turnRate = 10.0f;      // turning easing rate, 1/s
  float jumpHeight = 1.2f;     // metres
  std::string jumpButton = "Jump";
  bool isDefault = true;       // the behaviour the manager falls back to

  static void describe(engine::TypeBuilder<GroundBehaviour>& t);

  // Planar speed the hero aims for with stick amount `amount` (0..1).
  float speedFor(float amount, bool sprinting) const;

  void onCreate() override;
  void onUpdate() override;
  void locomotionFixedStep() override;
  void onOverridden() override;
  void onOverrideEnded() override;
  // Carries on with the body's momentum (back from flight).
  void onActivated() override;

 private:
  void takeBodyVelocity();

  engine::Vec3 planar_{0.0f};
  bool jumpRequested_ = false;
  float sinceJump_ = 1.0f;
  bool climbing_ = false;  // walking up a step
};

}  // namespace kits
