#include "kits/character/character_motor.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/ground_check.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"

namespace kits {

using engine::Vec3;

namespace {

constexpr Vec3 kUp{0, 1, 0};

Vec3 planar(const Vec3& v) { return {v.x, 0, v.z}; }

}  // namespace

std::string CharacterMotor::who() const { return "CharacterMotor on '" + object().name() + "'"; }

void CharacterMotor::move(const Vec3& direction, bool crouch, bool jump) {
  Vec3 m = planar(direction);
  const float len = glm::length(m);
  if (!(len == len)) m = Vec3(0.0f);  // NaN from a caller must not reach the body
  else if (len > 1) m /= len;
  move_ = m;
  crouchRequest_ = crouch;
  jumpRequest_ = jumpRequest_ || jump;  // held until a fixed step takes it
}

float CharacterMotor::fullSpeed() const {
  float s = walkSpeed;
  if (running_) s *= runMultiplier;
  if (crouched_) s *= crouchMultiplier;
  return s;
}

void CharacterMotor::onStart() {
  if (engine::Runtime* rt = world().runtime()) {
    physics_ = rt->service<engine::Physics>();
    // What the body passes through is no ground to stand on either.
    const auto& project = rt->content().project();
    groundMask_ = groundLayers.bits;
    const int own = object().layer();
    if (own >= 0 && own < engine::Project::kLayers)
      for (int l = 0; l < engine::Project::kLayers; ++l)
        if (!project.collides(own, l)) groundMask_ &= ~(1u << l);
  }
  if (!physics_) log(who() + ": no physics service; the character cannot move");
  findParts();
  animator_ = object().getComponentInChildren<engine::Animator>();
}

bool CharacterMotor::findParts() {
  if (body_ && capsule_) return true;
  const bool first = !capsule_;
  body_ = getComponent<engine::RigidBody>();
  capsule_ = getComponent<engine::CapsuleCollider>();
  if (!body_ || !capsule_) return false;  // declared needs: only objects built in code lack them
  if (first) {
    if (capsule_->direction() != engine::CapsuleCollider::Axis::Y)
      log(who() + ": the CapsuleCollider should stand along Y; crouching and the ground check assume it");
    standHeight_ = std::max(capsule_->height(), 2 * capsule_->radius());
    standCenter_ = capsule_->center();
    footY_ = standCenter_.y - standHeight_ / 2;
    crouched_ = false;
  }
  body_->setFreezeRotation(true, true, true);  // the motor does the turning
  return true;
}

bool CharacterMotor::ownCollider(const engine::Collider& c) const {
  for (const engine::SceneObject* o = &c.object(); o; o = o->parent())
    if (o == &object()) return true;
  return false;
}

engine::GroundQuery CharacterMotor::groundQuery(float reachBelow) const {
  const engine::Transform& t = transform();
  engine::GroundQuery q;
  q.feet = t.transformPoint({standCenter_.x, footY_, standCenter_.z});
  const float r = glm::length(t.transformPoint({capsule_->radius(), 0, 0}) - t.transformPoint({0, 0, 0}));
  q.footRadius = r * 0.9f;
  // Above the highest step, but well inside the capsule.
  q.startAbove = std::min(std::max(stepHeight, 0.0f) + 0.05f, std::max(capsule_->height() * 0.5f, r));
  q.reachBelow = reachBelow;
  q.layerMask = groundMask_;
  q.self = &object();
  return q;
}

void CharacterMotor::checkGround() {
  const bool was = grounded_;
  grounded_ = false;
  if (rising_) {
    if (body_->velocity().y > 0) return;
    rising_ = false;
  }
  if (!physics_) return;
  // Ground a step below still holds one that was standing: walking off a kerb is no fall.
  const float reach = groundCheckDistance + (was ? std::max(stepHeight, 0.0f) : 0.0f);
  grounded_ = engine::onGround(*physics_, groundQuery(reach));
}

void CharacterMotor::stepUp(float dt, Vec3& v) {
  const bool was = climbing_;
  climbing_ = false;
  if (!physics_ || glm::length(move_) < 1e-3f || stepHeight <= 0) {
    if (was && v.y > 0) v.y = 0;
    return;
  }
  const engine::GroundQuery q = groundQuery(0);
  engine::GroundHit hit;
  if (engine::findStepUp(*physics_, q, move_, q.footRadius / 0.9f + 0.1f, stepHeight, hit)) {
    // Up in a few fixed steps rather than one jump, never falling back in between.
    const float most = std::max(0.02f, fullSpeed() * dt * 1.5f);
    transform().translate({0, std::min(hit.height + 0.005f, most), 0});
    if (v.y < 0) v.y = 0;
    climbing_ = true;
  } else if (was && v.y > 0) {
    v.y = 0;  // the step is behind: no hop off its top
  }
}

bool CharacterMotor::headroomBlocked() const {
  if (!physics_) return false;
  const engine::Transform& t = transform();
  const float r = capsule_->radius();
  const float crouchTop = footY_ + std::max(capsule_->height(), 2 * r) - r;  // centre of the top cap now
  const float standTop = footY_ + standHeight_ - r;
  // Spheres a little thinner than the capsule from the crouched top up to the standing
  // one, so walls beside the character do not count.
  const int steps = std::max(1, static_cast<int>(std::ceil((standTop - crouchTop) / r)));
  const float worldR = glm::length(t.transformPoint({r, 0, 0}) - t.transformPoint({0, 0, 0})) * 0.9f;
  const engine::Project* project = nullptr;
  if (engine::Runtime* rt = world().runtime()) project = &rt->content().project();
  std::vector<engine::Collider*> found;
  for (int i = 1; i <= steps; ++i) {
    const float y = crouchTop + (standTop - crouchTop) * static_cast<float>(i) / static_cast<float>(steps);
    physics_->overlapSphere(t.transformPoint({standCenter_.x, y, standCenter_.z}), worldR, found);
    for (engine::Collider* c : found) {
      if (c->isTrigger() || ownCollider(*c)) continue;
      if (project && !project->collides(object().layer(), c->object().layer())) continue;
      return true;
    }
  }
  return false;
}

void CharacterMotor::setCrouched(bool on) {
  const float h = on ? standHeight_ * crouchHeightFactor : standHeight_;
  capsule_->setHeight(h);
  capsule_->setCenter({standCenter_.x, footY_ + std::max(h, 2 * capsule_->radius()) / 2, standCenter_.z});
  crouched_ = on;
}

void CharacterMotor::updateCrouch() {
  const bool want = crouchRequest_ && grounded_;  // a ground stance: the air stands up
  if (want && !crouched_) setCrouched(true);
  else if (!want && crouched_ && !headroomBlocked()) setCrouched(false);
}

void CharacterMotor::turn(float dt, float speedShare) {
  if (glm::length(move_) < 1e-3f) return;
  engine::Transform& t = transform();
  const Vec3 f = t.forward();
  const float current = std::atan2(f.x, f.z);
  float delta = std::remainder(std::atan2(move_.x, move_.z) - current, 2.0f * glm::pi<float>());
  const float rate = stationaryTurnSpeed + (movingTurnSpeed - stationaryTurnSpeed) * speedShare;
  const float most = glm::radians(rate) * dt;
  delta = std::clamp(delta, -most, most);
  if (std::abs(delta) > 1e-6f) t.setRotation(glm::angleAxis(current + delta, kUp));
}

void CharacterMotor::animate(const Vec3& velocity, float speedShare) {
  engine::Animator* a = animator_.get();
  if (!a || !a->isLive()) return;
  if (!paramsKnown_) {
    if (!a->ready()) return;
    paramsKnown_ = true;
    hasForward_ = a->hasParameter("Forward");
    hasTurn_ = a->hasParameter("Turn");
    hasOnGround_ = a->hasParameter("OnGround");
    hasJump_ = a->hasParameter("Jump");
    hasCrouch_ = a->hasParameter("Crouch");
  }
  float turnShare = 0;
  if (glm::length(move_) > 1e-3f) {
    const Vec3 f = transform().forward();
    const float angle = std::remainder(std::atan2(move_.x, move_.z) - std::atan2(f.x, f.z), 2.0f * glm::pi<float>());
    // Positive yaw turns +Z towards +X, which is to the character's right.
    turnShare = std::clamp(angle / glm::pi<float>(), -1.0f, 1.0f);
  }
  if (hasForward_) a->setFloat("Forward", speedShare);
  if (hasTurn_) a->setFloat("Turn", turnShare);
  if (hasOnGround_) a->setBool("OnGround", grounded_);
  if (hasJump_) a->setFloat("Jump", grounded_ ? 0.0f : velocity.y);
  if (hasCrouch_) a->setBool("Crouch", crouched_);
}

void CharacterMotor::knockBack(const Vec3& velocity) { knock_ = {velocity.x, 0, velocity.z}; }

void CharacterMotor::onFixedStep() {
  if (!findParts() || !body_->isLive()) return;
  const float dt = world().time().fixedDeltaTime();
  checkGround();
  const bool jump = jumpRequest_;
  jumpRequest_ = false;

  Vec3 v = body_->velocity();
  if (!body_->isKinematic()) {
    updateCrouch();
    if (grounded_) {
      const Vec3 h = move_ * fullSpeed() + knock_;
      v.x = h.x;
      v.z = h.z;
      if (jump && !crouched_) {
        v.y = jumpSpeed;
        rising_ = true;
        grounded_ = false;
        climbing_ = false;
      } else {
        stepUp(dt, v);
      }
      body_->setVelocity(v);
    }
    // In the air the body keeps its momentum and gravity does the rest.
  } else {
    v = Vec3(0.0f);  // held by someone else (an attack pose, death): stands still
  }
  knock_ *= std::exp(-knockDrag * dt);

  const float top = walkSpeed * std::max(runMultiplier, 1.0f);
  const float speedShare = top > 0 ? std::clamp(glm::length(planar(v)) / top, 0.0f, 1.0f) : 0.0f;
  if (!body_->isKinematic()) turn(dt, speedShare);
  animate(v, speedShare);
}

void CharacterMotor::onDisable() {
  // A motor switched off leaves the body standing rather than sliding on.
  if (body_ && body_->isLive() && !body_->isKinematic()) {
    const Vec3 v = body_->velocity();
    body_->setVelocity({0, v.y, 0});
  }
}

}  // namespace kits
