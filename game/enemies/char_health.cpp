#include "game/enemies/char_health.h"

namespace game {

void CharHealth::decreaseHealth(float) {}
void CharHealth::decreaseHealthForce(float) {}

}  // namespace game
