#pragma once
// One level played by the bot: the saved progress set so that the level is unlocked and
// the hero owned and selected, ads off, the level scene loaded with an AutoPlayer in it;
// then frames until the level is won or lost, and the outcome.
#include <functional>
#include <string>

#include "game/autoplay/bot_skill.h"

namespace engine {
class Runtime;
}

namespace game {

class AutoPlayer;

// Who plays. The bot's chances come from the run's seed (Runtime::seedRun).
struct BotSetup {
  autoplay::Skill skill = autoplay::Skill::expert;
};

struct AutoplayResult {
  int level = 0;         // 1-based
  autoplay::Skill skill = autoplay::Skill::expert;
  bool won = false;
  bool decided = false;  // false: the run stopped first (a signal, a closed window, the time limit)
  double seconds = 0;    // of the level's clock used
  double heroHealth = 0;
  int kills = 0;         // soldiers and robots
  int deaths = 0;        // of the hero
  std::string saveError;  // why the progress is not on disk at the end, "" when it is
};

// How many levels the content's level records hold.
int autoplayLevels(const engine::Runtime& rt);

// "" when `level` (1-based) is one of the levels, else why not.
std::string checkAutoplayLevel(const engine::Runtime& rt, int level);

// Sets the progress for `level` (1-based) and `hero` (roster index), turns the ads off,
// loads the level scene and adds the bot that `bot` describes. Returns the bot, or null
// with `error` set.
AutoPlayer* startAutoplay(engine::Runtime& rt, int level, int hero, std::string& error, const BotSetup& bot = {});

// The outcome as far as it goes.
AutoplayResult autoplayResult(engine::Runtime& rt, int level);

// Saves what the run left unsaved; returns why the progress is not on disk, or "".
std::string saveAtEnd(engine::Runtime& rt);

// Runs frames of `dt` until the bot has an outcome, `stop` says so, or `maxSeconds` of
// game time have passed; after a win, on until the win screen shows. The outcome is the
// one at the moment the level was decided.
AutoplayResult playAutoplay(engine::Runtime& rt, int level, int hero, double dt, double maxSeconds,
                            const std::function<bool()>& stop, std::string& error, const BotSetup& bot = {});

// {"level", "skill", "won", "seconds", "heroHealth", "kills", "deaths", "saved"}, and "saveError"
// when the progress could not be saved.
std::string autoplayJson(const AutoplayResult& r);

}  // namespace game
