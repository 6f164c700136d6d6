/*
 * Runs one level from its opening dialogue to the win or loss. onCreate brings an out-of-range
 * saved level back into the list, and onStart loads it, fills the clocks and turns on the enemy
 * group. Each frame onUpdate compares the score with the record's target and then ticks the clock.
 * A win takes two frames: the first marks the record completed and saves the reward, the second
 * starts the win sequence that ends in the win menu. Flags on the uiController (playing, paused,
 * win, lost) gate these steps.
 */
#include "game/flow/objective_controller.h"

#include <charconv>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/quoted.h"
#include "engine/ui/ui_image.h"
#include "game/common/death.h"
#include "game/common/saved_progress.h"
#include "game/enemies/char_health.h"
#include "game/flow/enemy_groups.h"
#include "game/flow/ui_controller.h"
#include "game/hero/char_combat.h"
#include "game/hero/player_health.h"
#include "game/menus/hero_manager.h"

namespace game {

void objectiveController::objectives::describe(engine::TypeBuilder<objectives>& t) {
  t.field("enemies", &objectives::enemies)
      .field("superSoldier", &objectives::superSoldier)
      .field("civilians", &objectives::civilians)
      .field("objectiveCompleted", &objectives::objectiveCompleted)
      .field("lvlDisc", &objectives::lvlDisc)
      .field("objectiveDisc", &objectives::objectiveDisc)
      .field("winMessage", &objectives::winMessage)
      .field("maxScores", &objectives::maxScores)
      .field("levelSprite", &objectives::levelSprite)
      .field("gameOverMessage", &objectives::gameOverMessage)
      .field("hasSuperSoldier", &objectives::hasSuperSoldier)
      .field("maxTime", &objectives::maxTime)
      .field("timeRemaining", &objectives::timeRemaining)
      // Checked with the defaults too: a record that leaves them out is won or lost at once.
      .check([](const objectives& o, std::vector<engine::FieldFault>& out) {
        if (o.maxScores < 1)
          out.push_back({"maxScores", std::to_string(o.maxScores) + ": the score to reach must be at least 1 (a level at 0 is won at once)"});
        // Written as a negated range so that NaN, which fails both comparisons, is reported too.
        if (!(o.maxTime >= 1 && o.maxTime <= kMaxLevelSeconds))
          out.push_back({"maxTime", engine::shortNumber(o.maxTime) + " s: a level lasts from 1 to " +
                                        std::to_string(static_cast<int>(kMaxLevelSeconds)) + " s (at 0 it is lost at once)"});
      });
}

void objectiveController::describe(engine::TypeBuilder<objectiveController>& t) {
  t.field("scores", &objectiveController::scores)
      .field("objClass", &objectiveController::objClass)
      .field("coinsString", &objectiveController::coinsString)
      .field("levelString", &objectiveController::levelString)
      .field("totalLevelString", &objectiveController::totalLevelString)
      .field("objectiveIndex", &objectiveController::objectiveIndex)
      .field("lvlText", &objectiveController::lvlText)
      .field("objectiveDiscription", &objectiveController::objectiveDiscription)
      .field("winText", &objectiveController::winText)
      .field("scoreText", &objectiveController::scoreText)
      .field("coinsEarnedText", &objectiveController::coinsEarnedText)
      .field("textTypeDelay", &objectiveController::textTypeDelay, {.min = 0, .max = 10, .unit = "s"})
      .field("uiManager", &objectiveController::uiManager)
      .field("removeObjectivePreferences", &objectiveController::removeObjectivePreferences)
      .field("timeText", &objectiveController::timeText)
      .field("winEffect", &objectiveController::winEffect)
      .field("enemyHolder", &objectiveController::enemyHolder)
      .method("setScores", &objectiveController::setScores)
      .method("showLevelSprite", &objectiveController::showLevelSprite)
      .method("initialize", &objectiveController::initialize)
      .method("showWin", &objectiveController::showWin)
      .method("decreaseTime", &objectiveController::decreaseTime)
      .method("incrementLevel", &objectiveController::incrementLevel)
      .method("resetObjective", &objectiveController::resetObjective);
}

// objectiveIndex comes from saved data and can be written from outside, so it is tested on every
// call: with 10 records, -1 and 10 both give null. The pointer goes into objClass and may dangle
// once that vector is resized.
objectiveController::objectives* objectiveController::current() {
  if (objectiveIndex < 0 || objectiveIndex >= static_cast<int>(objClass.size())) return nullptr;
  return &objClass[static_cast<std::size_t>(objectiveIndex)];
}

// With a length of 60, 2.5 s left reads "2 / 60" and 3.5 s reads "4 / 60". The clock can end just
// below zero, and -0.01 still reads 0 because the cast to an integer drops the sign.
std::string objectiveController::countdownText(float remaining, float maxTime) {
  // nearbyint follows the default rounding mode: to nearest, halfway to even.
  const double shown = std::nearbyint(static_cast<double>(remaining));
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, maxTime);  // shortest form: 60 reads "60"
  return std::to_string(static_cast<long long>(shown)) + " / " + std::string(buf, res.ptr);
}

