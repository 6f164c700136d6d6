#pragma once
// Drives a hero's movement through pluggable behaviours (ground, flight, and game ones
// such as aiming), all on the hero's root object next to the rigid body.
//
// One behaviour is active at a time (the default one unless another was activated).
// Behaviours may also override: while the override set is not empty, its members get
// the fixed-step and late-frame hooks instead of the active behaviour, which is told
// once that it is overridden and once when the override ends. A temporary lock, held
// by one behaviour's code (0: free), keeps others from activating meanwhile.
//
// The manager turns the body's rotation off (behaviours turn the hero themselves), and
// checks the ground under the capsule's footprint every fixed step. Ground up to
// `stepHeight` below still counts while the hero was grounded, and behaviours walk up
// steps that high with stepUp(), so kerbs show neither a fall nor a jump.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/physics/ground_check.h"

namespace engine {
class Animator;
class RigidBody;
}  // namespace engine

namespace kits {

class LocomotionBehaviour;

class LocomotionManager : public engine::Component {
 public:
  // --- Scene fields ---
  engine::Ref<engine::SceneObject> playerCamera;  // empty: the object tagged "MainCamera"
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  std::string sprintButton = "Sprint";
  // The hero's own layer is never ground, whatever this says.
  engine::LayerMask groundLayers = engine::LayerMask::everything();
  float groundCheckDistance = 0.15f;  // below the capsule's bottom that still counts as ground
  float stepHeight = 0.3f;            // highest step walked up, metres

  static void describe(engine::TypeBuilder<LocomotionManager>& t);

  // --- Behaviours ---
  // Adds `b` to the behaviours asked about sprinting (behaviours do this on creation).
  void registerBehaviour(LocomotionBehaviour& b);
  // Removes `b` everywhere: the behaviour list, the override set, the lock.
  void unregisterBehaviour(LocomotionBehaviour& b);
  // The behaviour that runs when no other is active; it becomes active if none is.
  void setDefaultBehaviour(std::int32_t code);
  std::int32_t defaultBehaviour() const { return defaultCode_; }
  // Makes the behaviour with `code` active; refused (false) while another code holds the lock.
  bool activate(std::int32_t code);
  // Back to the default behaviour, if `code` is the active one and holds no foreign lock.
  bool revertToDefault(std::int32_t code);
  std::int32_t activeBehaviour() const { return activeCode_; }
  bool isActive(std::int32_t code) const { return activeCode_ == code; }
  // The registered behaviour with `code`, or null.
  LocomotionBehaviour* behaviour(std::int32_t code) const;

  // --- Overrides ---
  // Puts `b` into the override set; false when it is in already (nothing changes).
  bool overrideWith(LocomotionBehaviour& b);
  // Takes `b` out of the override set; false when it was not in it.
  bool revokeOverride(LocomotionBehaviour& b);
  // Whether `b` is in the override set.
  bool isOverriding(const LocomotionBehaviour& b) const;
  // Whether any behaviour overrides now.
  bool isOverridden() const { return !overriding_.empty(); }

  // --- Temporary lock ---
  // Takes the lock for `code`; true if it now holds it (also when it held it already).
  bool lockTemporarily(std::int32_t code);
  // Frees the lock if `code` holds it; true when it did.
  bool unlockTemporarily(std::int32_t code);
  bool isLocked() const { return lockedBy_ != 0; }
  // The code holding the lock, 0 for none.
  std::int32_t lockedBy() const { return lockedBy_; }

  // --- Shared state for behaviours ---
  // The hero's animator, on this object or below it; null when there is none.
  engine::Animator* animator() const;
  // The hero's rigid body on this object; null when there is none.
  engine::RigidBody* body() const;
  // The player camera's transform; null when there is no camera.
  engine::Transform* cameraTransform() const;
  // Camera forward and right with y removed, normalised (the hero's forward and right
  // when there is no camera).
  engine::Vec3 cameraForwardFlat() const;
  engine::Vec3 cameraRightFlat() const;
  // The hero's last movement direction, as behaviours last stored it.
  const engine::Vec3& lastDirection() const { return lastDirection_; }
  void setLastDirection(const engine::Vec3& d) { lastDirection_ = d; }
  // Movement input this frame: x from the horizontal axis, y from the vertical one.
  engine::Vec2 moveInput() const;
  // Every registered behaviour allows sprinting.
  bool canSprint() const;
  // Sprint held, allowed, and some movement input.
  bool isSprinting() const;
  // Ground within `groundCheckDistance` under the capsule at the last fixed step.
  bool isGrounded() const { return grounded_; }
  // Walking along `direction` at `speed` m/s: lifts the hero a little toward the top of a
  // step ahead (up to stepHeight). True while it climbs; callers keep it from falling back.
  bool stepUp(const engine::Vec3& direction, float speed, float dt);
  // Turns the hero about +Y toward `direction` (y ignored); `rate` per second, eased.
  void turnToward(const engine::Vec3& direction, float rate, float dt);

  void onStart() override;
  void onFixedStep() override;
  void onLateUpdate() override;

 private:
  template <class Fn>
  void runHooks(Fn&& fn);
  void checkGround();
  engine::GroundQuery groundQuery(float reachBelow) const;
  void prune();

  std::vector<engine::Ref<LocomotionBehaviour>> behaviours_;
  std::vector<engine::Ref<LocomotionBehaviour>> overriding_;
  std::int32_t activeCode_ = 0, defaultCode_ = 0, lockedBy_ = 0;
  engine::Vec3 lastDirection_{0.0f, 0.0f, 1.0f};
  bool grounded_ = false;
  mutable engine::Ref<engine::SceneObject> cameraFound_;
  mutable std::uint64_t cameraSearchFrame_ = ~0ull;
};

}  // namespace kits
