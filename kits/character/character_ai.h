#pragma once
// Walks a character along its NavAgent's path: the agent only plans (its updatePosition
// and updateRotation are switched off at start) and the CharacterMotor on the same object
// moves the body at the agent's speed. With a target set, the agent's destination follows
// the target every frame; without one, whoever else sets the destination (a wandering
// behaviour) is followed. A stopped agent means the character stands.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class NavAgent;
class SceneObject;
}  // namespace engine

namespace kits {

class CharacterMotor;

class CharacterAI : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> target;

  static void describe(engine::TypeBuilder<CharacterAI>& t) {
    t.field("target", &CharacterAI::target).method("clearTarget", &CharacterAI::clearTarget);
  }

  void setTarget(engine::SceneObject* o);
  // The agent keeps the destination it last had.
  void clearTarget() { target.reset(); }

  void onStart() override;
  void onUpdate() override;
  void onDisable() override;

 private:
  bool findParts();

  engine::Ref<engine::NavAgent> agent_;
  engine::Ref<CharacterMotor> motor_;
  bool warned_ = false;
};

}  // namespace kits
