// The level objective's subtle rules: the countdown's display, the two-frame completion
// with its one coin credit, the super soldier, the typewriter and the win at the last level.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/enemies/char_health.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"
#include "game/hero/player_health.h"
#include "tests/game/support/game_runtime.h"

namespace {

using game::objectiveController;
using game::uiController;

// Both halves of the text follow different rules. The remaining time is rounded to a whole number
// with ties going to the even neighbour, so 58.5 shows 58 and 2.5 shows 2, but 3.5 shows 4. A time
// just below zero, -0.01, must show "0" and not "-0". The length is not rounded: 90.5 keeps its
// fraction.
TEST(Countdown, RoundsHalfToEvenAndShowsTheLengthInShortForm) {
  struct Case {
    float remaining, maxTime;
    const char* shown;
  } cases[] = {
      {60, 60, "60 / 60"},   {59.5f, 60, "60 / 60"}, {58.5f, 60, "58 / 60"}, {2.5f, 60, "2 / 60"},
      {3.5f, 60, "4 / 60"},  {0.4f, 60, "0 / 60"},   {-0.01f, 60, "0 / 60"}, {44.6f, 90.5f, "45 / 90.5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(objectiveController::countdownText(c.remaining, c.maxTime), c.shown) << c.remaining << " of " << c.maxTime;
}

// A started runtime with the two controllers and the labels they write to. The pointers lead into
// the world that `t` owns, so they are valid as long as the Level lives.
struct Level {
  game_test::GameRuntime t;
  objectiveController* objective = nullptr;
  uiController* ui = nullptr;
  engine::Text* timeText = nullptr;
  engine::Text* winText = nullptr;
  engine::Text* scoreText = nullptr;
  engine::Text* coinsEarnedText = nullptr;

  // One level of `records` objectives, started; the objective dialogue is then closed.
  explicit Level(std::vector<objectiveController::objectives> records, int level = 0) {
    t.start();
    auto& w = t.rt->world();
    // Stored before the controllers are created, so that they find this level from their first
    // frame on. It is also the index of the record in `objClass` that is evaluated.
    t.rt->prefs().setInt("level", level);
    auto& labels = w.create("labels");
    timeText = &w.create("timeText", &labels).addComponent<engine::Text>();
    winText = &w.create("winText", &labels).addComponent<engine::Text>();
    scoreText = &w.create("scoreText", &labels).addComponent<engine::Text>();
    coinsEarnedText = &w.create("coinsEarnedText", &labels).addComponent<engine::Text>();
    ui = &w.create("uiController").addComponent<uiController>();
    auto& nextButton = w.create("nextButton").addComponent<engine::Button>();
    ui->nextButton = &nextButton;
    objective = &w.create("objectiveController").addComponent<objectiveController>();
    objective->objClass = std::move(records);
    objective->timeText = timeText;
    objective->winText = winText;
    objective->scoreText = scoreText;
    objective->coinsEarnedText = coinsEarnedText;
    // The controllers get their first frame with all references and records already in place; the
    // dialogue is still open in it.
    t.frames(1);
    // The call is a toggle. After this one the countdown runs; a test that calls it once more
    // opens the dialogue again and holds the clock.
    ui->showObjectiveDialogue();  // the player closes the dialogue
  }
};

// Fields not set here keep their defaults, so a record has no super soldier unless the test asks
// for one.
objectiveController::objectives record(int maxScores, float maxTime, std::string win = "Won.") {
  objectiveController::objectives o;
  o.maxScores = maxScores;
  o.maxTime = maxTime;
  o.winMessage = std::move(win);
  return o;
}

TEST(Objective, CompletesOverTwoFramesAndCreditsTheScoreOnce) {
  Level l({record(50, 60), record(80, 60)});
  l.t.rt->prefs().setInt("coins", 100);
  l.objective->scores = 20;
  l.t.frames(1);
  EXPECT_EQ(l.scoreText->text, "20 / 50") << "the score with its target";
  EXPECT_EQ(l.coinsEarnedText->text, "") << "nothing earned before the win";
  // The score is set directly, with no kill behind it. This frame marks the record completed and
  // credits the coins, 100 + 50 = 150; `win` follows one frame later, which is why it is still
  // false below.
  l.objective->scores = 50;  // equal to the threshold is enough
  l.t.frames(1);
  EXPECT_TRUE(l.objective->objClass[0].objectiveCompleted);
  EXPECT_EQ(l.coinsEarnedText->text, "+50 coins") << "the win screen says what was credited";
  EXPECT_FALSE(l.ui->win) << "the win is found in the next frame";
  EXPECT_EQ(l.t.rt->prefs().getInt("coins"), 150);
  EXPECT_FALSE(l.t.rt->prefs().dirty()) << "the credit is saved at once";
  l.t.frames(1);
  EXPECT_TRUE(l.ui->win);
  // Half a second of further frames with a higher score. A second credit would show here as 150 +
  // 70 = 220, or as 170 if the difference were paid.
  l.objective->scores = 70;  // score after the completion shows but is not credited
  l.t.frames(30);
  EXPECT_EQ(l.t.rt->prefs().getInt("coins"), 150);
  EXPECT_FALSE(l.objective->objClass[1].objectiveCompleted) << "only the current record is evaluated";
}

// Once wrapped to -2147483616 and saved; a balance the store could not read was replaced by
// the win's few coins.
TEST(Objective, TheWinsCreditStopsAtTheTopAndLeavesAnUnreadableBalanceAlone) {
  {
    Level l({record(50, 60)});
    // Only 47 below the largest 32-bit int, so a credit of 60 does not fit and the balance has to
    // stop at 2147483647.
    l.t.rt->prefs().setInt("coins", 2147483600);
    l.objective->scores = 60;
    l.t.frames(1);
    EXPECT_EQ(l.t.rt->prefs().getInt("coins"), 2147483647);
  }
  {
    Level l({record(50, 60)});
    // The balance is text here. The credit must leave it untouched and say so in the log, naming
    // the 60 coins of the score, not the 50 of the target.
    l.t.rt->prefs().setString("coins", "lots");
    l.objective->scores = 60;
    l.t.frames(1);
    EXPECT_EQ(l.t.rt->prefs().getString("coins"), "lots");
    EXPECT_TRUE(l.t.rt->log().contains("The win's 60 coins are not added: 'coins' in " +
                                       l.t.rt->prefs().file().string() +
                                       " holds the text \"lots\", not a number; it is kept as it is."));
  }
}

TEST(Objective, WinScreenOpensFiveSecondsOnAndTheTypedMessageIsReplacedWhole) {
  Level l({record(10, 60, "Market freed."), record(10, 60)});
  // Text already in the label shows whether typing appends to it or starts afresh.
  l.winText->text = "> ";
  l.objective->scores = 10;
  // One frame completes the record, the next finds the win, and by the third the first character
  // of the message is typed and the level is stored as 1.
  l.t.frames(3);
  EXPECT_EQ(l.winText->text.rfind("> M", 0), 0u) << "typing follows what the label shows: " << l.winText->text;
  EXPECT_EQ(l.t.rt->prefs().getInt("level"), 1);
  EXPECT_TRUE(l.t.rt->log().contains("Level incremented."));
  // At 60 frames a second this makes 243 frames since the score was reached, about 4 s, so the win
  // screen is not due yet. The 70 frames after it bring the total to 313, past the 5 s counted
  // from the win.
  l.t.frames(4 * 60);
  EXPECT_TRUE(l.objective->object().activeSelf());
  l.t.frames(70);
  EXPECT_FALSE(l.objective->object().activeSelf()) << "the win screen closes the objective's object";
  // The "> " is gone as well: the opening screen sets the full message in place of what was typed
  // so far.
  EXPECT_EQ(l.winText->text, "Market freed.");
  EXPECT_TRUE(l.ui->nextButton->interactable);
}

TEST(Objective, WinningTheLastLevelKeepsTheLevelAndDisablesNext) {
  // Index 1 is the last of two records, so there is no level to move on to. The 6 s below reach
  // past the win screen's delay, when the Next button has its final state.
  Level l({record(10, 60), record(10, 60)}, 1);
  l.objective->scores = 10;
  l.t.frames(6 * 60);
  EXPECT_EQ(l.t.rt->prefs().getInt("level"), 1);
  EXPECT_FALSE(l.t.rt->log().contains("Level incremented."));
  EXPECT_FALSE(l.ui->nextButton->interactable);
}

TEST(Objective, SuperSoldierComesAtTheThresholdAndItsDeathCompletes) {
  auto boss = record(40, 60);
  boss.hasSuperSoldier = true;
  Level l({boss});
  auto& w = l.t.rt->world();
  auto& soldier = w.create("Super Soldier");
  auto& health = soldier.addComponent<game::CharHealth>();
  // Starts inactive, so that being active later can only come from the objective reaching its
  // threshold of 40.
  soldier.setActive(false);
  // Set after the Level is built, because the soldier has to live in that Level's world.
  l.objective->objClass[0].superSoldier = &soldier;
  l.objective->scores = 40;
  l.t.frames(2);
  EXPECT_TRUE(soldier.activeSelf());
  EXPECT_FALSE(l.objective->objClass[0].objectiveCompleted);
  // The flag is set directly and no damage is dealt, so the test supplies the score of the death
  // itself. The credit is then the whole score of 100, not the threshold of 40.
  health.dead = true;
  l.objective->scores = 100;  // its own score came with its death
  l.t.frames(1);
  EXPECT_TRUE(l.objective->objClass[0].objectiveCompleted);
  EXPECT_EQ(l.t.rt->prefs().getInt("coins"), 100);
}

TEST(Objective, CountdownHeldByTheDialogueAndPauseThenLosesOnce) {
  Level l({record(1000, 1.0f)});
  l.ui->showObjectiveDialogue();  // open again: held
  // Two seconds, twice the length of the clock, and yet nothing is taken from it.
  l.t.frames(120);
  EXPECT_FLOAT_EQ(l.objective->objClass[0].timeRemaining, 1.0f);
  l.ui->showObjectiveDialogue();
  // 33 frames are 0.55 s, which leaves 0.45 s. That rounds to "0" although the level is not lost
  // yet.
  l.t.frames(33);
  EXPECT_EQ(l.timeText->text, "0 / 1");
  l.ui->showPauseMenu();
  const float held = l.objective->objClass[0].timeRemaining;
  l.t.frames(60);
  EXPECT_FLOAT_EQ(l.objective->objClass[0].timeRemaining, held);
  l.ui->showPauseMenu();
  // 40 frames are about 0.67 s, more than the 0.45 s left, so the clock runs out now that neither
  // screen holds it.
  l.t.frames(40);
  EXPECT_TRUE(l.ui->lost);
  EXPECT_FALSE(l.ui->playing);
  l.ui->showPauseMenu();
  EXPECT_FALSE(l.ui->paused) << "no pause after a loss";
}

TEST(Typewriter, AppendsOneCharacterPerStepAndEndsAfterTheLast) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& label = w.create("label").addComponent<engine::Text>();
  label.text = "ab";
  auto& o = w.create("objective").addComponent<objectiveController>();
  o.textTypeDelay = 0;
  t.frames(1);
  // The sequence runs up to its first wait inside this call, so "x" is there before a frame has
  // passed.
  o.startSequence("TypeText", o.TypeText("xyz", &label));
  EXPECT_EQ(label.text, "abx") << "the first character at once";
  // One frame, then the delay (a wait of 0 still ends in a later frame).
  t.frames(2);
  EXPECT_EQ(label.text, "abxy");
  t.frames(2);
  EXPECT_EQ(label.text, "abxyz");
  // Some frames for the sequence to pass its last wait and finish; it must not stay in the list of
  // running ones.
  t.frames(3);
  EXPECT_EQ(o.runningSequences("TypeText"), 0);
  o.startSequence("TypeText", o.TypeText("", &label));
  EXPECT_EQ(o.runningSequences("TypeText"), 0) << "an empty string ends at once";
}

}  // namespace

namespace {

// A won level cannot be lost: the clock stops, the hero is spared (the lion phase's end
// clears `invincible`, not this), and neither the clock nor a death opens the lose screen.
TEST(Objective, AWonLevelCannotBeLost) {
  Level l({record(10, 1.0f), record(10, 60)});
  auto& hero = l.t.rt->world().create("hero").addComponent<game::playerHealth>();
  // Uses half of the one-second clock, so that a little under 0.5 s is left when the record
  // completes.
  l.t.frames(30);
  l.objective->scores = 10;
  l.t.frames(1);
  ASSERT_TRUE(l.objective->objClass[0].objectiveCompleted);
  const float left = l.objective->objClass[0].timeRemaining;
  // Cleared by hand, so that only the won level can be what stops the damage.
  hero.invincible = false;
  hero.decreaseHealth(1000);
  EXPECT_FALSE(hero.dead) << "no damage after the win";
  l.t.frames(120);  // past the clock's end
  EXPECT_FLOAT_EQ(l.objective->objClass[0].timeRemaining, left) << "the clock stopped at the win";
  EXPECT_FALSE(l.ui->lost);
  // True means the request is settled, here by refusing it. While paused the same call returns
  // false, which tells the caller to ask again.
  EXPECT_TRUE(l.ui->showLoseMenu("You are dead.")) << "refused for good, not held";
  EXPECT_FALSE(l.ui->lost);
  l.t.frames(5 * 60);
  EXPECT_TRUE(l.ui->win);
  EXPECT_FALSE(l.ui->lost);
}

// Under the pause screen game time stands still: nothing hurts the hero or an enemy, and
// an end screen due then opens only after Resume.
TEST(Objective, NothingHurtsAndNoEndScreenOpensUnderThePause) {
  Level l({record(10, 60), record(10, 60)});
  auto& w = l.t.rt->world();
  auto& hero = w.create("hero").addComponent<game::playerHealth>();
  auto& enemy = w.create("enemy").addComponent<game::CharHealth>();
  l.t.frames(1);
  l.ui->showPauseMenu();
  l.t.frames(1);
  hero.decreaseHealth(5, engine::Vec3(1, 0, 0));
  enemy.decreaseHealth(1000);
  EXPECT_FLOAT_EQ(hero.currentHealth, hero.maxHealth);
  EXPECT_FALSE(enemy.dead);
  EXPECT_FALSE(l.ui->showLoseMenu("Ran out of time.")) << "held: asked again after Resume";
  EXPECT_FALSE(l.ui->lost);
  l.ui->showPauseMenu();
  l.t.frames(1);
  // The same call that did nothing under the pause now kills, so it was the pause that spared the
  // hero.
  hero.decreaseHealth(1000);
  ASSERT_TRUE(hero.dead);
  l.ui->showPauseMenu();  // paused in the frame of the death
  l.t.frames(30);
  EXPECT_FALSE(l.ui->lost) << "no lose screen over the pause menu";
  l.ui->showPauseMenu();
  l.t.frames(2);
  EXPECT_TRUE(l.ui->lost) << "the death is told once play resumes";
}

TEST(Objective, TheWinScreenWaitsForResume) {
  Level l({record(10, 60), record(10, 60)});
  auto& winMenu = l.t.rt->world().create("winMenu");
  winMenu.setActive(false);
  l.ui->ingameUiItems.winMenu = &winMenu;
  l.objective->scores = 10;
  // Completes the record only; the win would be found in the next frame.
  l.t.frames(1);
  l.ui->showPauseMenu();  // in the frame between the completion and the win
  // Seven seconds of frames, longer than the win screen's 5 s delay, must not use up that delay.
  // After Resume, 6 s are enough for it to run in full.
  l.t.frames(7 * 60);
  EXPECT_FALSE(winMenu.activeSelf());
  l.ui->showPauseMenu();
  l.t.frames(6 * 60);
  EXPECT_TRUE(winMenu.activeSelf());
}

}  // namespace
