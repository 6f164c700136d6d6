#include "game/hero/hero_types.h"

#include "engine/scene/registry.h"
#include "game/hero/char_combat.h"
#include "game/hero/player_health.h"

namespace game {

void registerHeroTypes(engine::Registry& r) {
  r.add<charCombat>("charCombat");
  r.add<playerHealth>("playerHealth");
  r.add<enableProjection>("enableProjection");
}

}  // namespace game
