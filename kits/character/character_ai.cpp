#include "kits/character/character_ai.h"

#include <glm/geometric.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "kits/character/character_motor.h"

namespace kits {

using engine::Vec3;

bool CharacterAI::findParts() {
  if (agent_ && motor_) return true;
  agent_ = getComponent<engine::NavAgent>();
  motor_ = getComponent<CharacterMotor>();
  if (!agent_ || !motor_) return false;  // declared needs: only objects built in code lack them
  agent_->updatePosition = false;
  agent_->updateRotation = false;
  return true;
}

void CharacterAI::setTarget(engine::SceneObject* o) { target = o; }

void CharacterAI::onStart() { findParts(); }

void CharacterAI::onUpdate() {
  if (!findParts()) return;
  engine::NavAgent& agent = *agent_;
  CharacterMotor& motor = *motor_;
  if (engine::SceneObject* t = target.get()) agent.setDestination(t->transform().position());

  Vec3 wanted = agent.isLive() && !agent.isStopped() ? agent.desiredVelocity() : Vec3(0.0f);
  wanted.y = 0;
  // Run whenever the agent is meant to go faster than a walk, so its speed is reachable.
  motor.setRunning(agent.speed > motor.walkSpeed);
  // Read after setRunning, which changes it. The motor multiplies the move by this speed, so
  // dividing keeps the agent's pace: 3 m/s wanted at a full 4 gives 0.75.
  const float full = motor.fullSpeed();
  motor.move(full > 0 ? wanted / full : Vec3(0.0f), false, false);
  watchProgress(agent.hasDestination() && glm::length(wanted) > 0.1f);
}

void CharacterAI::watchProgress(bool wantsToMove) {
  const Vec3 at = transform().position();
  if (!wantsToMove || stuckTime <= 0) {
    watched_ = 0;
    watchFrom_ = at;
    return;
  }
  if (glm::length(at - watchFrom_) >= stuckDistance) {
    watched_ = 0;
    watchFrom_ = at;
    strikes_ = 0;
    return;
  }
  watched_ += world().time().deltaTime();
  if (watched_ < stuckTime) return;
  watched_ = 0;
  watchFrom_ = at;
  engine::NavAgent& agent = *agent_;
  ++replans_;
  // With the default 3 s, the first strike re-plans and a second 3 s later drops the destination.
  // With a target, each strike re-plans.
  if (++strikes_ >= 2 && !target) {
    strikes_ = 0;
    agent.resetPath();  // this point cannot be reached from here
    return;
  }
  // The crowd's agent may have drifted from the body: plan afresh from where it stands.
  const Vec3 to = agent.destination();
  agent.warp(at);
  agent.resetPath();
  agent.setDestination(to);
}

void CharacterAI::onDisable() {
  // The motor holds its last move until told otherwise, so it would walk on.
  if (motor_) motor_->move(Vec3(0.0f), false, false);
}

}  // namespace kits
