/*
 * Ties each component type of the enemies folder to its name in the registry; a name changed here
 * no longer matches scenes that use the old one.
 */
#include "game/enemies/enemy_types.h"

#include "engine/scene/registry.h"
#include "game/enemies/char_health.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/pickable_object.h"
#include "game/enemies/robot_ai.h"
#include "game/enemies/wandering_ai.h"

namespace game {

void registerEnemyTypes(engine::Registry& r) {
  r.add<CharHealth>("CharHealth");
  r.add<pickableObject>("pickableObject");
  r.add<enemyAI>("enemyAI");
  r.add<waypointCircuit>("waypointCircuit");
  r.add<robotAI>("robotAI");
  r.add<robotWeapon>("robotWeapon");
  r.add<WanderingAI>("WanderingAI");
}

}  // namespace game
