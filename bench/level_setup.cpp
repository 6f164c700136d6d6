/*
 * Prepares a level run in two steps. makeLevelRuntime builds a runtime on the heap-held LevelRun,
 * and startBusiestLevel then loads "env" twice: once to count the groups' members, once to play
 * the group chosen. What the second load needs passes through the prefs; what the caller needs is
 * left in the LevelRun. Failures are thrown as runtime_error.
 */
#include "bench/level_setup.h"

#include <stdexcept>

#include "bench/bench.h"
#include "engine/core/scene_object.h"
#include "engine/standard/engine_types.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"
#include "game/game_services.h"
#include "game/game_types.h"
#include "game/hero/player_health.h"
#include "kits/kit_services.h"
#include "kits/kit_types.h"

namespace bench {

namespace {

using engine::SceneObject;

// The group with the most members: the level that puts the most fighters out.
int busiestGroup(SceneObject& container) {
  int best = 0;
  std::size_t most = 0;
  const auto& groups = container.children();
  // Only a strictly larger group replaces the best, so a tie keeps the earlier one: sizes 3, 8, 8
  // give index 1. If no group has members, the result is 0.
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i]->children().size() > most) {
      most = groups[i]->children().size();
      best = static_cast<int>(i);
    }
  return best;
}

}  // namespace

std::unique_ptr<LevelRun> makeLevelRuntime(const std::string& dataFolder) {
  // Allocated before the runtime exists because the runtime refers to the registry inside:
  // returning the pointer leaves that registry at the same address.
  auto run = std::make_unique<LevelRun>();
  engine::registerEngineTypes(run->registry);
  kits::registerKitTypes(run->registry);
  game::registerGameTypes(run->registry);
  const TempContent& tc = TempContent::get();
  engine::RuntimeOptions o;
  o.contentDir = ROARSTRIKE_CONTENT_DIR;
  o.generatedDir = ROARSTRIKE_GENERATED_DIR;
  o.dataDir = tc.data() / dataFolder;
  o.userConfig = tc.data() / "no-user-config.json";
  o.echoLog = false;
  run->rt = std::make_unique<engine::Runtime>(run->registry, o);
  engine::Runtime& rt = *run->rt;
  // Checked before any service is added, so unusable content ends here with the folder named.
  if (!rt.ok()) throw std::runtime_error("the content in " + o.contentDir.string() + " cannot be used");
  engine::addStandardServices(rt);
  kits::addKitServices(rt);
  game::addGameServices(rt);
  rt.settings().set("ads.enabled", "false");  // a placement would hold the level for seconds
  return run;
}

void startBusiestLevel(LevelRun& run) {
  engine::Runtime& rt = *run.rt;
  // Find the busiest group first, then play it as a player who owns the first hero would.
  if (!rt.scenes().loadNow("env")) throw std::runtime_error("the level scene was refused");
  SceneObject* container = rt.world().find("enemyContainer", true);
  if (!container || container->children().empty()) throw std::runtime_error("the level scene has no enemy groups");
  // Only this zero-based index is carried past the second load; container belongs to the scene
  // loaded first.
  run.level = busiestGroup(*container);
  auto& prefs = rt.prefs();
  // Written between the two loads, so the second starts with them in place.
  prefs.setInt("level", run.level);
  prefs.setInt("selectedHero", 0);
  prefs.setString("Grimhold", "purchased");
  if (!rt.scenes().loadNow("env"))
    throw std::runtime_error("the level scene was refused on level " + std::to_string(run.level));
  rt.frame(1.0 / 60);  // every start has run: the dialogue is up, the hero placed

  // Looked up after the second load, so these non-owning pointers refer to the scene being played.
  run.ui = rt.world().findFirst<game::uiController>(true);
  run.objective = rt.world().findFirst<game::objectiveController>(true);
  if (!run.ui || !run.objective) throw std::runtime_error("the level scene has no interface or objective controller");
  if (run.ui->paused) run.ui->showObjectiveDialogue();  // the player's "go"
  const auto heroes = rt.world().findAll<game::playerHealth>(true);
  if (heroes.empty()) throw std::runtime_error("no hero was placed in the level");
  for (auto* h : heroes) h->invincible = true;
}

}  // namespace bench
