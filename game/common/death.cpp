/*
 * Narrows the world's death events to one object and has parts destroyed through the world they
 * belong to.
 */
#include "game/common/death.h"

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace game {

engine::Subscription onDeathOf(engine::SceneObject& o, std::function<void(const Death&)> heard) {
  engine::World* world = o.world();
  if (!world) return {};
  // Matches by address; `o` itself is not read.
  return world->events<Death>().subscribe([&o, heard = std::move(heard)](const Death& d) {
    if (&d.object == &o) heard(d);
  });
}

void removePart(engine::Component* part) {
  if (part) part->world().destroy(*part);
}

}  // namespace game
