#include "tests/game/support/game_runtime.h"

#include "game/game_services.h"
#include "game/game_types.h"
#include "kits/kit_services.h"
#include "kits/kit_types.h"

namespace game_test {

GameRuntime::GameRuntime(const std::string& project) : TempRuntime(project) {
  kits::registerKitTypes(registry);
  game::registerGameTypes(registry);
}

void GameRuntime::start() {
  TempRuntime::start();
  if (beforeKitServices) beforeKitServices(*rt);
  kits::addKitServices(*rt);
  game::addGameServices(*rt);
}

}  // namespace game_test
