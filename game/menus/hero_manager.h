#pragma once
// The hero roster: previews, purchase and selection in the main menu; in the level it
// shows only the selected hero and places it. Reached by type.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/common/saved_keys.h"

namespace engine {
class Prefs;
}
namespace kits {
class Minimap;
}

namespace game {

class heroManager : public engine::Component {
 public:
  enum class type { gameplay, selection };
  friend constexpr std::array<const char*, 2> enumNames(type) { return {"gameplay", "selection"}; }

  struct character {
    std::int32_t charCost = 0;
    std::string charString;  // display name, and the hero's own ownership key
    engine::Ref<engine::SceneObject> characters;
    bool purchased = false;
    static void describe(engine::TypeBuilder<character>& t) {
      t.field("charCost", &character::charCost, {.min = 0, .max = 1000000000, .unit = "coins"})
          .field("charString", &character::charString)
          .field("characters", &character::characters)
          .field("purchased", &character::purchased);
    }
  };

  type managerType = type::gameplay;
  std::int32_t charIndex = 0;
  engine::Ref<engine::SceneObject> selectedCharacter;  // the placed hero, in the level
  std::string charSelectionString{kSavedHero.key};
  std::vector<character> characters;
  std::string levelString{kSavedLevel.key};
  std::int32_t totalCoins = 0;
  std::string coinsString{kSavedCoins.key};
  engine::Ref<engine::Text> coinsText;
  engine::Ref<engine::Text> charNameText;
  engine::Ref<engine::Text> costText;
  engine::Ref<engine::Button> buyButton;
  engine::Ref<engine::Button> selectButton;
  engine::Ref<engine::Text> selectText;  // the select button's label: "Selected" on the current hero
  bool clearPreferences = false;
  std::vector<engine::Ref<engine::SceneObject>> playerPos;
  engine::Ref<kits::Minimap> mapCanvas;

  static void describe(engine::TypeBuilder<heroManager>& t);

  void next();
  void prev();
  void purchase();
  void selectCharacter();
  void previewCharacter(int index);
  // Back on the plinth after browsing: the selected hero, whatever was browsed last.
  void previewSelected();
  void setActiveFalse();
  engine::Vec3 playerPosition(int index) const;
  engine::SceneObject* startPoint(int index) const;  // null when the level has none

  // The record at charIndex, or null when charIndex is outside the roster.
  character* placedRecord();

  void onEnable() override;
  void onStart() override;

  // Whether the saved progress holds the hero saved under `charString` as bought.
  static bool ownedIn(const engine::Prefs& prefs, const std::string& charString);

 private:
  character* at(int index);
  void showHero(int index, bool on);
  void refreshPreview();
  bool owned(const character& c) const;
  int playedIndex() const;  // in the level: the roster index of the hero to place
};

}  // namespace game
