#pragma once
// The in-level screens: objective dialogue, pause, help, exit, win and lose.
// Reached by type. The level objective sets `win` and clears `next`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "game/common/saved_keys.h"

namespace game {

class enemyContainer;
class heroManager;
class objectiveController;

class uiController : public engine::Component {
 public:
  // A copy of the main menu's panels; the shipped level scene leaves them empty.
  struct uiMain {
    engine::Ref<engine::SceneObject> mainMenu;
    engine::Ref<engine::SceneObject> lvlSelection;
    engine::Ref<engine::SceneObject> helpMenu;
    static void describe(engine::TypeBuilder<uiMain>& t) {
      t.field("mainMenu", &uiMain::mainMenu).field("lvlSelection", &uiMain::lvlSelection).field("helpMenu", &uiMain::helpMenu);
    }
  };
  struct uiIngame {
    engine::Ref<engine::SceneObject> pauseMenu;
    engine::Ref<engine::SceneObject> winMenu;
    engine::Ref<engine::SceneObject> loseMenu;
    engine::Ref<engine::SceneObject> objectiveMenu;
    engine::Ref<engine::SceneObject> playerControls;
    // Doubles as the record of whether the exit menu is open; no flag exists for it.
    engine::Ref<engine::SceneObject> exitMenu;
    static void describe(engine::TypeBuilder<uiIngame>& t) {
      t.field("pauseMenu", &uiIngame::pauseMenu)
          .field("winMenu", &uiIngame::winMenu)
          .field("loseMenu", &uiIngame::loseMenu)
          .field("objectiveMenu", &uiIngame::objectiveMenu)
          .field("playerControls", &uiIngame::playerControls)
          .field("exitMenu", &uiIngame::exitMenu);
    }
  };
  struct restart {
    // Filled by type in onStart(), replacing a value from the scene; showWinMenu() reaches the
    // selected hero through it.
    engine::Ref<game::heroManager> heroManager;
    static void describe(engine::TypeBuilder<restart>& t);
  };

  engine::Ref<game::enemyContainer> enemyHolder;
  bool paused = false;
  bool lost = false;
  bool win = false;
  bool help = false;
  std::int32_t lvlIndex = 0;
  std::string levelString{kSavedLevel.key};
  // The position is the level number, so an unset entry must keep its place or later buttons would
  // unlock at the wrong level.
  std::vector<engine::Ref<engine::Button>> levelButtons;
  engine::Ref<engine::UiImage> levelSpriteImage;
  engine::Ref<engine::Animator> lvlSpriteAnim;
  engine::Ref<objectiveController> objController;
  // True once the dialogue is toggled or a level is started, false after a loss.
  bool playing = false;
  engine::Ref<engine::Text> reasonText;
  uiMain mainMenuItems;
  uiIngame ingameUiItems;
  restart restartClass;
  engine::AssetRef mainMenuClip;
  engine::AssetRef levelSelectionClip;
  engine::AssetRef winClip;
  engine::AssetRef loseClip;
  engine::Ref<engine::AudioSource> aSource;
  engine::Ref<engine::Button> playButton;
  bool next = false;
  engine::Ref<engine::Button> nextButton;

  static void describe(engine::TypeBuilder<uiController>& t);

  void showObjectiveDialogue();
  // The hero's health: "You are dead." False while game time stands still (the pause or
  // exit dialogue is up): ask again later. A level already won or lost opens nothing.
  bool showLoseMenu(const std::string& reason);
  // Whether the end screens wait: game time stands still under a dialogue.
  bool endScreensHeld() const;
  void showWinMenu();
  void swapNextButton();

  void showPauseMenu();
  void showHelpDialogue();
  void showExitMenu();
  void restartNormal();
  void showMainMenu();
  void backToMainmenu();
  void exitGame();
  void moreGames();
  void rateGame();
  void PrivacyPolicy();
  void playLvlSelectionClip();
  void startGame(int level);
  void enableLevels();
  engine::Sequence showLevelSprite();

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;
  void onLateUpdate() override;
  void onDisable() override;
  // Out of focus or in the background, a level in play waits on the pause menu, its
  // countdown held; coming back does not resume it.
  void onAppPause(bool paused) override;

 private:
  void playOnce(const engine::AssetRef& clip);
  // In a level, a dialogue open holds the controls of play: nothing reaches the hero or
  // the camera behind it.
  void holdPlayUnderDialogues();
  void applyPictureFade();
  void escape();

  float timeScaleBeforeExit_ = 1;
  bool timeHeldByExit_ = false;
  engine::Subscription deaths_;         // the hero's death opens the lose screen
  std::optional<std::string> heldLoss_;  // a death under a dialogue, told when play resumes
};

}  // namespace game
