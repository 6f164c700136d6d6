#pragma once
// One level played by the bot in a headless runtime of its own, on the shipped content
// and a throwaway data folder: what the autoplay and difficulty benchmarks measure.
#include <cstdint>
#include <string>

#include "game/autoplay/autoplay_session.h"

namespace bench {

struct BotRun {
  game::AutoplayResult result;
  double wallSeconds = 0;
};

// The shipped levels, as their records count them.
int shippedLevels();

// Throws with the level named when the run cannot start. `dataName` is the run's own
// folder under the benchmarks' data folder; `seed` the run's.
BotRun playBotLevel(int level, const game::BotSetup& setup, std::uint64_t seed, const std::string& dataName);

}  // namespace bench
