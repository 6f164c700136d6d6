/*
 * Passes a body's settings, velocities and forces on to Bullet, and holds the settings and
 * velocities itself while there is no Bullet body. Enabling the component hands it to
 * PhysicsWorld, the friend that sets physics_ and state_; the Bullet body behind state_ may be
 * built later. Most setters store the value and push it on only if that body exists, since a later
 * build takes the stored fields. Calls that need the live body go through built(), so even a plain
 * getter can set off a pending build. Forces are not stored: with no Bullet body, or while
 * kinematic, they are dropped.
 */
#include "engine/physics/rigid_body.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using detail::toBt;
using detail::toGlm;

namespace {
// The Bullet body, built first if it is still pending; null out of the simulation.
btRigidBody* built(detail::PhysicsWorld* w, detail::BodyState* s) {
  if (!s) return nullptr;
  // The result can still be null after the flush, so callers check it.
  if (!s->rb) w->flush();
  return s->rb.get();
}
}  // namespace

RigidBody::~RigidBody() {
  if (physics_) physics_->removeBody(*this);
}

void RigidBody::onEnable() {
  if (auto* w = detail::physicsWorldOf(*this)) w->addBody(*this);
}

void RigidBody::onDisable() {
  if (physics_) physics_->removeBody(*this);
}

void RigidBody::onFieldsChanged() {
  // Fields written from outside bypass the setters, so the drag clamps are repeated here.
  if (drag_ < 0) drag_ = 0;
  if (angularDrag_ < 0) angularDrag_ = 0;
  if (!state_) return;  // joins the simulation with these values
  physics_->bodyFieldsChanged(*state_);
}

void RigidBody::setMass(float kg) {
  // Written as a negated test so that NaN is refused too.
  if (!(kg > 0)) {
    log("RigidBody on '" + object().name() + "': mass must be above 0, got " + std::to_string(kg) + "; kept " +
        std::to_string(mass_));
    return;
  }
  mass_ = kg;
  if (state_ && state_->rb) physics_->applyMotion(*state_);
}

void RigidBody::setKinematic(bool on) {
  // Repeated calls stop here, so Ragdoll::sleep() can run over bodies that are already kinematic
  // at no cost.
  if (on == kinematic_) return;
  kinematic_ = on;
  // Unlike the other setters, this one tells PhysicsWorld even when the Bullet body is still
  // pending.
  if (state_) physics_->setKinematic(*state_);
}

void RigidBody::setUseGravity(bool on) {
  gravity_ = on;
  if (state_ && state_->rb) physics_->applyMotion(*state_);
}

void RigidBody::setDrag(float d) {
  drag_ = d < 0 ? 0 : d;
  if (state_ && state_->rb) physics_->applyBodySettings(*state_);
}

void RigidBody::setAngularDrag(float d) {
  angularDrag_ = d < 0 ? 0 : d;
  if (state_ && state_->rb) physics_->applyBodySettings(*state_);
}

void RigidBody::setFreezeRotation(bool x, bool y, bool z) {
  freezeRotationX_ = x;
  freezeRotationY_ = y;
  freezeRotationZ_ = z;
  if (state_ && state_->rb) physics_->applyBodySettings(*state_);
}

void RigidBody::setFreezePosition(bool x, bool y, bool z) {
  freezePositionX_ = x;
  freezePositionY_ = y;
  freezePositionZ_ = z;
  if (state_ && state_->rb) physics_->applyBodySettings(*state_);
}

bool RigidBody::rotationFrozen(int axis) const {
  return axis == 0 ? freezeRotationX_ : axis == 1 ? freezeRotationY_ : freezeRotationZ_;
}
bool RigidBody::positionFrozen(int axis) const {
  return axis == 0 ? freezePositionX_ : axis == 1 ? freezePositionY_ : freezePositionZ_;
}

Vec3 RigidBody::velocity() const {
  btRigidBody* rb = built(physics_, state_);
  return rb ? toGlm(rb->getLinearVelocity()) : pendingVelocity_;
}

// Outside the simulation the value is stored whether or not the body is kinematic; inside it, a
// kinematic body ignores the call.
void RigidBody::setVelocity(const Vec3& v) {
  btRigidBody* rb = built(physics_, state_);
  if (!rb) {
    pendingVelocity_ = v;
  } else if (!kinematic_) {
    rb->setLinearVelocity(toBt(v) * rb->getLinearFactor());  // nothing along a frozen axis
    // Bullet does not move a sleeping body, and setting its velocity does not wake it.
    rb->activate();
  }
}

