/*
 * Plays levels with the bot for the benchmarks, each in a runtime that lives only for the call.
 * Counting the levels builds one runtime and plays nothing, while playing one builds another,
 * seeds it and times the run. A fault comes back as text and leaves as an exception.
 */
#include "bench/autoplay_run.h"
#include "bench/level_setup.h"

#include <chrono>
#include <stdexcept>

#include "bench/bench.h"
#include "engine/runtime/runtime.h"
#include "engine/standard/engine_types.h"
#include "game/game_services.h"
#include "game/game_types.h"
#include "game/records/game_records.h"
#include "kits/kit_services.h"
#include "kits/kit_types.h"

namespace bench {

int shippedLevels() {
  engine::Registry registry;
  game::registerGameTypes(registry);
  engine::RuntimeOptions o;
  o.contentDir = ROARSTRIKE_CONTENT_DIR;
  o.dataDir = TempContent::get().data() / "autoplay-count";
  o.userConfig = TempContent::get().data() / "no-user-config.json";
  o.echoLog = false;
  engine::Runtime rt(registry, o);
  return static_cast<int>(game::GameRecords(rt.content()).levels().size());
}

BotRun playBotLevel(int level, const game::BotSetup& setup, std::uint64_t seed, const std::string& dataName) {
  auto level_run = makeLevelRuntime(dataName);  // the bot plays with ads off either way
  engine::Runtime& rt = *level_run->rt;
  // Seeded before play begins, so the whole run follows the caller's seed.
  rt.seedRun(seed);

  std::string error;
  BotRun run;
  // Started after the runtime is built, so wallSeconds leaves that cost out.
  const auto t0 = std::chrono::steady_clock::now();
  run.result = game::playAutoplay(rt, level, 0, 1.0 / 60, 900, {}, error, setup);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!error.empty()) throw std::runtime_error("level " + std::to_string(level) + ": " + error);
  return run;
}

}  // namespace bench
