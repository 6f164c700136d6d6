#pragma once
// Walks its object's NavAgent to random reachable points near where it stands, pausing
// a while at each. With updatePosition off on the agent (a character controller moving
// the body) it only sets destinations; whoever follows the agent does the walking.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/navigation/nav_agent.h"

namespace engine {
class NavAgent;
}

namespace kits {

class Wander : public engine::Component {
 public:
  float radius = 20.0f;          // how far away the next point may be, metres
  float minPause = 0.5f;         // seconds standing at each point
  float maxPause = 3.0f;
  float arriveDistance = 1.0f;   // this close (along the path) counts as there
  float giveUpAfter = 30.0f;     // seconds; a point not reached by then is replaced
  std::int32_t seed = 0;         // its stream of the run's; 0: by the object's name

  static void describe(engine::TypeBuilder<Wander>& t) {
    t.needs<engine::NavAgent>()
        .field("radius", &Wander::radius, {.min = 0, .max = 10000, .unit = "m"})
        .field("minPause", &Wander::minPause, {.min = 0, .max = 3600, .unit = "s"})
        .field("maxPause", &Wander::maxPause, {.min = 0, .max = 3600, .unit = "s"})
        .field("arriveDistance", &Wander::arriveDistance, {.min = 0, .max = 1000, .unit = "m"})
        .field("giveUpAfter", &Wander::giveUpAfter, {.min = 0, .max = 3600, .unit = "s"})
        .field("seed", &Wander::seed)
        .method("pickNext", &Wander::pickNext);
  }

  // Heads for a new random point now.
  void pickNext();
  int pointsPicked() const { return picked_; }
  bool pausing() const { return pause_ > 0; }

  void onStart() override;
  void onUpdate() override;

 private:
  float randomPause();

  engine::Ref<engine::NavAgent> agent_;
  engine::Random rng_;
  float pause_ = 0;
  float walking_ = 0;  // seconds since the point was picked
  int picked_ = 0;
};

}  // namespace kits
