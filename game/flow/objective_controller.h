#pragma once
// The level objective: reads the saved level, runs the countdown, compares the score with
// the threshold, credits the coins and advances the level on a win.
// Reached by type in the level scene. Written from outside: `scores` (NPC health adds an
// enemy's score at its death), `objectiveIndex` (the in-level screens).
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace game {

class objectiveController : public engine::Component {
 public:
  std::int32_t scores = 0;
  std::int32_t objectiveIndex = 0;
  engine::Ref<engine::SceneObject> winEffect;  // taken from the placed hero's charCombat

  static void describe(engine::TypeBuilder<objectiveController>& t) {
    t.field("scores", &objectiveController::scores)
        .field("objectiveIndex", &objectiveController::objectiveIndex)
        .field("winEffect", &objectiveController::winEffect);
  }
};

}  // namespace game
