/*
 * Keeps flight state in step with the locomotion manager and flies the body while it lasts.
 * setFlying() is the one place that changes flying_, and it moves the manager's lock, the active
 * behaviour and the body's gravity along with it. The button in onUpdate() and the clean-up in
 * onDisable() both go through it. locomotionFixedStep() does nothing until flying_ is set, then
 * eases the body's velocity toward the stick and camera direction.
 */
#include "kits/locomotion/flight_behaviour.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"
#include "kits/locomotion/locomotion_manager.h"

namespace kits {

using engine::Vec3;

void FlightBehaviour::describe(engine::TypeBuilder<FlightBehaviour>& t) {
  t.inherit<LocomotionBehaviour>()
      .field("flySpeed", &FlightBehaviour::flySpeed, {.min = 0, .max = 1000, .unit = "m/s"})
      .field("sprintFactor", &FlightBehaviour::sprintFactor, {.min = 0, .max = 100})
      .field("acceleration", &FlightBehaviour::acceleration, {.min = 0, .max = 1000, .unit = "1/s"})
      .field("turnRate", &FlightBehaviour::turnRate, {.min = 0, .max = 1000, .unit = "1/s"})
      .field("flyButton", &FlightBehaviour::flyButton)
      .method("toggleFlying", &FlightBehaviour::toggleFlying);
}

bool FlightBehaviour::setFlying(bool on) {
  LocomotionManager* m = manager();
  // Asking for the current state succeeds without side effects; without a manager, a change of
  // state returns false.
  if (!m || on == flying_) return on == flying_;
  engine::RigidBody* rb = m->body();
  if (on) {
    if (m->isOverridden() || !m->lockTemporarily(code())) return false;
    // The lock is already held here, so a failed activation must give it back or it would stay
    // taken with no flight running.
    if (!m->activate(code())) {
      m->unlockTemporarily(code());
      return false;
    }
    flying_ = true;
    if (rb) rb->setUseGravity(false);
  } else {
    flying_ = false;
    if (rb) rb->setUseGravity(true);
    m->unlockTemporarily(code());
    m->revertToDefault(code());
    // "Grounded" went stale in the air; an end of flight high up falls rather than stands.
    setOptionalAnimBool("Grounded", m->isGrounded());
  }
  setOptionalAnimBool("Fly", flying_);
  return true;
}

void FlightBehaviour::onUpdate() {
  if (!world().runtime() || !runtime().input().buttonDown(flyButton)) return;
  LocomotionManager* m = manager();
  // An override (aiming) owns the hero; the button waits until it ends.
  if (!m || m->isOverridden()) return;
  toggleFlying();
}

void FlightBehaviour::onDisable() {
  // Ending flight here gives back gravity and the lock, which would otherwise outlive the disabled
  // component.
  if (flying_) setFlying(false);
}

void FlightBehaviour::locomotionFixedStep() {
  LocomotionManager* m = manager();
  engine::RigidBody* rb = m ? m->body() : nullptr;
  if (!rb || !flying_) return;
  const float dt = world().time().fixedDeltaTime();

  const engine::Vec2 in = m->moveInput();
  const float amount = std::min(1.0f, glm::length(in));
  const engine::Transform* cam = m->cameraTransform();
  const Vec3 forward = cam ? glm::normalize(cam->forward()) : transform().forward();
  // Forward carries the camera's pitch but the sideways part is flat, so strafing alone neither
  // climbs nor sinks.
  Vec3 dir = forward * in.y + m->cameraRightFlat() * in.x;
  const float len = glm::length(dir);
  dir = len > 1e-4f ? dir / len : Vec3(0.0f);

  const float speed = flySpeed * amount * (m->isSprinting() ? sprintFactor : 1.0f);
  Vec3 v = rb->velocity();
  // Exponential easing closes the same share of the gap per unit of time whatever the step length:
  // at rate 6 and a 0.02 s step, about 11% per step.
  v += (dir * speed - v) * (1.0f - std::exp(-acceleration * dt));
  rb->setVelocity(v);

  m->turnToward(m->cameraForwardFlat(), turnRate, dt);
  if (len > 1e-4f) {
    Vec3 flat(dir.x, 0, dir.z);
    // Flying straight up or down has no heading, so the last direction is left as it was.
    if (glm::length(flat) > 1e-4f) m->setLastDirection(glm::normalize(flat));
  }
  setAnimFloat(kSpeedParam, glm::length(v));
  setOptionalAnimBool("Fly", true);  // the flight pose, also if the controller came late
}

}  // namespace kits
