/*
 * Turns the player's axes and buttons into calls on the CharacterMotor of the same object. Each
 * frame the two axis values are laid along a forward and a right vector taken from the camera, and
 * the sum, cut to length 1, goes to move() with the crouch and jump states. The motor and camera
 * are held as references between frames; without a motor, updates do nothing.
 */
#include "kits/character/character_player_input.h"

#include <glm/geometric.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"
#include "kits/character/character_motor.h"

namespace kits {

using engine::Vec3;

void CharacterPlayerInput::onStart() {
  motor_ = getComponent<CharacterMotor>();
}

void CharacterPlayerInput::onUpdate() {
  if (!motor_) return;
  engine::Runtime* rt = world().runtime();
  if (!rt) {
    warnOnce("no runtime, so no input");
    return;
  }
  const engine::Input& in = rt->input();
  const float h = in.axis(horizontalAxis);
  const float v = in.axis(verticalAxis);

  // A held camera whose tag no longer matches is dropped, so the next line can look for another.
  if (camera_ && !camera_->compareTag(cameraTag.name)) camera_.reset();
  if (!camera_ && !cameraTag.name.empty()) camera_ = world().findWithTag(cameraTag.name);
  Vec3 forward{0, 0, 1}, right{1, 0, 0};
  if (engine::SceneObject* cam = camera_.get()) {
    const engine::Transform& t = cam->transform();
    Vec3 f = t.forward();
    f.y = 0;
    if (glm::length(f) < 1e-3f) {  // looking straight down: screen up is the camera's up
      f = t.up();
      f.y = 0;
    }
    if (glm::length(f) > 1e-6f) {
      forward = glm::normalize(f);
      right = glm::cross(Vec3(0, 1, 0), forward);
    }
  }
  Vec3 move = forward * v + right * h;
  if (glm::length(move) > 1) move = glm::normalize(move);

  motor_->setRunning(alwaysRun || (!runButton.empty() && in.button(runButton)));
  const bool crouch = !crouchButton.empty() && in.button(crouchButton);
  const bool jump = !jumpButton.empty() && in.buttonDown(jumpButton);
  motor_->move(move, crouch, jump);
}

void CharacterPlayerInput::onDisable() {
  if (motor_) motor_->move(Vec3(0.0f), false, false);
}

}  // namespace kits
