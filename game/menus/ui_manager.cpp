/*
 * Runs the main menu: it opens and closes the panels, offers updates and rewarded videos, opens
 * links and loads the level scene. Button methods switch panels directly, while the per-frame
 * update handles the back key and follows a running load. A load starts with scene activation
 * held, and the scene is released only when the player continues. Waits and delayed actions run as
 * sequences in game time, so they need a time scale above zero. Level progress and coins live in
 * the saved preferences, from which the buttons and the hero roster's display are refreshed.
 */
#include "game/menus/ui_manager.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/runtime/runtime.h"
#include "game/common/device_calls.h"
#include "game/common/panels.h"
#include "game/common/saved_progress.h"
#include "game/menus/APIScripts/api_helper.h"
#include "game/menus/ad_manager.h"
#include "game/menus/audio_player.h"
#include "game/menus/hero_manager.h"
#include "game/menus/options_menu.h"

namespace game {

void uiManager::uiMain::describe(engine::TypeBuilder<uiMain>& t) {
  t.field("mainMenu", &uiMain::mainMenu)
      .field("helpMenu", &uiMain::helpMenu)
      .field("exitMenu", &uiMain::exitMenu)
      .field("lvlSelection", &uiMain::lvlSelection)
      .field("charSelection", &uiMain::charSelection)
      .field("loadingScreen", &uiMain::loadingScreen)
      .field("watchVideoPanel", &uiMain::watchVideoPanel)
      .field("watchVideoText", &uiMain::watchVideoText)
      .field("aboutPanel", &uiMain::aboutPanel)
      .field("message1", &uiMain::message1)
      .field("message2", &uiMain::message2)
      .field("noVideoNotice", &uiMain::noVideoNotice)
      .field("noVideoText", &uiMain::noVideoText)
      .field("noVideoMessage", &uiMain::noVideoMessage);
}

// Binds the fields and button handlers to the names used in scenes; a changed string loses what a
// scene has stored or wired under the old one.
void uiManager::describe(engine::TypeBuilder<uiManager>& t) {
  t.field("help", &uiManager::help)
      .field("lvlIndex", &uiManager::lvlIndex)
      .field("mIndex", &uiManager::mIndex)
      .field("levelString", &uiManager::levelString)
      .field("totalLevelString", &uiManager::totalLevelString)
      .field("moreGamesUrlAndroid", &uiManager::moreGamesUrlAndroid)
      .field("rateUsUrlAndroid", &uiManager::rateUsUrlAndroid)
      .field("privacyUrlAndroid", &uiManager::privacyUrlAndroid)
      .field("levelButtons", &uiManager::levelButtons)
      .field("mainMenuItems", &uiManager::mainMenuItems)
      .field("mainMenuClip", &uiManager::mainMenuClip)
      .field("levelSelectionClip", &uiManager::levelSelectionClip)
      .field("loading", &uiManager::loading)
      .field("loadingBar", &uiManager::loadingBar)
      .field("loadingProgress", &uiManager::loadingProgress)
      .field("loadingButton", &uiManager::loadingButton)
      .field("loadingCaption", &uiManager::loadingCaption)
      .field("loadingReadyText", &uiManager::loadingReadyText)
      .field("loadingCompleted", &uiManager::loadingCompleted)
      .field("sceneName", &uiManager::sceneName)
      .field("coinString", &uiManager::coinString)
      .field("reward", &uiManager::reward)
      .field("UpdatePanel", &uiManager::UpdatePanel)
      .method("showHelpDialogue", &uiManager::showHelpDialogue)
      .method("showLevelSelection", &uiManager::showLevelSelection)
      .method("showCharSelection", &uiManager::showCharSelection)
      .method("showWatchVideoPanel", &uiManager::showWatchVideoPanel)
      .method("watchVideo", &uiManager::watchVideo)
      .method("showAboutPanel", &uiManager::showAboutPanel)
      .method("closeWatchVideoPanel", &uiManager::closeWatchVideoPanel)
      .method("returnExit", &uiManager::returnExit)
      .method("quitGame", &uiManager::quitGame)
      .method("startGame", &uiManager::startGame)
      .method("continueLoadingScreen", &uiManager::continueLoadingScreen)
      .method("moreGames", &uiManager::moreGames)
      .method("rateGame", &uiManager::rateGame)
      .method("PrivacyPolicy", &uiManager::PrivacyPolicy)
      .method("UpdateNow", &uiManager::UpdateNow)
      .method("NoUpdate", &uiManager::NoUpdate)
      .method("enableLevels", &uiManager::enableLevels);
}

// Rounds to the nearest whole percent, so 0.456 gives "46". A result of zero gives empty text,
// leaving the label blank at the start of a load.
std::string uiManager::percentText(float progress) {
  const long shown = std::lround(static_cast<double>(progress) * 100.0);
  return shown == 0 ? std::string() : std::to_string(shown);
}

void uiManager::onStart() {
  // The app setting only fills a gap: an address given in the scene wins.
  if (moreGamesUrlAndroid.empty()) moreGamesUrlAndroid = setting(*this, "developerPageUrl");
  if (rateUsUrlAndroid.empty()) rateUsUrlAndroid = setting(*this, "storePageUrl");
  if (privacyUrlAndroid.empty()) privacyUrlAndroid = setting(*this, "privacyPolicyUrl");

  // Leaving a paused level keeps its time scale of 0, which would hold every wait of the
  // menu (the update check, the delayed links) and its turning preview.
  runtime().time().setTimeScale(1);
  startSequence("updateCheck", updateCheck());
  // The banner is requested on each start of the menu, without waiting for the update check.
  requestAd(*this, &AdRequests::ShowBannerAd);
  auto& prefs = runtime().prefs();
  // Only the shipped levels can be current or unlocked, whatever the file says.
  if (const int last = static_cast<int>(levelButtons.size()) - 1; last >= 0) {
    // Both keys are clamped before either is read below, with one save for the two. Five buttons
    // allow 0 to 4; with no buttons there is no valid range and the step is skipped.
    bool clamped = false;
    for (const std::string* key : {&levelString, &totalLevelString})
      if (std::string note = clampSaved(prefs, *key, 0, last); !note.empty()) {
        log(note);
        clamped = true;
      }
    if (clamped) prefs.save();
  }
  bool seeded = false;
  lvlIndex = readOrSeed(prefs, levelString, lvlIndex, &seeded);
  if (seeded) log("Level String Generated.");
  // Unlocked levels must not lag behind the current one. With a current level of 3 and an unlocked
  // value of 1, the branch below raises the unlocked value to 3.
  const std::int32_t total = readOrSeed(prefs, totalLevelString, mIndex, &seeded);
  if (seeded) {
    log("Main Level String Generated.");
  } else if (total < prefs.getInt(levelString)) {
    prefs.setInt(totalLevelString, prefs.getInt(levelString));
    log("Main Level Incremented.");
  }
  // Comes last, because it reads the unlocked value that the steps above may have changed.
  enableLevels();
}

void uiManager::enableLevels() {
  const int unlocked = runtime().prefs().getInt(totalLevelString);
  // The index in the list is the level number, so an unlocked value of 2 opens buttons 0, 1 and 2.
  // An empty slot is skipped but still takes up its number.
  for (std::size_t i = 0; i < levelButtons.size(); ++i)
    if (auto* b = levelButtons[i].get()) b->interactable = static_cast<int>(i) <= unlocked;
}

engine::Sequence uiManager::updateCheck() {
  co_await engine::wait(0.2f);
  // Lives in the sequence's own frame, so the reference passed on the next line stays valid while
  // the request is awaited.
  ApiHelper::Fetch fetch;
  co_await ApiHelper::GetAppDetails(runtime(), fetch);
  // A failed or empty answer ends the check quietly and the menu carries on without an offer.
  if (fetch.failed || !fetch.details) co_return;
  // A version that is not one plain number never offers the update.
  if (ApiHelper::publishedIsNewer(runtime().app().version, *fetch.details).value_or(false)) show(UpdatePanel, true);
}

void uiManager::onUpdate() {
  const auto& in = runtime().input();
  // closeTopPanel() acts as well as answers, so it stands last: it runs only when a key went down
  // and no load is running. The exit dialogue is toggled only if it closed nothing.
  if (!loading && (in.keyDown(engine::key::Escape) || in.keyDown(engine::key::Back)) && !closeTopPanel()) {
    // Read before the toggle, which reverses it. The ad is requested when the key dismisses the
    // exit dialogue, not when it opens it.
    const bool closing = showing(mainMenuItems.exitMenu);
    toggleExit();
    if (closing) requestAd(*this, &AdRequests::ShowInterstitial);
  }
  if (!loading || !async) return;
  if (async->failed()) {
    // A refused level would leave the player on a loading screen whose continue does nothing.
    log("The level scene '" + sceneName + "' could not be loaded (see above); back to the menu.");
    // Clearing the handle and both flags lets startGame() accept a new tap and gives the back key
    // its function again.
    async.reset();
    loading = false;
    loadingCompleted = false;
    show(mainMenuItems.loadingScreen, false);
    show(mainMenuItems.lvlSelection, false);
    show(mainMenuItems.mainMenu, true);
    return;
  }
  const float progress = async->progress();
  // The load counts as ready at 0.9, so the added 0.1 makes the bar full at that same moment.
  if (auto* bar = loadingBar.get()) bar->setFillAmount(progress + 0.1f);
  if (progress < 0.9f) {
    if (auto* t = loadingProgress.get()) t->text = percentText(progress);
  } else {
    // Ready: the percentage gives way to the continue button. This branch repeats each frame while
    // the scene is held, which is harmless because it sets the same states again.
    if (auto* t = loadingProgress.get()) t->object().setActive(false);
    if (auto* b = loadingButton.get()) b->object().setActive(true);
    if (auto* t = loadingCaption.get(); t && !loadingReadyText.empty()) t->text = loadingReadyText;
    // Must stop once the player has continued, or the next frame would take back the permission
    // given by continueLoadingScreen().
    if (!loadingCompleted) async->setAllowActivation(false);
  }
}

// Escape and back close the panel on top, through its own close, so each does what its
// Back button does; false on the bare menu (or with the exit dialogue up). The update
// offer is answered with its own buttons, not dismissed.
bool uiManager::closeTopPanel() {
  // Reports the key as handled without closing anything, which also keeps the exit dialogue from
  // opening over the offer.
  if (showing(UpdatePanel)) return true;
  if (auto* options = world().findFirst<optionsMenu>(); options && showing(options->optionsPanel)) {
    options->hideOptions();
    return true;
  }
  if (showing(mainMenuItems.aboutPanel)) {
    // The show methods used here are toggles. Each is called only after its panel was found
    // showing, so the call closes it.
    showAboutPanel();
    return true;
  }
  if (showing(mainMenuItems.watchVideoPanel)) {
    closeWatchVideoPanel();
    return true;
  }
  if (showing(mainMenuItems.charSelection)) {
    showCharSelection();
    return true;
  }
  if (showing(mainMenuItems.lvlSelection)) {
    showLevelSelection();
    return true;
  }
  // Tests the flag and not the panel, since showHelpDialogue() flips that flag and derives both
  // panels from it.
  if (help) {
    showHelpDialogue();
    return true;
  }
  return false;
}

// The main menu and the exit dialogue swap places, so only one of the two is left showing.
void uiManager::toggleExit() {
  if (showing(mainMenuItems.exitMenu)) {
    show(mainMenuItems.mainMenu, true);
    show(mainMenuItems.exitMenu, false);
  } else {
    show(mainMenuItems.mainMenu, false);
    show(mainMenuItems.exitMenu, true);
  }
}

void uiManager::returnExit() { toggleExit(); }

void uiManager::quitGame() { quitApp(*this); }

void uiManager::showHelpDialogue() {
  // Refused under the exit dialogue, where the toggle would switch the main menu on or off behind
  // it, and during a load.
  if (showing(mainMenuItems.exitMenu) || loading) return;
  help = !help;
  show(mainMenuItems.mainMenu, !help);
  show(mainMenuItems.helpMenu, help);
}

void uiManager::showLevelSelection() { show(mainMenuItems.lvlSelection, !showing(mainMenuItems.lvlSelection)); }

void uiManager::showCharSelection() {
  if (showing(mainMenuItems.charSelection)) {
    audioPlayer::playMusic(mainMenuClip);
    show(mainMenuItems.charSelection, false);
    // Browsing may have left another hero on display, so closing puts the selected one back.
    if (auto* roster = world().findFirst<heroManager>()) roster->previewSelected();
  } else {
    audioPlayer::playMusic(levelSelectionClip);
    show(mainMenuItems.charSelection, true);
  }
}

// Index 0 shows the first message; any other index shows the second.
void uiManager::showWatchVideoPanel(int index) {
  show(mainMenuItems.watchVideoPanel, true);
  if (auto* t = mainMenuItems.watchVideoText.get()) t->text = index == 0 ? mainMenuItems.message1 : mainMenuItems.message2;
}

void uiManager::watchVideo() {
  log("Watch Video Function Is Called.");
  // The offer promises coins: the reward of this ad, and of no other, pays them.
  auto* ads = AdManager::on(world());
  if (!ads) {
    noVideo();
    return;
  }
  // The ad may finish after this menu is gone. The callbacks hold a reference they can test
  // instead of a bare `this`, and do nothing if it has become empty.
  engine::Ref<uiManager> self(this);
  ads->ShowRewardedAdFor(
      [self] {
        if (self) self->creditVideoReward();
      },
      [self] {
        if (self) self->noVideo();
      });
}

// Shared by a missing ad manager and a refused ad: the offer closes and a timed notice takes its
// place.
void uiManager::noVideo() {
  log(mainMenuItems.noVideoMessage);
  show(mainMenuItems.watchVideoPanel, false);
  startSequence("showNoVideoNotice", showNoVideoNotice());
}

engine::Sequence uiManager::showNoVideoNotice() {
  engine::Text* t = mainMenuItems.noVideoText.get();
  if (!t) co_return;
  t->text = mainMenuItems.noVideoMessage;
  // Uses the separate notice object if the scene has one, otherwise the text's own object.
  engine::Ref<engine::SceneObject> shown = mainMenuItems.noVideoNotice ? mainMenuItems.noVideoNotice.get() : &t->object();
  shown->setActive(true);
  // A second refusal restarts the count: the notice stays 3 s after the last one.
  const std::uint32_t mine = ++noVideoNotices_;
  co_await engine::wait(3);
  if (mine != noVideoNotices_) co_return;
  // Looked up again because the object may have been destroyed during the wait.
  if (engine::SceneObject* still = shown.get()) still->setActive(false);
}

void uiManager::showAboutPanel() {
  if (auto* p = mainMenuItems.aboutPanel.get()) p->setActive(!p->activeSelf());
}

void uiManager::closeWatchVideoPanel() { show(mainMenuItems.watchVideoPanel, false); }

void uiManager::creditVideoReward() {
  auto& prefs = runtime().prefs();
  // An empty string means the coins were added, and only then is the progress saved. Otherwise it
  // holds the reason for the log.
  if (std::string why = creditCoins(prefs, coinString, reward); !why.empty()) {
    log("Video reward: " + std::to_string(reward) + " coins not credited: " + why + ".");
  } else {
    prefs.save();
    log("Video reward: " + std::to_string(reward) + " coins credited.");
  }
  show(mainMenuItems.watchVideoPanel, false);  // the offer is kept
  if (auto* roster = world().findFirst<heroManager>(true)) {
    // The roster keeps its own coin total, so it is reread from the saved value; otherwise the
    // hero screen would go on showing the old amount.
    roster->totalCoins = prefs.getInt(coinString);
    if (auto* t = roster->coinsText.get()) t->text = std::to_string(roster->totalCoins);
  }
}

void uiManager::startGame(int level) {
  if (loading) return;  // a second tap would start a second load of the same level
  loading = true;
  show(mainMenuItems.loadingScreen, true);
  // The same scene is loaded whichever level was tapped, so this stored number is what records the
  // choice. It is set before the load begins.
  runtime().prefs().setInt(levelString, level);
  async = runtime().scenes().loadAsync(sceneName);
  // Held from the start: the worker may finish before the next frame update looks.
  if (async) async->setAllowActivation(false);
}

void uiManager::continueLoadingScreen() {
  // Set along with the permission, so that onUpdate() does not hold the scene again on its next
  // pass.
  loadingCompleted = true;
  if (async) async->setAllowActivation(true);
}

// The address is taken by value: the copy belongs to the sequence and outlasts the caller's return
// during the wait.
engine::Sequence uiManager::openLater(std::string url) {
  co_await engine::wait(0.3);
  openLink(*this, url);
}

void uiManager::moreGames() {
  // The ad is requested first and the link follows 0.3 s later. This ad pays no coins, as it is
  // requested without the reward callbacks that watchVideo() passes.
  requestAd(*this, &AdRequests::ShowRewardedAd);
  startSequence("openLater", openLater(moreGamesUrlAndroid));
}

void uiManager::rateGame() {
  requestAd(*this, &AdRequests::ShowInterstitial);
  startSequence("openLater", openLater(rateUsUrlAndroid));
}

// Unlike the two links above, this one opens at once, with no delay after the ad request.
void uiManager::PrivacyPolicy() {
  requestAd(*this, &AdRequests::ShowInterstitial);
  openLink(*this, privacyUrlAndroid);
}

void uiManager::UpdateNow() { openLink(*this, storeDetailsLink(*this)); }

// Declining the update quits the game, by the same call as the exit dialogue, instead of returning
// to the menu.
void uiManager::NoUpdate() { quitApp(*this); }

}  // namespace game
