#pragma once
// A soldier: walks toward the hero (the standard character controller's AI component does
// the walking), stops and turns when the hero enters its detection trigger, opens fire
// after a decision delay and shoots in bursts. A super soldier adds a charged area attack
// during which it cannot be hurt.
//
// Three timed sequences, "newReact", "shoot" and "superAttack", get a new instance every
// frame; the instances run side by side and the stop-by-name in their last steps ends the
// rest. The per-frame damage (a hit in every frame until a burst ends) comes from that.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/types.h"

namespace engine {
class Animator;
class AudioSource;
class NavAgent;
class ParticleSystem;
}  // namespace engine

namespace game {

class CharHealth;

// A route of points: its `points`, or when that list is empty the positions of its
// children in order.
class waypointCircuit : public engine::Component {
 public:
  std::vector<engine::Vec3> points;

  static void describe(engine::TypeBuilder<waypointCircuit>& t) { t.field("points", &waypointCircuit::points); }

  std::vector<engine::Vec3> route() const;
};

class enemyAI : public engine::Component {
 public:
  enum class enemyTypes { humanoid, robot, superSoldier, boss };
  friend constexpr std::array<const char*, 4> enumNames(enemyTypes) {
    return {"humanoid", "robot", "superSoldier", "boss"};
  }

  struct waypointTracker {
    std::vector<engine::Vec3> waypoints;
    engine::Ref<waypointCircuit> waypointContainer;
    engine::Ref<engine::NavAgent> agent;
    std::int32_t waypointIndex = 0;
    float threshold = 5;
    float delay = 2;
    static void describe(engine::TypeBuilder<waypointTracker>& t);
  };

  struct enemy {
    engine::Ref<engine::SceneObject> playerTarget;
    engine::Ref<engine::ParticleSystem> muzzle;
    engine::Ref<engine::SceneObject> bulletPosition;
    engine::Ref<engine::Animator> anim;
    float fireDelay = 2;
    float decisionDelay = 5;
    float damage = 10;
    engine::AssetRef shot;
    engine::Ref<engine::AudioSource> aSource;
    static void describe(engine::TypeBuilder<enemy>& t);
  };

  struct superSoldier {
    engine::Ref<engine::SceneObject> effect;
    float attackDistance = 1;
    float delayTimer = 10;
    float maxDelay = 10;
    float defaultAttackTimer = 20;
    float maxDefAttackTimer = 20;
    bool attackByDefault = true;
    float radius = 10;
    float force = 50;
    std::string StateName = "attack_1_idle";
    std::string animTrigger = "attack1";
    std::int32_t layerIndex = 2;
    std::vector<engine::Tag> tags;
    bool initiateAttack = false;
    static void describe(engine::TypeBuilder<superSoldier>& t);
  };

  enemyTypes enemyType = enemyTypes::humanoid;
  waypointTracker waypointParameters;
  enemy enemyParameter;
  superSoldier superSoldierParameters;
  bool inRange = false;
  engine::Ref<CharHealth> enemyHealth;
  engine::Vec3 aimOffset{0, 0, 0};
  bool shooting = false;
  float curDistance = 0;
  engine::LayerMask aimLayer;  // none: every shot misses

  static void describe(engine::TypeBuilder<enemyAI>& t);

  void newReact();
  void shoot();
  void superAttack();
  // Patrol bookkeeping; nothing starts it, so soldiers do not patrol.
  void assignWaypoint();
  void ExplosionDamage(const engine::Vec3& center, float radius, float push);
  const std::string& findTag(std::string_view objectTag) const;

  void onCreate() override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
  // Deactivation ends a running burst with the sequences.
  void onDisable() override { bursting_ = false; }

 private:
  engine::Sequence newReactSeq();
  engine::Sequence shootSeq();
  engine::Sequence superAttackSeq();
  engine::Sequence assignWaypointSeq();
  void turnTowardTarget();
  void setOwnKinematic(bool on);
  bool layerAt(std::string_view state, float time) const;
  std::uint32_t aimMask() const { return aimLayer.bits; }

  // At the soldier's death: its gun drops, and it stops thinking, moving, animating and
  // showing on the minimap.
  void tearDown();

  bool bursting_ = false;  // a shot has hit and its burst is running
  engine::Subscription death_;
};

}  // namespace game
