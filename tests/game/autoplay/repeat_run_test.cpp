// A bot's run is a function of its level, hero and seed: the same seed plays the same
// level the same way, in a fresh process or after other levels ran in the same one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/autoplay/auto_player.h"
#include "game/autoplay/autoplay_session.h"
#include "tests/game/flow/shipped_game.h"

namespace {

constexpr double kStep = 1.0 / 60;

// Where everything stood, folded into one number per half second: any object anywhere
// that moved differently changes it. Sorted, since the objects kept across loads (music,
// ads) stand first in a world that loaded a level before and last in a fresh one.
std::uint64_t positionsDigest(const engine::World& world) {
  std::vector<std::string> lines;
  world.forEach([&](engine::SceneObject& o) {
    const engine::Vec3 p = o.transform().position();
    std::string line = o.name();
    line.append(reinterpret_cast<const char*>(&p), sizeof p);
    lines.push_back(std::move(line));
  });
  std::sort(lines.begin(), lines.end());
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::string& line : lines)
    for (unsigned char c : line) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

struct Played {
  std::string result;                // the whole --out document
  std::vector<std::uint64_t> trace;  // positions every half second
};

Played play(engine::Runtime& rt, int level) {
  std::string error;
  game::AutoPlayer* bot = game::startAutoplay(rt, level, 0, error);
  EXPECT_NE(bot, nullptr) << error;
  Played run;
  if (!bot) return run;
  for (int frame = 0; frame < 60 * 300 && !bot->finished(); ++frame) {
    rt.frame(kStep);
    if (frame % 30 == 0) run.trace.push_back(positionsDigest(rt.world()));
  }
  run.result = game::autoplayJson(game::autoplayResult(rt, level));
  return run;
}

TEST(RepeatRun, TheSameSeedPlaysALevelTheSameWayWhateverRanBefore) {
  constexpr int kLevel = 3, kOther = 1;
  constexpr std::uint64_t kSeed = 424242;
  game_test::ShippedGame game;

  auto fresh = game.start();
  fresh->seedRun(kSeed);
  const Played first = play(*fresh, kLevel);
  fresh.reset();
  ASSERT_NE(first.result.find("\"won\":true"), std::string::npos) << first.result;
  ASSERT_GT(first.trace.size(), 4u);

  // Another process life: another level first, in the same runtime, then the level again.
  auto used = game.start();
  used->seedRun(kSeed);
  const Played other = play(*used, kOther);
  const Played again = play(*used, kLevel);
  EXPECT_EQ(again.result, first.result);
  EXPECT_EQ(again.trace, first.trace) << "the result agreed but something moved differently on the way";

  // The seed is what decides: another one walks the civilians elsewhere.
  auto reseeded = game.start();
  reseeded->seedRun(kSeed + 1);
  EXPECT_NE(play(*reseeded, kLevel).trace, first.trace);
}

}  // namespace
