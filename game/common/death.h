#pragma once
// A death, raised once on the world's events by the health that died: the dead one's own
// controllers tear down their parts, the objective adds the score, the in-level screens
// open the lose screen. The health knows none of them; a new kind of NPC brings its own
// controller, which hears of its own death here.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/event.h"
#include "game/common/damageable.h"

namespace engine {
class Component;
class SceneObject;
class World;
}  // namespace engine

namespace game {

struct Death {
  engine::SceneObject& object;  // whose health died
  Damageable::Side side;
  std::int32_t score;          // what the death adds to the level's score
  bool force;                  // a forced blow: a robot's guns go at once instead of shutting down
  const std::string& message;  // the lose screen's reason, when this death loses the level
};

// Subscribes `heard` to the deaths of `o` alone: what a controller on the dying object uses.
[[nodiscard]] engine::Subscription onDeathOf(engine::SceneObject& o, std::function<void(const Death&)> heard);

// A controller's teardown removes its object's parts, each at the end of the frame; one
// the object lacks is skipped.
void removePart(engine::Component* part);

}  // namespace game
