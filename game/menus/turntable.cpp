/*
 * Turns the object by speed times the frame's delta time, so the rate does not depend on the frame
 * rate.
 */
#include "game/menus/turntable.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

void turntable::onUpdate() {
  const float step = glm::radians(speed * world().time().deltaTime());
  auto& t = transform();
  // Multiplying on the left turns about the parent's vertical axis, so a tilted object keeps its
  // tilt.
  t.setLocalRotation(glm::angleAxis(step, engine::Vec3{0, 1, 0}) * t.localRotation());
}

}  // namespace game
