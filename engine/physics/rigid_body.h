#pragma once
// A simulated body. Its colliders are those on its object and on descendants that
// have no body of their own; their offsets are taken when the body's shape is built
// (call Collider::refresh after moving a child collider by hand).
#include "engine/core/scene_object.h"

namespace engine {

namespace detail {
struct BodyState;
struct PhysicsWorld;
}  // namespace detail

enum class ForceMode {
  Force,           // newtons, spread over the next step
  Impulse,         // newton-seconds, at once
  VelocityChange,  // metres per second, at once, whatever the mass
  Acceleration,    // metres per second squared over the next step, whatever the mass
};

class RigidBody : public Component {
 public:
  RigidBody() = default;
  ~RigidBody() override;

  float mass() const { return mass_; }
  void setMass(float kg);
  bool isKinematic() const { return kinematic_; }
  // Any time. A kinematic body follows its transform and ignores forces; made
  // dynamic again it starts from its current pose and tracked velocity.
  void setKinematic(bool on);
  bool useGravity() const { return gravity_; }
  void setUseGravity(bool on);
  // Linear and angular drag per second: with drag d a free body keeps e^-d of its
  // speed after one second.
  float drag() const { return drag_; }
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);
  // Frozen axes are world axes.
  void setFreezeRotation(bool x, bool y, bool z);
  void setFreezePosition(bool x, bool y, bool z);
  bool rotationFrozen(int axis) const;  // 0 x, 1 y, 2 z
  bool positionFrozen(int axis) const;

  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void setAngularVelocity(const Vec3& w);
  Vec3 worldCenterOfMass() const;

  // Ignored while kinematic.
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // Strength `force` at `center`, falling linearly to 0 at `radius`, along the line
  // from the centre to the body's centre of mass; nothing beyond the radius. An
  // upwards modifier lowers the centre that many metres for the direction only.
  void addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  void sleep();
  void wake();
  bool isSleeping() const;
  // In the simulation now (live, and built at the last step or query).
  bool inWorld() const;

  void onEnable() override;
  void onDisable() override;
  // Fields written from outside go to the simulation as the setters would take them.
  void onFieldsChanged() override;

  static void describe(TypeBuilder<RigidBody>& t) {
    t.field("mass", &RigidBody::mass_, {.min = 0.001, .max = 1e6, .unit = "kg"})
        .field("isKinematic", &RigidBody::kinematic_)
        .field("useGravity", &RigidBody::gravity_)
        .field("drag", &RigidBody::drag_, {.min = 0, .max = 1000, .unit = "1/s"})
        .field("angularDrag", &RigidBody::angularDrag_, {.min = 0, .max = 1000, .unit = "1/s"})
        .field("freezeRotationX", &RigidBody::freezeRotationX_)
        .field("freezeRotationY", &RigidBody::freezeRotationY_)
        .field("freezeRotationZ", &RigidBody::freezeRotationZ_)
        .field("freezePositionX", &RigidBody::freezePositionX_)
        .field("freezePositionY", &RigidBody::freezePositionY_)
        .field("freezePositionZ", &RigidBody::freezePositionZ_);
  }

 private:
  friend struct detail::PhysicsWorld;
  void applyForce(const Vec3& f, ForceMode mode, const Vec3* worldPoint);

  float mass_ = 1;
  bool kinematic_ = false;
  bool gravity_ = true;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  // Kept as separate bools so scenes can name each axis.
  bool freezeRotationX_ = false, freezeRotationY_ = false, freezeRotationZ_ = false;
  bool freezePositionX_ = false, freezePositionY_ = false, freezePositionZ_ = false;
  // Velocities set while out of the simulation, applied when it is built.
  Vec3 pendingVelocity_{0.0f};
  Vec3 pendingAngular_{0.0f};

  detail::PhysicsWorld* physics_ = nullptr;
  detail::BodyState* state_ = nullptr;
};

}  // namespace engine