Vec3 RigidBody::angularVelocity() const {
  btRigidBody* rb = built(physics_, state_);
  return rb ? toGlm(rb->getAngularVelocity()) : pendingAngular_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
  btRigidBody* rb = built(physics_, state_);
  if (!rb) {
    pendingAngular_ = w;
  } else if (!kinematic_) {
    rb->setAngularVelocity(toBt(w) * rb->getAngularFactor());
    rb->activate();
  }
}

Vec3 RigidBody::worldCenterOfMass() const {
  btRigidBody* rb = built(physics_, state_);
  return rb ? toGlm(rb->getCenterOfMassPosition()) : transform().position();
}

void RigidBody::applyForce(const Vec3& f, ForceMode mode, const Vec3* worldPoint) {
  btRigidBody* rb = built(physics_, state_);
  if (!rb || kinematic_) return;
  // Bullet wants the point as an offset from the centre of mass in world axes; the offset is what
  // turns an off-centre push into spin as well.
  const btVector3 rel = worldPoint ? toBt(*worldPoint) - rb->getCenterOfMassPosition() : btVector3(0, 0, 0);
  btVector3 v = toBt(f);
  switch (mode) {
    // Bullet divides by the mass, so multiplying first cancels it: an acceleration of 3 on 2 kg
    // becomes a force of 6, which again gives 3.
    case ForceMode::Acceleration: v *= mass_; [[fallthrough]];
    case ForceMode::Force:
      if (worldPoint) rb->applyForce(v, rel);
      else rb->applyCentralForce(v);
      break;
    case ForceMode::VelocityChange: v *= mass_; [[fallthrough]];
    case ForceMode::Impulse:
      if (worldPoint) rb->applyImpulse(v, rel);
      else rb->applyCentralImpulse(v);
      break;
  }
  rb->activate();
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) { applyForce(force, mode, nullptr); }

void RigidBody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  applyForce(force, mode, &worldPoint);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
  btRigidBody* rb = built(physics_, state_);
  if (!rb || kinematic_) return;
  const btVector3 t = toBt(torque);
  switch (mode) {
    // Force and Impulse go through the body's inertia, so the same torque turns a heavier or wider
    // body less.
    case ForceMode::Force: rb->applyTorque(t); break;
    case ForceMode::Impulse: rb->applyTorqueImpulse(t); break;
    // Mass-independent modes change the spin directly (over one fixed step for Acceleration).
    case ForceMode::VelocityChange: rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor()); break;
    case ForceMode::Acceleration:
      rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor() * Time::kFixedStep);
      break;
  }
  rb->activate();
}

void RigidBody::addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
  btRigidBody* rb = built(physics_, state_);
  // Besides NaN, this keeps a zero radius out of the division below.
  if (!rb || kinematic_ || !(radius > 0)) return;
  const Vec3 com = toGlm(rb->getCenterOfMassPosition());
  // Measured from the real centre, so the upwards modifier changes the direction but not the
  // strength. At distance 4 of radius 10, 60% of the force is left.
  const float dist = glm::length(com - center);
  if (dist > radius) return;
  // The modifier lowers the centre for the direction only, which lifts what it throws.
  const Vec3 from = com - (center - Vec3(0, upwardsModifier, 0));
  const float len = glm::length(from);
  // With the centre of mass at (3, 0, 0), the blast at the origin and a modifier of 4, `from` is
  // (3, 4, 0) and the direction (0.6, 0.8, 0). When the two points coincide there is no direction
  // to take, so the push goes straight up.
  const Vec3 dir = len > 1e-5f ? from / len : Vec3(0, 1, 0);
  applyForce(dir * (force * (1.0f - dist / radius)), mode, nullptr);
}

void RigidBody::sleep() {
  btRigidBody* rb = built(physics_, state_);
  if (!rb || kinematic_) return;
  // Cleared first, or the body would carry on with its old motion when it next wakes.
  rb->setLinearVelocity(btVector3(0, 0, 0));
  rb->setAngularVelocity(btVector3(0, 0, 0));
  rb->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wake() {
  if (btRigidBody* rb = built(physics_, state_); rb && !kinematic_) rb->activate(true);
}

bool RigidBody::isSleeping() const {
  btRigidBody* rb = built(physics_, state_);
  return rb && rb->getActivationState() == ISLAND_SLEEPING;
}

// Does not go through built(), so asking never builds a pending body.
bool RigidBody::inWorld() const { return state_ && state_->inWorld; }

}  // namespace engine
