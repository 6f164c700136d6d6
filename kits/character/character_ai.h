#pragma once
// Walks a character along its NavAgent's path: the agent only plans (its updatePosition
// and updateRotation are switched off at start) and the CharacterMotor on the same object
// moves the body at the agent's speed. With a target set, the agent's destination follows
// the target every frame; without one, whoever else sets the destination (a wandering
// behaviour) is followed. A stopped agent means the character stands.
//
// A walker that makes no progress (less than `stuckDistance` in `stuckTime` seconds while
// it means to move) plans its path again from where it stands; stuck once more right
// after, it drops the destination (without a target), so a wanderer picks another.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/navigation/nav_agent.h"
#include "kits/character/character_motor.h"

namespace engine {
class NavAgent;
class SceneObject;
}  // namespace engine

namespace kits {

class CharacterMotor;

class CharacterAI : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> target;
  float stuckTime = 3.0f;      // seconds
  float stuckDistance = 0.5f;  // metres

  static void describe(engine::TypeBuilder<CharacterAI>& t) {
    t.needs<engine::NavAgent, CharacterMotor>()
        .field("target", &CharacterAI::target)
        .field("stuckTime", &CharacterAI::stuckTime)
        .field("stuckDistance", &CharacterAI::stuckDistance)
        .method("clearTarget", &CharacterAI::clearTarget);
  }

  void setTarget(engine::SceneObject* o);
  // The agent keeps the destination it last had.
  void clearTarget() { target.reset(); }
  // Times the path was planned again because the walker was stuck.
  int replans() const { return replans_; }

  void onStart() override;
  void onUpdate() override;
  void onDisable() override;

 private:
  bool findParts();
  void watchProgress(bool wantsToMove);

  engine::Ref<engine::NavAgent> agent_;
  engine::Ref<CharacterMotor> motor_;
  engine::Vec3 watchFrom_{0.0f};  // where the current watch began
  float watched_ = 0;             // seconds of wanting to move since then
  int strikes_ = 0;               // re-plans in a row without progress
  int replans_ = 0;
};

}  // namespace kits
