#pragma once
// The main menu: its panels, the level buttons unlocked by the saved progress, the
// loading screen that holds the level until the player continues, links and the update
// check. Reached by type (the roster calls showWatchVideoPanel).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "game/common/saved_keys.h"

namespace engine {
class AsyncLoad;
}

namespace game {

class uiManager : public engine::Component {
 public:
  struct uiMain {
    engine::Ref<engine::SceneObject> mainMenu;
    engine::Ref<engine::SceneObject> helpMenu;
    engine::Ref<engine::SceneObject> exitMenu;
    engine::Ref<engine::SceneObject> lvlSelection;
    engine::Ref<engine::SceneObject> charSelection;
    engine::Ref<engine::SceneObject> loadingScreen;
    engine::Ref<engine::SceneObject> watchVideoPanel;
    engine::Ref<engine::Text> watchVideoText;
    engine::Ref<engine::SceneObject> aboutPanel;  // the app's details and the "Get data" button
    std::string message1 = "Not Enough Coins, Would You Like To Watch Video And Earn Coins For Free?";
    std::string message2 = "Watch Video And Earn Coins For Free?";
    // Shown for a few seconds when "Watch video" finds no video to play; the text may sit
    // on a card of its own (`noVideoNotice`), else it is shown alone.
    engine::Ref<engine::SceneObject> noVideoNotice;
    engine::Ref<engine::Text> noVideoText;
    std::string noVideoMessage = "No video right now — try again later";
    static void describe(engine::TypeBuilder<uiMain>& t);
  };

  bool help = false;
  std::int32_t lvlIndex = 0;
  std::int32_t mIndex = 0;
  std::string levelString{kSavedLevel.key};
  std::string totalLevelString{kSavedTotalLevel.key};
  // Empty: taken from the settings (developerPageUrl, storePageUrl, privacyPolicyUrl).
  std::string moreGamesUrlAndroid;
  std::string rateUsUrlAndroid;
  std::string privacyUrlAndroid;
  std::vector<engine::Ref<engine::Button>> levelButtons;
  uiMain mainMenuItems;
  engine::AssetRef mainMenuClip;
  engine::AssetRef levelSelectionClip;
  bool loading = false;
  engine::Ref<engine::UiImage> loadingBar;
  engine::Ref<engine::Text> loadingProgress;
  engine::Ref<engine::Button> loadingButton;
  engine::Ref<engine::Text> loadingCaption;  // says loadingReadyText once the level waits for continue
  std::string loadingReadyText;
  std::shared_ptr<engine::AsyncLoad> async;
  bool loadingCompleted = false;
  std::string sceneName = "env";
  std::string coinString{kSavedCoins.key};
  std::int32_t reward = 1000;
  engine::Ref<engine::SceneObject> UpdatePanel;

  static void describe(engine::TypeBuilder<uiManager>& t);

  void showHelpDialogue();
  void showLevelSelection();
  void showCharSelection();
  void showWatchVideoPanel(int index);
  void watchVideo();
  void showAboutPanel();  // toggles it
  void closeWatchVideoPanel();
  void returnExit();
  void quitGame();
  void startGame(int level);
  void continueLoadingScreen();
  void moreGames();
  void rateGame();
  void PrivacyPolicy();
  void UpdateNow();
  void NoUpdate();
  void enableLevels();
  // The reward of a watched video: `reward` coins, saved at once. The ad manager calls it
  // from the reward event of the ad that watchVideo requested, and from nothing else.
  void creditVideoReward();
  // No video to play: the player is told so and the offer closes.
  void noVideo();

  engine::Sequence updateCheck();
  engine::Sequence openLater(std::string url);
  engine::Sequence showNoVideoNotice();

  // The loading screen's percentage: progress × 100 to the nearest whole number, empty at 0.
  static std::string percentText(float progress);

  void onStart() override;
  void onUpdate() override;

 private:
  void toggleExit();
  bool closeTopPanel();
  std::uint32_t noVideoNotices_ = 0;
};

}  // namespace game
