#include "game/enemies/enemy_types.h"

#include "engine/scene/registry.h"
#include "game/enemies/char_health.h"
#include "game/enemies/pickable_object.h"

namespace game {

void registerEnemyTypes(engine::Registry& r) {
  r.add<CharHealth>("CharHealth");
  r.add<pickableObject>("pickableObject");
}

}  // namespace game
