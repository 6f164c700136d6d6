// The busiest level's simulation with nothing drawn: the shipped level scene on the
// level with the largest group, the objective dialogue dismissed, ads off and the hero
// kept alive so the fight goes on. Every frame is timed on its own; the median and the
// 99th percentile are the figures. Two lines: `level` with every civilian and prop live
// (the level's distance culling lifted, the worst case the targets are for), and
// `level_culled` as the level ships:
//   bench=level group=8 enemies=8 civilians=22 props=43 frames=1800 sim_ms_median=0.812
//     sim_ms_p99=2.410 target_median_ms=1 target_p99_ms=3 ok=1
// The group's super soldier is held back until its threshold, so it is not counted.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/level_setup.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/standard/engine_types.h"
#include "game/enemies/char_health.h"
#include "game/flow/enemy_groups.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"
#include "game/game_services.h"
#include "game/game_types.h"
#include "game/hero/player_health.h"
#include "kits/kit_services.h"
#include "kits/kit_types.h"

namespace {

using engine::SceneObject;

constexpr double kStep = 1.0 / 60;
constexpr double kTargetMedianMs = 1;
constexpr double kTargetP99Ms = 3;
constexpr int kWarmFrames = 240;  // the city's colliders live, the group closing in on the hero
constexpr int kFrames = 1800;

int liveChildren(const SceneObject* parent) {
  int n = 0;
  if (parent)
    for (const SceneObject* c : parent->children()) n += c->activeInHierarchy();
  return n;
}

// `everyoneLive`: the level's distance culling of civilians and props is lifted, the
// worst case of a hero who has drawn the whole city around him; otherwise as shipped.
bench::Figures measureLevel(bool everyoneLive) {
  auto run = bench::makeLevelRuntime("level");
  engine::Runtime& rt = *run->rt;
  bench::startBusiestLevel(*run);
  const int level = run->level;
  auto* ui = run->ui;
  auto* objective = run->objective;
  if (everyoneLive)
    for (auto* cull : rt.world().findAll<game::cullChilds>(true)) cull->cullDistance = 1e6f;

  for (int i = 0; i < kWarmFrames; ++i) rt.frame(kStep);

  SceneObject* container = rt.world().find("enemyContainer", true);
  SceneObject* group = container && level < static_cast<int>(container->children().size())
                           ? container->children()[static_cast<std::size_t>(level)]
                           : nullptr;
  const int enemies = liveChildren(group);
  const int civilians = liveChildren(rt.world().find("Civilians", true));
  const int props = liveChildren(rt.world().find("Props", true));
  if (enemies == 0) throw std::runtime_error("the group of level " + std::to_string(level + 1) + " is not live");

  std::vector<double> ms;
  ms.reserve(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // The clock would end the level mid-run; the fight is what is measured.
    if (auto* rec = objective->current()) rec->timeRemaining = rec->maxTime;
    const auto t0 = std::chrono::steady_clock::now();
    rt.frame(kStep);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // A level that ended (won, lost, paused) would look fast.
  if (ui->lost || ui->win || ui->paused)
    throw std::runtime_error(std::string("the level stopped during the run: ") +
                             (ui->lost ? "lost" : ui->win ? "won" : "paused"));

  bench::Figures f;
  const double med = bench::percentile(ms, 0.5), p99 = bench::percentile(ms, 0.99);
  f.set("group", level + 1);
  f.set("enemies", enemies);
  f.set("civilians", civilians);
  f.set("props", props);
  f.set("frames", kFrames);
  f.set("sim_ms_median", med, 3);
  f.set("sim_ms_p99", p99, 3);
  f.set("target_median_ms", static_cast<int>(kTargetMedianMs));
  f.set("target_p99_ms", static_cast<int>(kTargetP99Ms));
  f.verdict(med < kTargetMedianMs && p99 < kTargetP99Ms);
  return f;
}

const bench::Registrar reg{{.name = "level", .measure = [] { return std::vector{measureLevel(true)}; }}};
const bench::Registrar regCulled{{.name = "level_culled", .measure = [] { return std::vector{measureLevel(false)}; }}};

}  // namespace
