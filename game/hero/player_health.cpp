#include "game/hero/player_health.h"

namespace game {

void playerHealth::decreaseHealth(float) {}

}  // namespace game