void objectiveController::onCreate() {
  // Deaths on any side other than npc leave the score alone. The handler captures this, so the
  // subscription is kept in a member of the same object.
  deaths_ = world().events<Death>().subscribe([this](const Death& d) {
    if (d.side == Damageable::Side::npc) scores = addSaturated(scores, d.score);
  });
  // A saved level outside the list (an edited or stale file) would leave every group,
  // start point and record unmatched: play the nearest valid level instead. Done at
  // creation so the screens, groups and roster that read the key at their start agree.
  if (!world().runtime() || objClass.empty()) return;
  auto& prefs = runtime().prefs();
  if (!prefs.hasKey(levelString)) return;
  const int saved = prefs.getInt(levelString);
  const int last = static_cast<int>(objClass.size()) - 1;
  if (saved >= 0 && saved <= last) return;
  // With 10 levels a saved -3 becomes 0 and a saved 14 becomes 9.
  const int nearest = saved < 0 ? 0 : last;
  prefs.setInt(levelString, nearest);
  prefs.save();
  log("Saved level " + std::to_string(saved) + " is outside the " + std::to_string(objClass.size()) +
      " levels; playing level " + std::to_string(nearest) + " instead.");
}

void objectiveController::onStart() {
  auto& rt = runtime();
  auto& prefs = rt.prefs();
  rt.time().setTimeScale(1);
  objectiveIndex = prefs.getInt(levelString);
  if (removeObjectivePreferences) {
    prefs.deleteKey(levelString);
    prefs.setInt(levelString, objectiveIndex);
    prefs.save();
    log("Level string regenerated.");
  }
  for (auto& o : objClass) o.timeRemaining = o.maxTime;
  readOrSeed(prefs, coinsString, scores);
  if (std::string note = clampSaved(prefs, coinsString, 0, std::numeric_limits<std::int32_t>::max()); !note.empty()) {
    log(note);
    prefs.save();
  }
  if (std::string why = unreadableBalance(prefs, coinsString); !why.empty()) log("Coins: " + why + ".");
  log("current scores are: " + std::to_string(prefs.getInt(coinsString)));
  uiManager = world().findFirst<uiController>();
  if (auto* ui = uiManager.get()) ui->showObjectiveDialogue();
  startSequence("showLevelSprite", showLevelSprite());
  invoke("initialize", 1.0f);
  if (auto* holder = enemyHolder.get()) holder->enableEnemies(objectiveIndex);
}

