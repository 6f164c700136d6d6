/*
 * Binds the hero's component classes to the strings by which scenes refer to them; a class can be
 * renamed freely, but changing a string cuts off the scenes that still use the old one.
 */
#include "game/hero/hero_types.h"

#include "engine/scene/registry.h"
#include "game/hero/aim_behaviour_basic.h"
#include "game/hero/char_combat.h"
#include "game/hero/effect_impacts.h"
#include "game/hero/lion_controller.h"
#include "game/hero/player_health.h"

namespace game {

void registerHeroTypes(engine::Registry& r) {
  r.add<charCombat>("charCombat");
  r.add<playerHealth>("playerHealth");
  r.add<enableProjection>("enableProjection");
  r.add<lionController>("lionController");
  r.add<AimBehaviourBasic>("AimBehaviourBasic");
  r.add<applyForce>("applyForce");
  r.add<RaycastCollision>("RaycastCollision");
  r.add<footstep>("footstep");
  r.add<footstepSensors>("footstepSensors");
}

}  // namespace game
