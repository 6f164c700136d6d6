#pragma once
// A civilian: walks to a random reachable point near itself, picks a new one every
// `wanderTimer` seconds while calm, and hurries while the hero is inside its trigger,
// keeping the faster pace for `fleeDuration` seconds after he has gone. It keeps its
// destination while threatened: it hurries, it does not run away.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"

namespace engine {
class NavAgent;
class NavigationService;
}  // namespace engine

namespace game {

class WanderingAI : public engine::Component {
 public:
  float wanderRadius = 10;
  float wanderTimer = 5;
  bool threat = false;
  float fleeDuration = 10;
  float walkingSpeed = 0.5f;
  float fleeingSpeed = 1;

  static void describe(engine::TypeBuilder<WanderingAI>& t);

  // A random mesh point near `origin` (up to twice `dist` away). `layermask` is a mask of
  // navigation areas, -1 for all. Without a mesh point near the random point, `fallback`
  // is returned unchanged. Draws from `random` (the civilians draw from the run's stream).
  static engine::Vec3 RandomNavSphere(engine::NavigationService& nav, engine::Random& random, const engine::Vec3& origin,
                                      float dist, std::int32_t layermask, const engine::Vec3& fallback, bool* found = nullptr);

  void fleeBehavior();

  void onCreate() override;
  void onEnable() override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

 private:
  engine::Sequence fleeSeq();
  // At the civilian's death: it stops walking, thinking and animating.
  void tearDown();

  engine::Ref<engine::NavAgent> agent_;
  float timer_ = 0;
  engine::Subscription death_;
};

}  // namespace game
