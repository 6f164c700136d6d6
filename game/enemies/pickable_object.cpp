#include "game/enemies/pickable_object.h"

namespace game {

void pickableObject::explode() {}

}  // namespace game
