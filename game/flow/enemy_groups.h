#pragma once
// Which objects of the level are live: one enemy group per level under the container, and
// distance culling of a container's children around the placed hero.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "game/common/saved_keys.h"

namespace game {

class heroManager;

// Child i is the enemy group of level i.
class enemyContainer : public engine::Component {
 public:
  std::string levelString{kSavedLevel.key};
  std::int32_t lvlIndex = 0;  // stored when the level key does not exist yet
  std::vector<engine::Ref<engine::SceneObject>> enemyGroups;

  static void describe(engine::TypeBuilder<enemyContainer>& t) {
    t.field("levelString", &enemyContainer::levelString)
        .field("lvlIndex", &enemyContainer::lvlIndex)
        .field("enemyGroups", &enemyContainer::enemyGroups)
        .method("enableEnemies", &enemyContainer::enableEnemies);
  }

  // Activates the group of level `index` and deactivates every other one; an index
  // outside the children leaves them all inactive.
  void enableEnemies(int index);

  void onCreate() override;
  void onStart() override;
};

// Switches off the direct children that are `cullDistance` or further from the hero, and
// on again when he comes near; a child still moving at 10 or more is left as it is.
class cullChilds : public engine::Component {
 public:
  static constexpr float kStillMovingSpeed = 10;

  std::vector<engine::Ref<engine::SceneObject>> children;
  std::vector<engine::Ref<engine::RigidBody>> rb;
  engine::Ref<engine::SceneObject> playerTransform;
  float cullDistance = 50;
  engine::Ref<game::heroManager> heroManager;

  static void describe(engine::TypeBuilder<cullChilds>& t);

  void onStart() override;
  void onUpdate() override;

 private:
  void dropAt(std::size_t i);
};

}  // namespace game
