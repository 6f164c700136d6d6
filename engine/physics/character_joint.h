#pragma once
// A ball-and-socket joint with cone and twist limits, as ragdoll limbs use: it ties
// the body on its own object to `connectedBody` (or to the world when none). The
// twist axis is `axis`, the swing plane is spanned by `swingAxis` and axis × swingAxis,
// both in the object's local axes; the pivot is `anchor`. Limits hold around the
// relative pose the two bodies had when the joint was first connected.
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"

namespace engine {

class RigidBody;

namespace detail {
struct JointState;
struct PhysicsWorld;
}  // namespace detail

class CharacterJoint : public Component {
 public:
  CharacterJoint() = default;
  ~CharacterJoint() override;

  RigidBody* connectedBody() const { return connectedBody_.get(); }
  // Sets the other body and records the rest pose from the current transforms.
  void connect(RigidBody* body);
  const Vec3& anchor() const { return anchor_; }
  void setAnchor(const Vec3& a);
  void setAxes(const Vec3& twistAxis, const Vec3& swingAxis);

  // Degrees: swing1 toward swingAxis, swing2 toward axis × swingAxis, twist about axis (±).
  float swing1Limit() const { return swing1_; }
  float swing2Limit() const { return swing2_; }
  float twistLimit() const { return twist_; }
  void setLimits(float swing1, float swing2, float twist);

  // Projection: after each step, a limb that drifted more than `projectionDistance`
  // from its socket is moved back onto it.
  bool enableProjection() const { return projection_; }
  void setEnableProjection(bool on) { projection_ = on; }
  float projectionDistance() const { return projectionDistance_; }
  void setProjectionDistance(float d) { projectionDistance_ = d; }
  // Collision between the two connected bodies.
  bool enableCollision() const { return collision_; }
  void setEnableCollision(bool on);
  // Preprocessing: solve this joint stiffly (more solver iterations, hard limits);
  // off gives softer limits that cope better with poses that cannot be met.
  bool enablePreprocessing() const { return preprocessing_; }
  void setEnablePreprocessing(bool on);

  // In the simulation now (needs a live body on this object, a live connected body
  // when one is set, and one of the two dynamic).
  bool inWorld() const;

  void onEnable() override;
  void onDisable() override;
  // Fields written from outside take effect as the setters' would: a new body, anchor or
  // axes rest at the current pose.
  void onFieldsChanged() override;

  static void describe(TypeBuilder<CharacterJoint>& t) {
    t.needs<RigidBody>()
        .field("connectedBody", &CharacterJoint::connectedBody_)
        .field("anchor", &CharacterJoint::anchor_, {.min = -1000, .max = 1000, .unit = "m"})
        .field("axis", &CharacterJoint::axis_)
        .field("swingAxis", &CharacterJoint::swingAxis_)
        .field("swing1Limit", &CharacterJoint::swing1_, {.min = 0, .max = 180, .unit = "°"})
        .field("swing2Limit", &CharacterJoint::swing2_, {.min = 0, .max = 180, .unit = "°"})
        .field("twistLimit", &CharacterJoint::twist_, {.min = 0, .max = 180, .unit = "°"})
        .field("enableProjection", &CharacterJoint::projection_)
        .field("projectionDistance", &CharacterJoint::projectionDistance_, {.min = 0, .max = 10, .unit = "m"})
        .field("enableCollision", &CharacterJoint::collision_)
        .field("enablePreprocessing", &CharacterJoint::preprocessing_);
  }

 private:
  friend struct detail::PhysicsWorld;
  void changed();
  void captureRestPose();

  Ref<RigidBody> connectedBody_;
  Vec3 anchor_{0.0f};
  Vec3 axis_{1, 0, 0};
  Vec3 swingAxis_{0, 1, 0};
  float swing1_ = 40, swing2_ = 40, twist_ = 20;
  bool projection_ = false;
  float projectionDistance_ = 0.1f;
  bool collision_ = false;
  bool preprocessing_ = true;

  // Joint frames in each body's space, from the rest pose, and the fields they came from.
  bool captured_ = false;
  RigidBody* capturedBody_ = nullptr;
  Vec3 capturedAnchor_{0.0f}, capturedAxis_{0.0f}, capturedSwingAxis_{0.0f};
  Vec3 framePosA_{0.0f}, framePosB_{0.0f};
  Quat frameRotA_{1, 0, 0, 0}, frameRotB_{1, 0, 0, 0};

  detail::PhysicsWorld* physics_ = nullptr;
  detail::JointState* state_ = nullptr;
};

}  // namespace engine
