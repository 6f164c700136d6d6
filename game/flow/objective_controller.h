#pragma once
// The level objective: reads the saved level, runs the countdown, compares the score with
// the threshold, credits the coins and advances the level on a win. A completed level cannot
// be lost: its clock stops and the hero is spared.
// Reached by type in the level scene. Written from outside: `scores` (NPC health adds an
// enemy's score at its death), `objectiveIndex` (the in-level screens).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"
#include "game/common/saved_keys.h"

namespace game {

class CharHealth;
class enemyContainer;
class uiController;

class objectiveController : public engine::Component {
 public:
  // One level's objective.
  static constexpr float kMaxLevelSeconds = 3600;

  struct objectives {
    std::vector<engine::Ref<CharHealth>> enemies;  // not consulted by the objective
    engine::Ref<engine::SceneObject> superSoldier;
    std::vector<engine::Ref<CharHealth>> civilians;  // not consulted by the objective
    bool objectiveCompleted = false;
    std::string lvlDisc;
    std::string objectiveDisc;
    std::string winMessage;
    std::int32_t maxScores = 0;
    engine::AssetRef levelSprite;
    std::string gameOverMessage = "Ran out of time.";
    bool hasSuperSoldier = false;
    float maxTime = 0;
    float timeRemaining = 0;

    static void describe(engine::TypeBuilder<objectives>& t);
  };

  std::int32_t scores = 0;
  std::vector<objectives> objClass;
  std::string coinsString{kSavedCoins.key};
  std::string levelString{kSavedLevel.key};
  std::string totalLevelString{kSavedTotalLevel.key};
  std::int32_t objectiveIndex = 0;
  engine::Ref<engine::Text> lvlText;
  engine::Ref<engine::Text> objectiveDiscription;
  engine::Ref<engine::Text> winText;
  engine::Ref<engine::Text> scoreText;
  engine::Ref<engine::Text> coinsEarnedText;  // on the win screen: what the win credited
  float textTypeDelay = 0.2f;
  engine::Ref<uiController> uiManager;
  bool removeObjectivePreferences = false;
  engine::Ref<engine::Text> timeText;
  engine::Ref<engine::SceneObject> winEffect;  // taken from the placed hero's charCombat
  engine::Ref<enemyContainer> enemyHolder;

  static void describe(engine::TypeBuilder<objectiveController>& t);

  void setScores();
  engine::Sequence TypeText(std::string someString, engine::Ref<engine::Text> someText);
  engine::Sequence showLevelSprite();
  void initialize();
  engine::Sequence showWin();
  void decreaseTime();
  void incrementLevel();  // sets the key; setScores saves it with the rest of the win
  void resetObjective();

  // The record being played, or null when there is none.
  objectives* current();

  // The countdown's text: remaining seconds rounded half to even, " / ", the length.
  static std::string countdownText(float remaining, float maxTime);
  // The score with the level's target ("20 / 60"); the score alone without a record.
  static std::string scoreLine(std::int32_t scores, const objectives* record);
  static std::string coinsEarnedLine(std::int32_t coins);  // "+60 coins"

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

 private:
  void spareHero();
  bool winRoarWithoutAnimator_ = false;  // stands in for "winRoar" on a hero with no animator
  engine::Subscription deaths_;  // every NPC's death adds its score
};

}  // namespace game
