#pragma once
// A robot: waits 3 s to learn the hero from the roster, then chases him on the
// navigation mesh; within `attackDist` it stands, turns its upper body toward him and its
// two guns (robotWeapon, on child objects) fire in bursts.
#include <vector>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/types.h"

namespace engine {
class Animator;
class NavAgent;
class ParticleSystem;
}  // namespace engine

namespace game {

class heroManager;

class robotAI : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> upperBody;  // empty: the descendant named "UpperBody"
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::NavAgent> navigationAgent;
  engine::Ref<heroManager> heroMan;  // empty: the scene's, found by type
  engine::Ref<engine::SceneObject> playerTarget;
  float attackDist = 10;
  bool closeEnough = false;
  bool initialized = false;

  static void describe(engine::TypeBuilder<robotAI>& t);

  void assignPlayer();

  void onCreate() override;
  void onUpdate() override;

 private:
  // At the robot's death: its guns shut down (or go at once, after a forced blow), it
  // stops thinking and leaves the minimap, and its rig falls back as one piece.
  void tearDown(bool force);

  engine::Subscription death_;
};

class robotWeapon : public engine::Component {
 public:
  // How far from the hero a shot's impact still hurts him: about his own width and half
  // his height, so a ray at his feet or on the wall he leans on counts, while a car or a
  // wall between him and the robot (1.8 m or more through) shields him.
  static constexpr float kSplashRadius = 1.0f;

  engine::Ref<robotAI> roboAI;
  engine::Vec3 clampRotations{0, 0, 0};
  engine::Vec3 rotOffset{0, 0, 0};
  engine::Ref<engine::SceneObject> bulletPosition;
  engine::LayerMask aimLayer;  // none: every ray misses
  engine::Ref<engine::ParticleSystem> muzzle;
  float damage = 0;
  float fireDelay = 0;
  float delay = 5;
  float maxDelay = 5;

  static void describe(engine::TypeBuilder<robotWeapon>& t);

  void shoot();
  // Shuts the gun down at the robot's death; the removals take effect at the end of the frame.
  void destroySelf();

  void onCreate() override;
  void onUpdate() override;

 private:
  engine::Sequence shootSeq();
  void aim();
  std::uint32_t aimMask() const { return aimLayer.bits; }
};

}  // namespace game
