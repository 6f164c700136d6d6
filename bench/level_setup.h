#pragma once
// The busiest level as the level benchmarks play it: the shipped "env" scene on the
// group with the most members, the first hero owned and selected, ads off, the
// objective dialogue dismissed and every hero kept alive so the fight goes on.
//
//   auto run = bench::makeLevelRuntime("level");  // the game's content and services
//   ...add a renderer here for a windowed run...
//   bench::startBusiestLevel(*run);               // loaded, one frame run, playing
#include <memory>
#include <string>

#include "engine/runtime/runtime.h"

namespace game {
class objectiveController;
class uiController;
}  // namespace game

namespace bench {

struct LevelRun {
  engine::Registry registry;  // before the runtime, which refers to it
  std::unique_ptr<engine::Runtime> rt;
  int level = 0;  // index of the group played (level - 1)
  game::uiController* ui = nullptr;
  game::objectiveController* objective = nullptr;
};

// A runtime on the game's content with the engine's, the kits' and the game's services,
// its saved progress in TempContent's data folder under `dataFolder`. Throws when the
// content cannot be used.
std::unique_ptr<LevelRun> makeLevelRuntime(const std::string& dataFolder);

// Loads the busiest level and starts it as a player would; throws when the scene is
// refused or lacks what the benchmarks need.
void startBusiestLevel(LevelRun& run);

}  // namespace bench
