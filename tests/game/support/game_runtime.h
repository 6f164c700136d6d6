#pragma once
// A headless runtime with every engine, kit and game type and service, on a throwaway
// content folder: the game's component tests build their few objects in it.
#include <functional>
#include <string>

#include "tests/support/temp_runtime.h"

namespace game_test {

struct GameRuntime : testing_support::TempRuntime {
  explicit GameRuntime(const std::string& project = R"({"scenes": ["a", "b"], "tags": ["Player", "Enemy"]})");
  // Hides TempRuntime::start: also adds the kits' and the game's services, after
  // `beforeKitServices` (a test's stand-ins, found first by type).
  void start();
  std::function<void(engine::Runtime&)> beforeKitServices;
};

}  // namespace game_test
