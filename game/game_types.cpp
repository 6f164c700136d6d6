#include "game/game_types.h"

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
}

}  // namespace game
