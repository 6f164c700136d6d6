/*
 * Turns stick input into planar speed, jumps and facing for the hero's rigid body. onUpdate() only
 * notes a jump press; locomotionFixedStep() uses it up and writes the velocity. The eased planar
 * velocity lives in planar_ between steps, so the override and activation callbacks must reset or
 * reload it, or the next step would carry on from an old speed. Vertical speed is read from the
 * body each step.
 */
#include "kits/locomotion/ground_behaviour.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"
#include "kits/locomotion/locomotion_manager.h"

namespace kits {

using engine::Vec3;

void GroundBehaviour::describe(engine::TypeBuilder<GroundBehaviour>& t) {
  t.inherit<LocomotionBehaviour>()
      .field("walkSpeed", &GroundBehaviour::walkSpeed, {.min = 0, .max = 100, .unit = "m/s"})
      .field("runSpeed", &GroundBehaviour::runSpeed, {.min = 0, .max = 100, .unit = "m/s"})
      .field("sprintSpeed", &GroundBehaviour::sprintSpeed, {.min = 0, .max = 100, .unit = "m/s"})
      .field("walkThreshold", &GroundBehaviour::walkThreshold, {.min = 0, .max = 1})
      .field("acceleration", &GroundBehaviour::acceleration, {.min = 0, .max = 1000, .unit = "1/s"})
      .field("airControl", &GroundBehaviour::airControl, {.min = 0, .max = 1})
      .field("turnRate", &GroundBehaviour::turnRate, {.min = 0, .max = 1000, .unit = "1/s"})
      .field("jumpHeight", &GroundBehaviour::jumpHeight, {.min = 0, .max = 100, .unit = "m"})
      .field("jumpButton", &GroundBehaviour::jumpButton)
      .field("isDefault", &GroundBehaviour::isDefault);
}

float GroundBehaviour::speedFor(float amount, bool sprinting) const {
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (sprinting) return sprintSpeed * amount;
  // A zero threshold means no walking range, and returning here also avoids dividing by it below.
  if (walkThreshold <= 0) return runSpeed * amount;
  if (amount <= walkThreshold) return walkSpeed * amount / walkThreshold;
  if (walkThreshold >= 1) return walkSpeed;
  // Above the threshold, speed blends from walk to run. With the defaults, stick 0.25 gives 1 m/s,
  // 0.5 gives 2, 0.75 gives 3.5 and 1 gives 5, with no jump in speed at the threshold.
  const float t = (amount - walkThreshold) / (1 - walkThreshold);
  return walkSpeed + (runSpeed - walkSpeed) * t;
}

void GroundBehaviour::onCreate() {
  LocomotionBehaviour::onCreate();
  if (isDefault)
    if (auto* m = manager()) m->setDefaultBehaviour(code());
}

void GroundBehaviour::onUpdate() {
  // Presses are caught per frame and carried out at the next fixed step, so none is lost
  // on frames without one.
  if (!running()) jumpRequested_ = false;
  else if (world().runtime() && runtime().input().buttonDown(jumpButton)) jumpRequested_ = true;
}

void GroundBehaviour::locomotionFixedStep() {
  LocomotionManager* m = manager();
  engine::RigidBody* rb = m ? m->body() : nullptr;
  if (!rb) return;
  const float dt = world().time().fixedDeltaTime();
  sinceJump_ += dt;
  const bool grounded = m->isGrounded();

  const engine::Vec2 in = m->moveInput();
  const float amount = std::min(1.0f, glm::length(in));
  Vec3 dir = m->cameraForwardFlat() * in.y + m->cameraRightFlat() * in.x;
  const float dirLen = glm::length(dir);
  // Direction is normalized because the stick's strength is already in amount; a near-zero length
  // becomes no direction instead of a division by almost nothing.
  dir = dirLen > 1e-4f ? dir / dirLen : Vec3(0.0f);

  // The planar velocity is our own state rather than the body's: ground friction takes
  // a little off the body every step, which would otherwise keep it under speed.
  const Vec3 v = rb->velocity();
  const Vec3 want = dir * speedFor(amount, m->isSprinting());
  const float rate = acceleration * (grounded ? 1.0f : airControl);
  // With the default acceleration and a 0.02 s step, about 21% of the gap closes per step on the
  // ground, but only about 7% in the air, where airControl cuts the rate from 12 to 3.6.
  planar_ += (want - planar_) * (1.0f - std::exp(-rate * dt));
  const Vec3 planar = planar_;
  float vy = v.y;

  // A lock held by this behaviour itself doesn't block jumping.
  const bool lockedByOther = m->isLocked() && m->lockedBy() != code();
  // The 0.2 s wait covers steps just after take-off that may still report ground, which would
  // otherwise allow a second jump or clear "Jumping" at once.
  if (jumpRequested_ && grounded && sinceJump_ > 0.2f && !lockedByOther && jumpHeight > 0) {
    float g = 9.81f;
    if (auto* physics = runtime().service<engine::Physics>()) g = std::max(0.01f, std::fabs(physics->gravity().y));
    // Take-off speed that just reaches jumpHeight: 1.2 m at 9.81 m/s² needs about 4.85 m/s. The
    // floor on g keeps this above zero when gravity is off.
    vy = std::sqrt(2.0f * g * jumpHeight);
    sinceJump_ = 0;
    setOptionalAnimBool("Jumping", true);
  } else if (grounded && sinceJump_ > 0.2f) {
    setOptionalAnimBool("Jumping", false);
  }
  // The request is dropped even if no jump followed, so a press in mid-air isn't saved for the
  // landing.
  jumpRequested_ = false;

  const bool climbing = sinceJump_ > 0.2f && dirLen > 1e-4f && m->stepUp(dir, glm::length(planar), dt);
  if (climbing) vy = std::max(vy, 0.0f);
  else if (climbing_ && vy > 0) vy = 0;  // the step is behind: no hop off its top
  climbing_ = climbing;

  rb->setVelocity({planar.x, vy, planar.z});
  if (dirLen > 1e-4f) {
    m->turnToward(dir, turnRate, dt);
    m->setLastDirection(dir);
  }
  setAnimFloat(kSpeedParam, glm::length(planar));
  setOptionalAnimBool("Grounded", grounded);
}

void GroundBehaviour::takeBodyVelocity() {
  // Starting from zero leaves the hero at a standstill when there is no manager or body to read.
  planar_ = Vec3(0.0f);
  if (LocomotionManager* m = manager())
    if (engine::RigidBody* rb = m->body()) planar_ = {rb->velocity().x, 0, rb->velocity().z};
}

void GroundBehaviour::onActivated() { takeBodyVelocity(); }

// Speed gained during the override isn't taken over; walking eases up from rest again.
void GroundBehaviour::onOverrideEnded() { planar_ = Vec3(0.0f); }

void GroundBehaviour::onOverridden() {
  // Whoever overrides takes the hero as it stands: no gliding on.
  jumpRequested_ = false;
  planar_ = Vec3(0.0f);
  if (LocomotionManager* m = manager())
    if (engine::RigidBody* rb = m->body()) {
      const Vec3 v = rb->velocity();
      // Vertical speed is kept, so a hero overridden in mid-air goes on falling.
      rb->setVelocity({0, v.y, 0});
    }
  setAnimFloat(kSpeedParam, 0);
}

}  // namespace kits
