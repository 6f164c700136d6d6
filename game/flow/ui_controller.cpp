/*
 * Runs the screens of a level or menu by switching panels on and off and keeping the flags that go
 * with them. The `paused` flag is shared by the objective dialogue and the pause menu, but only
 * the pause and exit screens change the time scale. A hero's death comes in as an event and opens
 * the lose screen, or waits in `heldLoss_` until an update can show it. Update and late update
 * both turn the open panels into a hold on the play input, so a panel only has to be shown for the
 * hold to follow.
 */
#include "game/flow/ui_controller.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/runtime/runtime.h"
#include "game/common/death.h"
#include "game/common/device_calls.h"
#include "game/common/panels.h"
#include "game/common/saved_progress.h"
#include "game/flow/enemy_groups.h"
#include "game/flow/objective_controller.h"
#include "game/hero/player_health.h"
#include "game/menus/audio_player.h"
#include "game/menus/hero_manager.h"

namespace game {

// Defined here because the class header only forward-declares heroManager, while this file
// includes its full header.
void uiController::restart::describe(engine::TypeBuilder<restart>& t) { t.field("heroManager", &restart::heroManager); }

void uiController::describe(engine::TypeBuilder<uiController>& t) {
  t.field("enemyHolder", &uiController::enemyHolder)
      .field("paused", &uiController::paused)
      .field("lost", &uiController::lost)
      .field("win", &uiController::win)
      .field("help", &uiController::help)
      .field("lvlIndex", &uiController::lvlIndex)
      .field("levelString", &uiController::levelString)
      .field("levelButtons", &uiController::levelButtons)
      .field("levelSpriteImage", &uiController::levelSpriteImage)
      .field("lvlSpriteAnim", &uiController::lvlSpriteAnim)
      .field("objController", &uiController::objController)
      .field("playing", &uiController::playing)
      .field("reasonText", &uiController::reasonText)
      .field("mainMenuItems", &uiController::mainMenuItems)
      .field("ingameUiItems", &uiController::ingameUiItems)
      .field("restartClass", &uiController::restartClass)
      .field("mainMenuClip", &uiController::mainMenuClip)
      .field("levelSelectionClip", &uiController::levelSelectionClip)
      .field("winClip", &uiController::winClip)
      .field("loseClip", &uiController::loseClip)
      .field("aSource", &uiController::aSource)
      .field("playButton", &uiController::playButton)
      .field("next", &uiController::next)
      .field("nextButton", &uiController::nextButton)
      .method("showObjectiveDialogue", &uiController::showObjectiveDialogue)
      .method("showWinMenu", &uiController::showWinMenu)
      .method("swapNextButton", &uiController::swapNextButton)
      .method("showPauseMenu", &uiController::showPauseMenu)
      .method("showHelpDialogue", &uiController::showHelpDialogue)
      .method("showExitMenu", &uiController::showExitMenu)
      .method("restartNormal", &uiController::restartNormal)
      .method("showMainMenu", &uiController::showMainMenu)
      .method("backToMainmenu", &uiController::backToMainmenu)
      .method("exitGame", &uiController::exitGame)
      .method("moreGames", &uiController::moreGames)
      .method("rateGame", &uiController::rateGame)
      .method("PrivacyPolicy", &uiController::PrivacyPolicy)
      .method("playLvlSelectionClip", &uiController::playLvlSelectionClip)
      .method("startGame", &uiController::startGame)
      .method("enableLevels", &uiController::enableLevels)
      .method("showLevelSprite", &uiController::showLevelSprite);
}

// Without a source or a clip this does nothing, so a scene may leave either of them unset.
void uiController::playOnce(const engine::AssetRef& clip) {
  if (auto* s = aSource.get(); s && !clip.empty()) s->playOneShot(clip);
}

// showLoseMenu returns false when the screen has to wait; only then is the message kept for
// onUpdate to try again. A second death that has to wait replaces the first message.
void uiController::onCreate() {
  requestAd(*this, &AdRequests::ShowBannerAd);
  deaths_ = world().events<Death>().subscribe([this](const Death& d) {
    if (d.side == Damageable::Side::hero && !showLoseMenu(d.message)) heldLoss_ = d.message;
  });
}

void uiController::onStart() {
  requestAd(*this, &AdRequests::ShowInterstitial);
  // In a level the clip is the fight's own loop; on a menu screen it plays as the menus do.
  if (ingameUiItems.playerControls) audioPlayer::loopMusic(levelSelectionClip);
  else audioPlayer::playMusic(levelSelectionClip);
  auto& prefs = runtime().prefs();
  bool seeded = false;
  // The saved level has to be read before the enemy holder gets its copy and before enableLevels
  // compares the buttons with it.
  lvlIndex = readOrSeed(prefs, levelString, lvlIndex, &seeded);
  if (seeded) log("Level String Generated.");
  if (auto* holder = enemyHolder.get()) holder->lvlIndex = lvlIndex;
  playOnce(mainMenuClip);
  restartClass.heroManager = world().findFirst<heroManager>();
  enableLevels();
}

// The hold is worked out afresh from the panels at each call, so no show method needs to set or
// clear it. A scene without player controls counts as a menu and is never held.
void uiController::holdPlayUnderDialogues() {
  const uiIngame& in = ingameUiItems;
  const bool level = in.playerControls.get() != nullptr;
  const bool open = level && (showing(in.objectiveMenu) || showing(in.pauseMenu) || showing(in.winMenu) ||
                              showing(in.loseMenu) || showing(in.exitMenu) || showing(mainMenuItems.helpMenu));
  runtime().input().setPlayHeld(open);
}

// No update follows to clear the hold once this component is off, so it is let go here.
void uiController::onDisable() { runtime().input().setPlayHeld(false); }

void uiController::onAppPause(bool appPaused) {
  // `paused` also covers the objective dialogue and a pause menu that is already open. An ended
  // level, or one under the help dialogue, is left as it is too.
  if (!appPaused || !playing || paused || lost || win || help) return;
  if (showing(ingameUiItems.objectiveMenu) || showing(ingameUiItems.exitMenu)) return;
  // Not showPauseMenu: no interstitial for a player who is not looking.
  paused = true;
  // These steps match the opening branch of showPauseMenu, so that its closing branch can undo
  // them. A change to one belongs in the other.
  show(ingameUiItems.pauseMenu, true);
  show(ingameUiItems.playerControls, false);
  runtime().time().setTimeScale(0);
  runtime().log().write("ui: the level is paused while the app is away");
}

void uiController::onUpdate() {
  // Tried again each frame until showLoseMenu returns true, which it also does for a level already
  // won or lost, so a stale death is dropped. It comes before the hold so that a lose screen
  // opened here is counted in the same frame.
  if (heldLoss_ && showLoseMenu(*heldLoss_)) heldLoss_.reset();
  holdPlayUnderDialogues();
  requestAd(*this, &AdRequests::ShowBannerAd);
  const auto& in = runtime().input();
  // Back toggles the exit dialogue directly, whatever else is open, and wins if both keys go down
  // in one frame.
  if (in.keyDown(engine::key::Back)) showExitMenu();
  else if (in.keyDown(engine::key::Escape)) escape();
}

// A desktop's escape steps back one panel, and in play pauses and resumes as the pause
// button does. The objective dialogue, the win and the lose screen stay as they are:
// escape neither starts the clock nor leaves a level the player may want to retry.
void uiController::escape() {
  // The exit dialogue is checked first because it can lie over the pause menu. With both open, the
  // first escape closes the exit dialogue and leaves the time scale at 0, and the second resumes
  // at 1. The other way round, the clock would run behind the exit dialogue.
  if (showing(ingameUiItems.exitMenu)) return showExitMenu();
  if (help) return showHelpDialogue();
  if (showing(ingameUiItems.pauseMenu)) return showPauseMenu();  // resumes, even over a win due
  if (lost || win || showing(ingameUiItems.objectiveMenu) || !playing) return;
  showPauseMenu();
}

void uiController::onLateUpdate() {
  holdPlayUnderDialogues();  // a dialogue opened in this frame's update holds the camera already
  applyPictureFade();
}

// The picture's animator can only move transforms: its clips raise an empty "Picture
// Frame" child from -1 (faded) to 0 (shown), and that height is the picture's opacity.
void uiController::applyPictureFade() {
  auto* image = levelSpriteImage.get();
  auto* anim = lvlSpriteAnim.get();
  if (!image || !anim || !image->isLive()) return;
  for (engine::SceneObject* child : anim->object().children()) {
    if (child->name() != "Picture Frame") continue;
    // A height of -0.25 gives an opacity of 0.75. The clamp keeps a clip that overshoots either
    // end within 0 to 1.
    image->colour.a = std::clamp(1.0f + child->transform().localPosition().y, 0.0f, 1.0f);
    return;
  }
}

// Levels up to and including the saved one are open: with `lvlIndex` 2, buttons 0, 1 and 2 can be
// pressed and button 3 cannot. Empty entries are skipped but still count as a place.
void uiController::enableLevels() {
  for (std::size_t i = 0; i < levelButtons.size(); ++i)
    if (auto* b = levelButtons[i].get()) b->interactable = static_cast<int>(i) <= lvlIndex;
}

// One method opens and closes the dialogue, choosing by `paused`. It leaves the time scale alone
// and stops the enemies by switching off their container instead.
void uiController::showObjectiveDialogue() {
  engine::SceneObject* container = enemyHolder ? &enemyHolder->object() : nullptr;
  if (!paused) {
    paused = true;
    playing = true;
    show(ingameUiItems.objectiveMenu, true);
    show(ingameUiItems.playerControls, false);
    if (container) container->setActive(false);
    if (auto* a = lvlSpriteAnim.get()) a->setBool("fade", true);  // the level's picture fades in
  } else {
    paused = false;
    playing = true;
    show(ingameUiItems.playerControls, true);
    if (container) container->setActive(true);
    // The level being played: the saved one may already be the next, once this one is won.
    auto* objective = objController ? objController.get() : world().findFirst<objectiveController>();
    // The container is already active again here. If the saved level has moved on to 3 while the
    // objective still says 2, the enemies of 2 are enabled; `lvlIndex` serves only when no
    // objective is found.
    if (auto* holder = enemyHolder.get()) holder->enableEnemies(objective ? objective->objectiveIndex : lvlIndex);
    show(ingameUiItems.objectiveMenu, false);
    requestAd(*this, &AdRequests::HideBannerAd);
  }
}

void uiController::showPauseMenu() {
  // No pause after the end; a pause that was open when the level was won still resumes.
  if ((lost || win) && !paused) return;
  if (!paused) {
    requestAd(*this, &AdRequests::ShowInterstitial);
    paused = true;
    show(ingameUiItems.pauseMenu, true);
    show(ingameUiItems.playerControls, false);
    runtime().time().setTimeScale(0);
  } else {
    paused = false;
    show(ingameUiItems.pauseMenu, false);
    show(ingameUiItems.playerControls, true);
    runtime().time().setTimeScale(1);
  }
}

// `paused` is asked as well as the clock because the objective dialogue sets it without stopping
// time.
bool uiController::endScreensHeld() const { return paused || showing(ingameUiItems.exitMenu) || world().time().standingStill(); }

bool uiController::showLoseMenu(const std::string& reason) {
  auto* objective = objController ? objController.get() : world().findFirst<objectiveController>();
  const objectiveController::objectives* o = objective ? objective->current() : nullptr;
  // This comes before the wait below, so a finished level answers true at once and the caller does
  // not keep the death. The objective's own flag is asked too, which covers a completed objective
  // while `win` is still false.
  if (win || lost || (o && o->objectiveCompleted)) return true;  // a won level cannot be lost
  if (endScreensHeld()) return false;
  requestAd(*this, &AdRequests::ShowRewardedAd);
  playOnce(loseClip);
  playing = false;
  lost = true;
  if (auto* t = reasonText.get()) t->text = reason;
  show(ingameUiItems.loseMenu, true);
  show(ingameUiItems.playerControls, false);
  return true;
}

// Sets neither `win` nor `playing` and does not ask endScreensHeld, so a caller has to see to
// those. The selected hero is made invincible so that nothing can kill them behind the win screen;
// any missing link in that chain skips the step.
void uiController::showWinMenu() {
  requestAd(*this, &AdRequests::ShowRewardedInterstitialAd);
  if (auto* roster = restartClass.heroManager.get())
    if (auto* hero = roster->selectedCharacter.get())
      if (auto* health = hero->getComponent<playerHealth>()) health->invincible = true;
  playOnce(winClip);
  show(ingameUiItems.winMenu, true);
  show(ingameUiItems.playerControls, false);
}

void uiController::swapNextButton() {
  if (auto* b = nextButton.get()) b->interactable = false;
}

void uiController::restartNormal() {
  log("Level String Generated.");
  runtime().scenes().load(runtime().scenes().currentIndex());
}

// Reloads the current scene by its index, just as restartNormal does; backToMainmenu is the one
// that loads a fixed scene.
void uiController::showMainMenu() { runtime().scenes().load(runtime().scenes().currentIndex()); }

void uiController::backToMainmenu() {
  requestAd(*this, &AdRequests::ShowRewardedAd);
  runtime().scenes().load(1);
}

void uiController::exitGame() { quitApp(*this); }

void uiController::moreGames() {
  requestAd(*this, &AdRequests::ShowRewardedInterstitialAd);
  openLink(*this, setting(*this, "developerPageUrl"));
}

void uiController::rateGame() {
  requestAd(*this, &AdRequests::ShowRewardedAd);
  openLink(*this, setting(*this, "storePageUrl"));
}

void uiController::PrivacyPolicy() {
  requestAd(*this, &AdRequests::ShowInterstitial);
  openLink(*this, setting(*this, "privacyPolicyUrl"));
}

// While the exit dialogue is open the level's clock is held, and it runs again as it
// was (held still under the pause screen) when the dialogue closes.
void uiController::showExitMenu() {
  requestAd(*this, &AdRequests::ShowInterstitial);
  auto& time = runtime().time();
  if (showing(ingameUiItems.exitMenu)) {
    if (auto* b = playButton.get()) b->object().setActive(true);
    show(ingameUiItems.exitMenu, false);
    // Opened over the pause menu, the remembered scale is 0 and stays 0 on closing; opened in
    // play, it goes from 1 to 0 and back to 1. The flag leaves the clock alone if the panel was
    // active without having been opened through here.
    if (timeHeldByExit_) time.setTimeScale(timeScaleBeforeExit_);
    timeHeldByExit_ = false;
  } else {
    if (auto* b = playButton.get()) b->object().setActive(false);
    // The level selection is closed for good: closing the exit dialogue brings back the play
    // button but not this panel.
    if (showing(mainMenuItems.lvlSelection)) show(mainMenuItems.lvlSelection, false);
    show(ingameUiItems.exitMenu, true);
    timeScaleBeforeExit_ = time.timeScale();
    timeHeldByExit_ = true;
    time.setTimeScale(0);
  }
}

// The flag and the panel change together, and escape and onAppPause rely on the flag. Refused
// under the exit dialogue so that the two do not stack.
void uiController::showHelpDialogue() {
  if (showing(ingameUiItems.exitMenu)) return;
  help = !help;
  show(mainMenuItems.helpMenu, help);
}

void uiController::playLvlSelectionClip() { playOnce(levelSelectionClip); }

// The chosen level goes to the enemy holder and the objective, while `lvlIndex` keeps the saved
// progress that enableLevels reads.
void uiController::startGame(int level) {
  show(mainMenuItems.mainMenu, false);
  show(mainMenuItems.lvlSelection, false);
  if (auto* holder = enemyHolder.get()) holder->lvlIndex = level;
  if (auto* obj = objController.get()) obj->objectiveIndex = level;
  playing = true;
  startSequence("showLevelSprite", showLevelSprite());
}

engine::Sequence uiController::showLevelSprite() {
  log("Showing lvl sprite.");
  if (auto* a = lvlSpriteAnim.get()) a->setBool("fade", true);
  co_await engine::waitUntil([this] { return runtime().time().time() > 8.0; });
  log("Fading lvl sprite.");
  if (auto* a = lvlSpriteAnim.get()) a->setBool("fade", false);
  stopAllSequences();
}

}  // namespace game