void objectiveController::onUpdate() {
  objectives* o = current();
  if (auto* t = scoreText.get()) t->text = scoreLine(scores, o);
  uiController* ui = uiManager.get();
  if (ui && o && !ui->win && !ui->lost) {
    // Reached one frame after the score branch below has set the flag. Setting ui->win closes the
    // outer test, so the typing and showWin are not started again on the next frame.
    if (o->objectiveCompleted) {
      ui->win = true;
      startSequence("TypeText", TypeText(o->winMessage, winText));
      if (!ui->next) startSequence("showWin", showWin());
    } else if (scores >= o->maxScores) {
      // With a boss the score alone is not enough: he comes out, and his death completes it.
      engine::SceneObject* boss = o->hasSuperSoldier ? o->superSoldier.get() : nullptr;
      auto* health = boss ? boss->getComponent<CharHealth>() : nullptr;
      // With a target of 60 and no boss, 60 points win at once. With a boss the same score only
      // activates him, again each frame until his health says dead. Setting objectiveCompleted
      // sends the next frame to the branch above, so setScores does not credit the coins twice.
      if (!o->hasSuperSoldier || (health && health->dead)) {
        ui->next = false;
        o->objectiveCompleted = true;
        spareHero();
        setScores();
      } else if (boss) {
        boss->setActive(true);
      }
    }
  }
  // Runs after the win test: reaching the target in the frame the clock would run out still wins,
  // because decreaseTime returns early for a completed record.
  decreaseTime();
}

void objectiveController::decreaseTime() {
  uiController* ui = uiManager.get();
  objectives* o = current();
  // A completed level's clock stops where it was.
  if (!ui || !o || ui->paused || !ui->playing || o->objectiveCompleted) return;
  // Tested before the subtraction, so the loss comes a frame after the clock passes zero: with
  // 0.01 s left, a frame of 0.016 s shows 0 first and the next one loses. The negated test also
  // ends a level whose clock is NaN.
  if (!(o->timeRemaining > 0)) {
    ui->showLoseMenu(o->gameOverMessage);
    return;
  }
  o->timeRemaining -= runtime().time().deltaTime();
  if (auto* t = timeText.get()) t->text = countdownText(o->timeRemaining, o->maxTime);
}

// Everything the win earns reaches the disk in one save, at the moment it is earned: a
// crash after the win keeps the coins with the unlock.
void objectiveController::setScores() {
  auto& prefs = runtime().prefs();
  if (std::string why = creditCoins(prefs, coinsString, scores); !why.empty())
    log("The win's " + std::to_string(scores) + " coins are not added: " + why + ".");
  // Has to come before the comparison below, which reads the level just advanced. The total only
  // rises: replaying an early level and advancing to 3 with a total of 5 leaves 5.
  incrementLevel();
  if (prefs.getInt(totalLevelString) < prefs.getInt(levelString)) prefs.setInt(totalLevelString, prefs.getInt(levelString));
  prefs.save();
  if (auto* t = coinsEarnedText.get()) t->text = coinsEarnedLine(scores);
}

std::string objectiveController::scoreLine(std::int32_t scores, const objectives* record) {
  if (!record) return std::to_string(scores);
  return std::to_string(scores) + " / " + std::to_string(record->maxScores);
}

std::string objectiveController::coinsEarnedLine(std::int32_t coins) {
  return (coins >= 0 ? "+" : "") + std::to_string(coins) + (coins == 1 || coins == -1 ? " coin" : " coins");
}

// The parameters are copies because the sequence runs on after the call that starts it. Characters
// are added to whatever the text already holds. Each costs a frame plus textTypeDelay, so 20
// characters at 0.2 s take a little over 4 s.
engine::Sequence objectiveController::TypeText(std::string someString, engine::Ref<engine::Text> someText) {
  for (char ch : someString) {
    if (auto* t = someText.get()) t->text += ch;
    co_await engine::nextFrame();
    co_await engine::wait(textTypeDelay);
  }
}

engine::Sequence objectiveController::showLevelSprite() {
  co_await engine::waitUntil([this] {
    auto* ui = uiManager.get();
    return ui && ui->playing;
  });
  // Looked up after the wait, since objectiveIndex may have changed while the dialogue was open.
  objectives* o = current();
  if (!o) co_return;
  if (auto* t = lvlText.get()) t->text = o->lvlDisc;
  startSequence("TypeText", TypeText(o->objectiveDisc, objectiveDiscription));
  if (auto* ui = uiManager.get())
    if (auto* image = ui->levelSpriteImage.get()) image->texture = o->levelSprite;
}

void objectiveController::initialize() {
  auto* roster = world().findFirst<heroManager>();
  engine::SceneObject* hero = roster ? roster->selectedCharacter.get() : nullptr;
  auto* combat = hero ? hero->getComponent<charCombat>() : nullptr;
  winEffect = combat ? combat->winEffect.get() : nullptr;
  log("Win effect has been assigned.");
}

