/*
 * Takes a single level from its number to a JSON line, using the runtime's prefs and world as the
 * state its functions share. startAutoplay writes the choice of level and hero into the prefs, and
 * playAutoplay then steps frames until the bot it got back is finished. autoplayResult reads the
 * outcome off the live scene objects, so it has to run while the played level is still loaded.
 * Saving comes last, after the frames that follow a win.
 */
#include "game/autoplay/autoplay_session.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "game/autoplay/auto_player.h"
#include "game/common/saved_keys.h"
#include "game/enemies/char_health.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"
#include "game/hero/player_health.h"
#include "game/menus/hero_manager.h"
#include "game/records/game_records.h"

namespace game {

namespace {
constexpr const char* kLevelScene = "env";
}

int autoplayLevels(const engine::Runtime& rt) {
  const auto* records = gameRecords(rt);
  return records ? static_cast<int>(records->levels().size()) : 0;
}

// Zero records get a message of their own, since the range would otherwise read "1 to 0". The file
// name falls back to the default constant when there is no records object to ask.
std::string checkAutoplayLevel(const engine::Runtime& rt, int level) {
  const int levels = autoplayLevels(rt);
  if (level >= 1 && level <= levels) return "";
  const auto* records = gameRecords(rt);
  const std::string file = records ? records->levelsShown() : GameRecords::kLevelsFile;
  if (levels == 0) return "there is no level " + std::to_string(level) + ": " + file + " holds no level records";
  return "there is no level " + std::to_string(level) + "; the levels are 1 to " + std::to_string(levels) + " (the records in " +
         file + ")";
}

AutoPlayer* startAutoplay(engine::Runtime& rt, int level, int hero, std::string& error, const BotSetup& bot) {
  error = checkAutoplayLevel(rt, level);
  if (!error.empty()) return nullptr;
  // A placement would hold the game for seconds; the bot plays, it does not watch ads.
  rt.settings().set("ads.enabled", "false");
  auto& prefs = rt.prefs();
  // Levels are 1-based here and 0-based in the prefs, so level 3 is stored as 2. The total is only
  // ever raised: a stored 1 becomes 2, a stored 5 stays.
  prefs.setInt(kSavedLevel.key, level - 1);
  if (prefs.getInt(kSavedTotalLevel.key) < level - 1) prefs.setInt(kSavedTotalLevel.key, level - 1);

  // The level starts from the run's seed whatever was played before it in this process.
  rt.world().random().reseed(rt.runSeed());
  // The roster names the heroes; the chosen one is owned and selected before the level
  // is loaded for real.
  if (!rt.scenes().loadNow(kLevelScene)) {
    error = "the level scene '" + std::string(kLevelScene) + "' was refused (see the log)";
    return nullptr;
  }
  // The records come from content: a level without one would be played as another.
  const auto* objective = rt.world().findFirst<objectiveController>(true);
  // The earlier check counted the records file; this one counts what the loaded scene really
  // holds, and the two can differ.
  const int records = objective ? static_cast<int>(objective->objClass.size()) : 0;
  if (level > records) {
    error = "the level scene '" + std::string(kLevelScene) + "' holds " + std::to_string(records) +
            " level records; there is none for level " + std::to_string(level);
    return nullptr;
  }
  auto* roster = rt.world().findFirst<heroManager>(true);
  const int heroes = roster ? static_cast<int>(roster->characters.size()) : 0;
  // `hero` is a 0-based index but the message counts from 1: index 3 with a roster of 3 reports
  // "no hero 4".
  if (hero < 0 || hero >= heroes) {
    error = "there is no hero " + std::to_string(hero + 1) + "; the level's roster has " + std::to_string(heroes);
    return nullptr;
  }
  // Both keys come from the roster of the first load, so they are used before the second load
  // brings in the level that is played.
  prefs.setString(roster->characters[static_cast<std::size_t>(hero)].charString, "purchased");
  prefs.setInt(roster->charSelectionString, hero);
  prefs.save();
  if (!rt.scenes().loadNow(kLevelScene)) {
    error = "the level scene '" + std::string(kLevelScene) + "' was refused on level " + std::to_string(level);
    return nullptr;
  }
  auto& player = rt.world().create("autoPlayer").addComponent<AutoPlayer>();
  player.setSkill(bot.skill);
  return &player;
}

// Each piece is looked up separately, and a missing one leaves its fields at their defaults.
AutoplayResult autoplayResult(engine::Runtime& rt, int level) {
  AutoplayResult r;
  r.level = level;
  engine::World& w = rt.world();
  if (auto* bot = w.findFirst<AutoPlayer>(true)) {
    r.skill = bot->skill();
    r.decided = bot->finished();
    r.won = bot->won();
  }
  if (auto* objective = w.findFirst<objectiveController>(true))
    if (const auto* rec = objective->current()) {
      // With a limit of 120 and 45.5 left this gives 74.5; a clock that ran below zero counts as 0
      // left, so the result never exceeds the limit.
      r.seconds = rec->maxTime - std::max(0.0f, rec->timeRemaining);
      r.level = objective->objectiveIndex + 1;  // the one really played
    }
  auto* roster = w.findFirst<heroManager>(true);
  engine::SceneObject* hero = roster ? roster->selectedCharacter.get() : nullptr;
  if (auto* h = hero ? hero->getComponent<playerHealth>() : nullptr) {
    r.heroHealth = std::max(0.0f, h->currentHealth);
    r.deaths = h->dead ? 1 : 0;
  }
  for (const CharHealth* c : w.findAll<CharHealth>(true))
    if (c->dead && c->charType != CharHealth::type::Pedestrian) ++r.kills;
  return r;
}

AutoplayResult playAutoplay(engine::Runtime& rt, int level, int hero, double dt, double maxSeconds,
                            const std::function<bool()>& stop, std::string& error, const BotSetup& setup) {
  AutoPlayer* bot = startAutoplay(rt, level, hero, error, setup);
  if (!bot) return AutoplayResult{.level = level, .skill = setup.skill};
  // `stop` may be empty and is asked before each frame. `dt` must be positive, or the time limit
  // is never reached.
  for (double t = 0; t < maxSeconds && !bot->finished() && !(stop && stop()); t += dt) rt.frame(dt);
  // Taken before the extra frames below, which could still change the clock, health or kills.
  const AutoplayResult r = autoplayResult(rt, level);
  // The game books a win (the next level unlocked) once the hero's victory roar is under
  // way, and the win screen follows: played out, so a given data folder keeps the win.
  auto* ui = rt.world().findFirst<uiController>(true);
  // A missing UI or win menu counts as shown, so the wait ends at once instead of running its full
  // 10 seconds.
  auto shown = [ui] {
    const engine::SceneObject* menu = ui ? ui->ingameUiItems.winMenu.get() : nullptr;
    return !menu || menu->activeInHierarchy();
  };
  if (r.won)
    for (double t = 0; t < 10 && !shown() && !(stop && stop()); t += dt) rt.frame(dt);
  AutoplayResult out = r;
  out.saveError = saveAtEnd(rt);
  return out;
}

std::string saveAtEnd(engine::Runtime& rt) {
  auto& prefs = rt.prefs();
  if (prefs.dirty()) prefs.save();
  return prefs.saveError();
}

std::string autoplayJson(const AutoplayResult& r) {
  const double seconds = std::round(r.seconds * 100) / 100, health = std::round(r.heroHealth * 100) / 100;
  nlohmann::json out{{"level", r.level},       {"skill", std::string(autoplay::skillName(r.skill))},
                     {"won", r.won},           {"seconds", seconds},
                     {"heroHealth", health}, {"kills", r.kills}, {"deaths", r.deaths},
                     {"saved", r.saveError.empty()}};
  if (!r.saveError.empty()) out["saveError"] = r.saveError;
  // An indent of -1 keeps the output on one line, and `replace` substitutes invalid UTF-8, which
  // would otherwise make dump throw.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace game
