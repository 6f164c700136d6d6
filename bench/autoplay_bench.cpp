// The bot plays every level headless, one line per level:
//   bench=autoplay level=3 won=1 seconds=9.5 hero_health=74.38 kills=5 deaths=0 wall_s=2.1 ok=1
// `seconds` is the level's clock used, `wall_s` the real time the run took. A level the
// bot does not win is ok=0, so the program fails unless all of them are won.
#include <string>
#include <vector>

#include "bench/autoplay_run.h"
#include "bench/bench.h"
#include "engine/core/random.h"

namespace {

bench::Figures playLevel(int level) {
  const bench::BotRun run = bench::playBotLevel(level, {}, engine::Random::kDefaultSeed, "autoplay" + std::to_string(level));
  const game::AutoplayResult& r = run.result;
  const double wall = run.wallSeconds;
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
                              for (int level = 1, n = bench::shippedLevels(); level <= n; ++level) lines.push_back(playLevel(level));
                              return lines;
                            }}};

}  // namespace