engine::Sequence objectiveController::showWin() {
  auto* combat = world().findFirst<charCombat>();
  // Kept as a reference and resolved again after each wait, because the animator may be destroyed
  // while the sequence is suspended.
  engine::Ref<engine::Animator> anim = combat ? combat->anim.get() : nullptr;
  // True once a roar has been started, so a second run skips the roar and its wait and goes
  // straight to the five seconds.
  const bool roarSet = anim ? anim->getBool("winRoar") : winRoarWithoutAnimator_;
  if (!roarSet) {
    if (auto* a = anim.get()) {
      a->setBool("winRoar", true);
      // Without this test, a controller lacking the state would keep the wait below from ever
      // finishing.
      if (a->hasState(1, "Win Roar")) {
        // Named, not a temporary of the co_await expression (see engine/core/sequence.h).
        auto roarUnderWay = [anim] {
          auto* x = anim.get();
          // Satisfied when a tenth of the roar has played, or when the animator is gone, which
          // would otherwise hold the win screen back for good.
          return !x || (x->currentStateName(1) == "Win Roar" && x->normalizedTime(1) >= 0.1f);
        };
        co_await engine::waitUntil(roarUnderWay);
      } else {
        log("Win sequence: the hero's animation controller has no state \"Win Roar\" on layer 1; not waiting for the roar.");
      }
    } else {
      winRoarWithoutAnimator_ = true;
    }
    if (auto* e = winEffect.get()) e->setActive(true);
  }
  co_await engine::wait(5.0);
  // Not over the pause or exit dialogue: the screen opens once play resumes.
  co_await engine::waitUntil([this] {
    auto* ui = uiManager.get();
    return !ui || !ui->endScreensHeld();
  });
  // Also covers the run that found the roar already set and skipped the activation above.
  if (auto* e = winEffect.get()) e->setActive(true);
  if (auto* a = anim.get()) a->setTrigger("roar");
  uiController* ui = uiManager.get();
  if (ui && ui->win) {
    ui->showWinMenu();
    // The whole message replaces what TypeText has typed so far, because stopAllSequences below
    // cuts any typing short.
    if (auto* t = winText.get())
      if (auto* o = current()) t->text = o->winMessage;
    object().setActive(false);
    stopAllSequences();
    co_return;
  }
  co_await engine::nextFrame();
}

// Only the saved key moves on; objectiveIndex stays, so current() still gives the finished record
// and showWin finds its winMessage. A missing key counts as level 0.
void objectiveController::incrementLevel() {
  auto& prefs = runtime().prefs();
  auto* ui = uiManager.get();
  const int count = static_cast<int>(objClass.size());
  if (prefs.hasKey(levelString)) {
    log("level string found, incrementing.");
    const int value = prefs.getInt(levelString);
    log(std::to_string(value));
    // With 10 levels a saved 8 becomes 9; a saved 9 is the last, so it stays and the next button
    // is swapped instead.
    if (value + 1 < count) {
      prefs.setInt(levelString, value + 1);
      log("Level incremented.");
    } else if (ui) {
      ui->swapNextButton();
    }
  } else {
    prefs.setInt(levelString, 0);
    log("level string generated, incrementing.");
    if (1 < count) {
      prefs.setInt(levelString, 1);
      log("Level incremented.");
    }
  }
}

void objectiveController::spareHero() {
  auto* roster = world().findFirst<heroManager>();
  engine::SceneObject* hero = roster ? roster->selectedCharacter.get() : nullptr;
  // The search for some playerHealth is only for worlds where no hero is selected. A selected hero
  // without the component is not replaced by another.
  auto* health = hero ? hero->getComponent<playerHealth>() : world().findFirst<playerHealth>();
  if (health) health->spareForGood();
}

void objectiveController::resetObjective() {
  // Clears the completed flags alone; scores, clocks and the saved level stay as they are.
  for (auto& o : objClass) {
    o.objectiveCompleted = false;
    log("Objectives are reset.");
  }
}

}  // namespace game
