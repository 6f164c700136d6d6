#include "game/game_services.h"

#include "engine/runtime/runtime.h"

namespace game {

void addGameServices(engine::Runtime&) {}

}  // namespace game
