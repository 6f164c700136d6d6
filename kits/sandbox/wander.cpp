#include "kits/sandbox/wander.h"

#include <algorithm>
#include <functional>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "engine/runtime/runtime.h"

namespace kits {

void Wander::onStart() {
  // Its own stream of the run's: by its seed, else by its name.
  rng_ = world().random().fork("wander/" + (seed != 0 ? std::to_string(seed) : object().name()));
  agent_ = getComponent<engine::NavAgent>();
  // Not everyone sets off at once.
  pause_ = randomPause() * 0.5f;
}

float Wander::randomPause() {
  const float lo = std::max(0.0f, std::min(minPause, maxPause)), hi = std::max(minPause, maxPause);
  return rng_.range(lo, hi);
}

void Wander::pickNext() {
  pause_ = 0;
  walking_ = 0;
  if (!agent_ || !world().runtime()) return;
  auto* nav = runtime().service<engine::NavigationService>();
  engine::Vec3 to;
  if (!nav || !nav->randomPointNear(transform().position(), radius, rng_, to)) {
    // Off the mesh (or no mesh yet): try again in a moment.
    pause_ = 1.0f;
    warnOnce("no navigation mesh near it to wander on");
    return;
  }
  agent_->setDestination(to);
  ++picked_;
}

void Wander::onUpdate() {
  if (!agent_) return;
  const float dt = world().time().deltaTime();
  if (pause_ > 0) {
    pause_ -= dt;
    // If no point is found, pickNext() sets a pause of 1 s, so the search repeats about once a
    // second and not every frame.
    if (pause_ <= 0) pickNext();
    return;
  }
  if (!agent_->hasDestination()) {
    pickNext();
    return;
  }
  walking_ += dt;
  // A fresh destination reads as near until its path is planned.
  const bool settled = walking_ > 0.25f && !agent_->pathPending();
  if (settled && agent_->remainingDistance() <= arriveDistance) {
    agent_->resetPath();
    // The tiny minimum lets pausing() report the arrival even when both pause limits are 0.
    pause_ = std::max(randomPause(), 1e-3f);
  } else if (giveUpAfter > 0 && walking_ > giveUpAfter) {
    // Giving up goes straight to a new point without a pause; a giveUpAfter of 0 turns this off.
    pickNext();
  }
}

}  // namespace kits
