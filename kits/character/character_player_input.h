#pragma once
// Steers the CharacterMotor on the same object from the player's named axes and buttons,
// relative to the camera: "up" on the stick walks where the camera looks, flattened onto
// the ground. The camera is the object with `cameraTag`; without one, world axes are used
// (+Z forward, +X right).
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "kits/character/character_motor.h"

namespace engine {
class SceneObject;
}

namespace kits {

class CharacterMotor;

class CharacterPlayerInput : public engine::Component {
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  std::string jumpButton = "Jump";
  std::string runButton = "Sprint";     // held: run
  bool alwaysRun = false;               // run without the button (touch screens have none)
  std::string crouchButton = "Crouch";  // held: crouch; unbound names read as released
  engine::Tag cameraTag = "MainCamera";

  static void describe(engine::TypeBuilder<CharacterPlayerInput>& t) {
    t.needs<CharacterMotor>()
        .field("horizontalAxis", &CharacterPlayerInput::horizontalAxis)
        .field("verticalAxis", &CharacterPlayerInput::verticalAxis)
        .field("jumpButton", &CharacterPlayerInput::jumpButton)
        .field("runButton", &CharacterPlayerInput::runButton)
        .field("alwaysRun", &CharacterPlayerInput::alwaysRun)
        .field("crouchButton", &CharacterPlayerInput::crouchButton)
        .field("cameraTag", &CharacterPlayerInput::cameraTag);
  }

  void onStart() override;
  void onUpdate() override;
  void onDisable() override;

 private:
  engine::Ref<CharacterMotor> motor_;
  engine::Ref<engine::SceneObject> camera_;
};

}  // namespace kits
