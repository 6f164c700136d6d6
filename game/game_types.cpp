#include "game/game_types.h"

#include "engine/scene/registry.h"

namespace game {

void registerGameTypes(engine::Registry&) {}

}  // namespace game
