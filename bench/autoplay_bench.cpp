// The bot plays every level headless, one line per level:
//   bench=autoplay level=3 won=1 seconds=9.5 hero_health=74.38 kills=5 deaths=0 wall_s=2.1 ok=1
// `seconds` is the level's clock used, `wall_s` the real time the run took. A level the
// bot does not win is ok=0, so the program fails unless all of them are won.
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "engine/runtime/runtime.h"
#include "engine/standard/engine_types.h"
#include "game/autoplay/autoplay_session.h"
#include "game/game_services.h"
#include "game/game_types.h"
#include "game/records/game_records.h"
#include "kits/kit_services.h"
#include "kits/kit_types.h"

namespace {

// The shipped levels, as their records count them.
int levelCount() {
  engine::Registry registry;
  game::registerGameTypes(registry);
  engine::RuntimeOptions o;
  o.contentDir = ROARSTRIKE_CONTENT_DIR;
  o.dataDir = bench::TempContent::get().data() / "autoplay-count";
  o.userConfig = bench::TempContent::get().data() / "no-user-config.json";
  o.echoLog = false;
  engine::Runtime rt(registry, o);
  return static_cast<int>(game::GameRecords(rt.content()).levels().size());
}

bench::Figures playLevel(int level) {
  engine::Registry registry;
  engine::registerEngineTypes(registry);
  kits::registerKitTypes(registry);
  game::registerGameTypes(registry);
  const bench::TempContent& tc = bench::TempContent::get();
  engine::RuntimeOptions o;
  o.contentDir = ROARSTRIKE_CONTENT_DIR;
  o.generatedDir = ROARSTRIKE_GENERATED_DIR;
  o.dataDir = tc.data() / ("autoplay" + std::to_string(level));
  o.userConfig = tc.data() / "no-user-config.json";
  o.echoLog = false;
  engine::Runtime rt(registry, o);
  if (!rt.ok()) throw std::runtime_error("the content in " + o.contentDir.string() + " cannot be used");
  engine::addStandardServices(rt);
  kits::addKitServices(rt);
  game::addGameServices(rt);

  std::string error;
  const auto t0 = std::chrono::steady_clock::now();
  const game::AutoplayResult r = game::playAutoplay(rt, level, 0, 1.0 / 60, 900, {}, error);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!error.empty()) throw std::runtime_error("level " + std::to_string(level) + ": " + error);

  const bool won = r.decided && r.won;
  bench::Figures f;
  f.set("level", level);
  f.set("won", won ? 1 : 0);
  f.set("seconds", r.seconds, 2);
  f.set("hero_health", r.heroHealth, 2);
  f.set("kills", r.kills);
  f.set("deaths", r.deaths);
  f.set("wall_s", wall, 2);
  f.verdict(won);
  return f;
}

const bench::Registrar reg{{.name = "autoplay", .measure = [] {
                              std::vector<bench::Figures> lines;
                              for (int level = 1, n = levelCount(); level <= n; ++level) lines.push_back(playLevel(level));
                              return lines;
                            }}};

}  // namespace
