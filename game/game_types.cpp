/*
 * Fills the registry with the game's component types, group by group, then adds AutoPlayer, which
 * is registered on its own.
 */
#include "game/game_types.h"

#include "engine/scene/registry.h"
#include "game/autoplay/auto_player.h"
#include "game/enemies/enemy_types.h"
#include "game/flow/flow_types.h"
#include "game/hero/hero_types.h"
#include "game/menus/menu_types.h"

namespace game {

void registerGameTypes(engine::Registry& registry) {
  registerFlowTypes(registry);
  registerMenuTypes(registry);
  registerHeroTypes(registry);
  registerEnemyTypes(registry);
  registry.add<AutoPlayer>("AutoPlayer");
}

}  // namespace game
