/*
 * Records the pose two bodies rest in as one frame per body, and keeps the physics world's
 * constraint in step with the fields. Enabling captures the pose if there is none yet, then
 * registers the joint. A new body, anchor or axis captures again and has the constraint rebuilt,
 * while limits are applied to the existing one.
 */
#include "engine/physics/character_joint.h"

#include <cmath>

#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {

CharacterJoint::~CharacterJoint() {
  if (physics_) physics_->removeJoint(*this);
}

void CharacterJoint::onEnable() {
  // Scene joints rest in the pose the scene was authored in.
  if (!captured_) captureRestPose();
  if (auto* w = detail::physicsWorldOf(*this)) w->addJoint(*this);
}

void CharacterJoint::onDisable() {
  if (physics_) physics_->removeJoint(*this);
}

void CharacterJoint::changed() {
  // Without a state there is no constraint to tear down. Otherwise the stale flag marks the joints
  // for rebuilding.
  if (!state_) return;
  physics_->destroyJoint(*state_);
  physics_->jointsStale = true;
}

void CharacterJoint::connect(RigidBody* body) {
  connectedBody_ = body;
  captureRestPose();
  changed();
}

void CharacterJoint::setAnchor(const Vec3& a) {
  anchor_ = a;
  captureRestPose();
  changed();
}

void CharacterJoint::setAxes(const Vec3& twistAxis, const Vec3& swingAxis) {
  axis_ = twistAxis;
  swingAxis_ = swingAxis;
  captureRestPose();
  changed();
}

void CharacterJoint::setLimits(float swing1, float swing2, float twist) {
  swing1_ = swing1;
  swing2_ = swing2;
  twist_ = twist;
  if (state_ && state_->constraint) physics_->applyJointSettings(*state_);
}

void CharacterJoint::setEnableCollision(bool on) {
  if (on == collision_) return;
  collision_ = on;
  changed();
}

void CharacterJoint::setEnablePreprocessing(bool on) {
  preprocessing_ = on;
  if (state_ && state_->constraint) physics_->applyJointSettings(*state_);
}

void CharacterJoint::onFieldsChanged() {
  if (!captured_) return;  // the rest pose is taken from the fields when it is
  // Setters refresh the captured copies as well, so a change they already handled does not capture
  // the pose a second time here.
  if (connectedBody_.get() != capturedBody_ || anchor_ != capturedAnchor_ || axis_ != capturedAxis_ ||
      swingAxis_ != capturedSwingAxis_) {
    captureRestPose();
    changed();
    return;
  }
  if (!state_) return;
  if (collision_ != state_->collideConnected) changed();  // built again with the new pair filter
  else if (state_->constraint) physics_->applyJointSettings(*state_);
}

bool CharacterJoint::inWorld() const { return state_ && state_->constraint; }

void CharacterJoint::captureRestPose() {
  // Leaves captured_ as it was, so a joint configured before it is attached still gets its pose in
  // onEnable().
  if (!attached()) return;
  const Transform& ta = transform();
  const Quat qa = ta.rotation();
  const Vec3 worldAnchor = ta.transformPoint(anchor_);
  // Bullet's twist axis is the frame's x, the first swing toward its y.
  Vec3 x = glm::length(axis_) > 1e-6f ? glm::normalize(axis_) : Vec3(1, 0, 0);
  // Removes the part of the swing axis that lies along x: x (1, 0, 0) with swing (1, 1, 0) gives
  // (0, 1, 0).
  Vec3 y = swingAxis_ - x * glm::dot(x, swingAxis_);
  // A swing axis parallel to x, or zero, leaves nothing to normalize. Y replaces it, or X when x
  // itself is within about 26 degrees of Y.
  if (glm::length(y) < 1e-5f) y = std::abs(x.y) < 0.9f ? Vec3(0, 1, 0) - x * x.y : Vec3(1, 0, 0) - x * x.x;
  y = glm::normalize(y);
  const Quat basis = glm::quat_cast(glm::mat3(x, y, glm::cross(x, y)));
  // Only rotation and position are undone, so the offset keeps the object's scale in it.
  framePosA_ = glm::inverse(qa) * (worldAnchor - ta.position());
  frameRotA_ = basis;
  if (RigidBody* b = connectedBody_.get()) {
    const Transform& tb = b->transform();
    const Quat invB = glm::inverse(tb.rotation());
    framePosB_ = invB * (worldAnchor - tb.position());
    // Both frames describe the same world orientation at capture, so the limits are centred on
    // this pose.
    frameRotB_ = invB * qa * basis;
  } else {
    // With no other body, the second frame is in world space.
    framePosB_ = worldAnchor;
    frameRotB_ = qa * basis;
  }
  captured_ = true;
  capturedBody_ = connectedBody_.get();
  capturedAnchor_ = anchor_;
  capturedAxis_ = axis_;
  capturedSwingAxis_ = swingAxis_;
}

}  // namespace engine
