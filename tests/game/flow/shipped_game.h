#pragma once
// The game as it ships, headless: every engine, kit and game type and service on the real
// content folder, with a throwaway data folder that outlives each start.
#include <filesystem>
#include <memory>

#include "engine/runtime/runtime.h"
#include "engine/standard/engine_types.h"
#include "game/game_services.h"
#include "game/game_types.h"
#include "kits/kit_services.h"
#include "kits/kit_types.h"
#include "tests/support/temp_dir.h"

namespace game_test {

struct ShippedGame {
  ShippedGame() {
    engine::registerEngineTypes(registry);
    kits::registerKitTypes(registry);
    game::registerGameTypes(registry);
  }
  // A fresh start of the game on this data folder (and the shipped content, or a copy).
  std::unique_ptr<engine::Runtime> start(const std::filesystem::path& contentDir = ROARSTRIKE_CONTENT_DIR) {
    engine::RuntimeOptions o;
    o.contentDir = contentDir;
    o.generatedDir = ROARSTRIKE_GENERATED_DIR;
    o.dataDir = data.path();
    o.userConfig = data.path() / "no-user-config.json";
    o.echoLog = false;
    auto rt = std::make_unique<engine::Runtime>(registry, o);
    engine::addStandardServices(*rt);
    kits::addKitServices(*rt);
    game::addGameServices(*rt);
    return rt;
  }

  testing_support::TempDir data;
  engine::Registry registry;
};

}  // namespace game_test
