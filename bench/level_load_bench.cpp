// The level loaded from the main menu as the player starts it: the menu's level button
// starts a background load behind the loading screen, the player continues the moment
// the screen offers it, and the level switches in. Timed from the button to the end of
// the first frame of the level with every start run and the navigation mesh in; the
// longest single frame on the way is the stall a player sees. The navigation cache is
// warmed by one start of the level first, as every start after a player's first finds it:
//   bench=level_load runs=7 ms=32.0 longest_frame_ms=13.3 prepare_ms=11.0 switch_ms=13.3
//     first_frame_ms=6.2 nav_cache=hit cold_ms=275.0 cold_longest_frame_ms=15.5
//     target_ms=300 ok=1
// prepare_ms: the worker's part (parse, checks, objects built); switch_ms: the frame the
// level switches in (the menu out, the level's objects live: the city, its colliders,
// every component created); first_frame_ms: the frame that runs the level's starts.
// nav_cache: whether every timed start took its mesh from the cache (a miss fails: the
// figure would then be of a bake). cold_*: the warming start itself, the mesh baked on
// its own thread while the level already runs.
#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/level_setup.h"
#include "engine/navigation/navigation_service.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/menus/ui_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStep = 1.0 / 60;
constexpr double kTargetMs = 300;
constexpr int kRuns = 7;
constexpr int kMaxFrames = 20000;  // a load that never ends is a fault, not a figure

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Run {
  double ms = 0, longestFrame = 0, prepare = 0, switchFrame = 0, firstFrame = 0;
  bool cacheHit = false, baked = false;
};

void menu(engine::Runtime& rt) {
  if (!rt.scenes().loadNow("mainMenu")) throw std::runtime_error("the main menu scene was refused");
  for (int i = 0; i < 3; ++i) rt.frame(kStep);  // its starts run, the music is on
}

Run loadFromMenu(engine::Runtime& rt) {
  auto& nav = *rt.service<engine::NavigationService>();
  auto* ui = rt.world().findFirst<game::uiManager>(true);
  if (!ui) throw std::runtime_error("the main menu has no uiManager");
  const int cacheLoads = nav.cacheLoads(), builds = nav.recastBuilds();

  Run r;
  const auto t0 = Clock::now();
  ui->startGame(0);  // the first level's button
  if (!ui->async) throw std::runtime_error("the level button started no load");
  std::shared_ptr<engine::AsyncLoad> async = ui->async;
  bool continued = false, switched = false;
  for (int frame = 0;; ++frame) {
    if (frame == kMaxFrames) throw std::runtime_error("the level did not come in within " + std::to_string(kMaxFrames) + " frames");
    const auto f0 = Clock::now();
    rt.frame(kStep);
    const double ms = msSince(f0);
    r.longestFrame = std::max(r.longestFrame, ms);
    if (async->failed()) throw std::runtime_error("the level's background load failed");
    if (!switched && rt.scenes().currentName() == "env") {
      switched = true;
      r.switchFrame = ms;
      continue;
    }
    if (switched) {
      if (r.firstFrame == 0) r.firstFrame = ms;
      if (nav.hasMesh() && !nav.bakePending()) break;
      continue;
    }
    // The continue button shows at 0.9; the player presses it at once.
    if (!continued && async->progress() >= 0.9f) {
      r.prepare = msSince(t0);
      ui->continueLoadingScreen();
      continued = true;
    }
  }
  r.ms = msSince(t0);
  r.cacheHit = nav.cacheLoads() == cacheLoads + 1 && nav.recastBuilds() == builds;
  r.baked = nav.recastBuilds() == builds + 1;
  return r;
}

bench::Figures measureLoad() {
  const auto run = bench::makeLevelRuntime("level_load");
  engine::Runtime& rt = *run->rt;
  rt.prefs().setInt("selectedHero", 0);

  // The first start of the level fills the navigation cache.
  menu(rt);
  const Run cold = loadFromMenu(rt);
  if (!cold.baked) throw std::runtime_error("the first start of the level did not bake its navigation mesh");

  std::vector<double> ms, longest, prepare, switchFrame, firstFrame;
  bool allHit = true;
  for (int i = 0; i < kRuns; ++i) {
    menu(rt);
    const Run r = loadFromMenu(rt);
    ms.push_back(r.ms);
    longest.push_back(r.longestFrame);
    prepare.push_back(r.prepare);
    switchFrame.push_back(r.switchFrame);
    firstFrame.push_back(r.firstFrame);
    allHit = allHit && r.cacheHit;
  }

  bench::Figures f;
  const double med = bench::median(ms);
  f.set("runs", kRuns);
  f.set("ms", med, 1);
  f.set("longest_frame_ms", bench::median(longest), 1);
  f.set("prepare_ms", bench::median(prepare), 1);
  f.set("switch_ms", bench::median(switchFrame), 1);
  f.set("first_frame_ms", bench::median(firstFrame), 1);
  f.setText("nav_cache", allHit ? "hit" : "miss");
  f.set("cold_ms", cold.ms, 1);
  f.set("cold_longest_frame_ms", cold.longestFrame, 1);
  f.set("target_ms", static_cast<int>(kTargetMs));
  f.verdict(allHit && med < kTargetMs);
  return f;
}

const bench::Registrar reg{{.name = "level_load", .measure = [] { return std::vector{measureLoad()}; }}};

}  // namespace
