#pragma once
// The hero roster: previews, purchase and selection in the main menu; in the level it
// shows only the selected hero and places it. Reached by type.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace game {

class heroManager : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> selectedCharacter;  // the placed hero, in the level
  std::int32_t charIndex = 0;

  static void describe(engine::TypeBuilder<heroManager>& t) {
    t.field("selectedCharacter", &heroManager::selectedCharacter).field("charIndex", &heroManager::charIndex);
  }
};

}  // namespace game
