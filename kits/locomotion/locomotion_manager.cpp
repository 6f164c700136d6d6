/*
 * Decides which behaviours get the fixed-step and late-frame hooks, and gives them shared ground,
 * camera and input state. The active, default and lock slots hold type codes, while the behaviour
 * list and the override set hold references, so a code is resolved through the list whenever its
 * behaviour is needed. A behaviour must therefore be registered before it can be activated. Each
 * fixed step refreshes the ground state before the hooks run, so behaviours and stepUp() work with
 * the current result.
 */
#include "kits/locomotion/locomotion_manager.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"
#include "kits/locomotion/locomotion_behaviour.h"

namespace kits {

using engine::Vec3;

namespace {

// Gives exactly zero when hardly any horizontal length is left, instead of dividing by it; callers
// compare with zero to detect "no direction".
Vec3 flat(Vec3 v) {
  v.y = 0;
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3(0.0f);
}

}  // namespace

void LocomotionManager::describe(engine::TypeBuilder<LocomotionManager>& t) {
  t.needs<engine::RigidBody>()
      .field("playerCamera", &LocomotionManager::playerCamera)
      .field("horizontalAxis", &LocomotionManager::horizontalAxis)
      .field("verticalAxis", &LocomotionManager::verticalAxis)
      .field("sprintButton", &LocomotionManager::sprintButton)
      .field("groundLayers", &LocomotionManager::groundLayers)
      .field("groundCheckDistance", &LocomotionManager::groundCheckDistance, {.min = 0, .max = 10, .unit = "m"})
      .field("stepHeight", &LocomotionManager::stepHeight, {.min = 0, .max = 2, .unit = "m"});
}

// --- Behaviours ---

void LocomotionManager::prune() {
  auto dead = [](const engine::Ref<LocomotionBehaviour>& r) { return !r; };
  std::erase_if(behaviours_, dead);
  std::erase_if(overriding_, dead);
}

void LocomotionManager::registerBehaviour(LocomotionBehaviour& b) {
  prune();
  for (auto& r : behaviours_)
    if (r.get() == &b) return;
  behaviours_.emplace_back(&b);
}

void LocomotionManager::unregisterBehaviour(LocomotionBehaviour& b) {
  std::erase_if(behaviours_, [&](const engine::Ref<LocomotionBehaviour>& r) { return !r || r.get() == &b; });
  // Done after the list removal, so the lookup inside can no longer find b, while another active
  // behaviour still hears that the override ended.
  revokeOverride(b);
  // A lock or the active slot held by a type that is gone would never be given back.
  if (!behaviour(b.code())) {
    if (lockedBy_ == b.code()) lockedBy_ = 0;
    // The default's code takes over the slot, or 0 when the default is the very type that is
    // leaving.
    if (activeCode_ == b.code()) activeCode_ = defaultCode_ == b.code() ? 0 : defaultCode_;
    if (defaultCode_ == b.code()) defaultCode_ = 0;
  }
}

// Components of one type share a code; the one registered first is returned.
LocomotionBehaviour* LocomotionManager::behaviour(std::int32_t code) const {
  for (auto& r : behaviours_)
    if (r && r->code() == code) return r.get();
  return nullptr;
}

void LocomotionManager::setDefaultBehaviour(std::int32_t code) {
  // Stored even if the activation below is refused by a lock or finds no such behaviour, so a
  // later revertToDefault can still use it.
  defaultCode_ = code;
  if (activeCode_ == 0) activate(code);
}

bool LocomotionManager::activate(std::int32_t code) {
  if (lockedBy_ != 0 && lockedBy_ != code) return false;
  // Already active counts as success, without a second round of notifications.
  if (code == activeCode_) return true;
  // Looked up before the old behaviour is told to stop, so an unknown code changes nothing.
  LocomotionBehaviour* next = behaviour(code);
  if (!next) return false;
  if (LocomotionBehaviour* prev = behaviour(activeCode_)) prev->onDeactivated();
  // Written between the two notices: onDeactivated still sees the old code as active, onActivated
  // already sees the new one.
  activeCode_ = code;
  next->onActivated();
  // The notice sent when the override began went to the previous behaviour, so the newcomer needs
  // its own.
  if (isOverridden()) next->onOverridden();
  return true;
}

bool LocomotionManager::revertToDefault(std::int32_t code) {
  // A behaviour that has already been replaced cannot push out its successor by reverting late.
  if (activeCode_ != code || defaultCode_ == 0) return false;
  return activate(defaultCode_);
}

// --- Overrides ---

bool LocomotionManager::overrideWith(LocomotionBehaviour& b) {
  prune();
  if (isOverriding(b)) return false;
  // Read before the insertion: with A overriding and B joining, the active behaviour hears of A
  // only.
  const bool first = overriding_.empty();
  overriding_.emplace_back(&b);
  if (first)
    if (LocomotionBehaviour* active = behaviour(activeCode_); active && active != &b) active->onOverridden();
  return true;
}

bool LocomotionManager::revokeOverride(LocomotionBehaviour& b) {
  auto it = std::find_if(overriding_.begin(), overriding_.end(),
                         [&](const engine::Ref<LocomotionBehaviour>& r) { return r.get() == &b; });
  if (it == overriding_.end()) return false;
  overriding_.erase(it);
  // Entries of destroyed behaviours go before the emptiness test, or they would hold back the end
  // notice.
  prune();
  if (overriding_.empty())
    if (LocomotionBehaviour* active = behaviour(activeCode_); active && active != &b) active->onOverrideEnded();
  return true;
}

bool LocomotionManager::isOverriding(const LocomotionBehaviour& b) const {
  return std::any_of(overriding_.begin(), overriding_.end(),
                     [&](const engine::Ref<LocomotionBehaviour>& r) { return r.get() == &b; });
}

// --- Lock ---

bool LocomotionManager::lockTemporarily(std::int32_t code) {
  if (code == 0) return false;
  // With the lock free, code 7 takes it and gets true; code 9 then finds 7 stored and gets false.
  if (lockedBy_ == 0) lockedBy_ = code;
  return lockedBy_ == code;
}

bool LocomotionManager::unlockTemporarily(std::int32_t code) {
  if (code == 0 || lockedBy_ != code) return false;
  // Takes are not counted: one release frees the lock however often its holder took it.
  lockedBy_ = 0;
  return true;
}

// --- Shared state ---

engine::Animator* LocomotionManager::animator() const { return getComponentInChildren<engine::Animator>(); }

engine::RigidBody* LocomotionManager::body() const { return getComponent<engine::RigidBody>(); }

engine::Transform* LocomotionManager::cameraTransform() const {
  if (auto* o = playerCamera.get()) return &o->transform();
  if (!cameraFound_) {
    // Searched at most once a frame while there is none.
    const std::uint64_t frame = world().time().frameCount();
    // The starting value of all ones matches no ordinary frame count, so the first call does
    // search.
    if (cameraSearchFrame_ != frame) {
      cameraSearchFrame_ = frame;
      cameraFound_ = world().findWithTag("MainCamera");
    }
  }
  return cameraFound_ ? &cameraFound_->transform() : nullptr;
}

Vec3 LocomotionManager::cameraForwardFlat() const {
  const engine::Transform* cam = cameraTransform();
  Vec3 f = flat(cam ? cam->forward() : transform().forward());
  // Looking straight down: the camera's up points where it faces.
  if (f == Vec3(0.0f) && cam) f = flat(cam->up());
  return f;
}

Vec3 LocomotionManager::cameraRightFlat() const {
  const Vec3 f = cameraForwardFlat();
  return Vec3(f.z, 0, -f.x);  // +X when facing +Z
}

engine::Vec2 LocomotionManager::moveInput() const {
  if (!world().runtime()) return {0, 0};
  const engine::Input& in = runtime().input();
  return {in.axis(horizontalAxis), in.axis(verticalAxis)};
}

bool LocomotionManager::canSprint() const {
  // One refusal is enough, even from a behaviour that is not running; an empty list allows
  // sprinting.
  return std::all_of(behaviours_.begin(), behaviours_.end(),
                     [](const engine::Ref<LocomotionBehaviour>& r) { return !r || r->allowsSprint(); });
}

bool LocomotionManager::isSprinting() const {
  if (!world().runtime() || !canSprint()) return false;
  return runtime().input().button(sprintButton) && glm::length(moveInput()) > 0.1f;
}

void LocomotionManager::turnToward(const Vec3& direction, float rate, float dt) {
  const Vec3 d = flat(direction);
  if (d == Vec3(0.0f)) return;
  // Yaw is measured from +Z toward +X: a direction of +Z gives 0 degrees, +X gives 90.
  const engine::Quat want = glm::angleAxis(std::atan2(d.x, d.z), Vec3(0, 1, 0));
  // The exponential makes the easing independent of step length: at rate 10 a 0.02 s step covers
  // about 18% of the remaining turn, and two such steps cover as much as one of 0.04 s. A rate of
  // 0 or less turns at once.
  const float k = rate <= 0 ? 1.0f : 1.0f - std::exp(-rate * dt);
  transform().setRotation(glm::normalize(glm::slerp(transform().rotation(), want, k)));
}

// --- Hooks ---

void LocomotionManager::onStart() {
  if (auto* rb = body()) rb->setFreezeRotation(true, true, true);
}

// Calls fn on every live override in the order they joined, or on the active behaviour when there
// are none. Overrides that are present but not live still keep the active one from running.
template <class Fn>
void LocomotionManager::runHooks(Fn&& fn) {
  prune();
  if (!overriding_.empty()) {
    // A copy: a hook may revoke its own override.
    auto now = overriding_;
    // Tested per entry, because an earlier hook in this loop may have destroyed a later behaviour.
    for (auto& r : now)
      if (r && r->isLive()) fn(*r);
    return;
  }
  if (LocomotionBehaviour* active = behaviour(activeCode_); active && active->isLive()) fn(*active);
}

void LocomotionManager::onFixedStep() {
  checkGround();
  runHooks([](LocomotionBehaviour& b) { b.locomotionFixedStep(); });
}

void LocomotionManager::onLateUpdate() {
  runHooks([](LocomotionBehaviour& b) { b.locomotionLateUpdate(); });
}

engine::GroundQuery LocomotionManager::groundQuery(float reachBelow) const {
  const engine::Transform& t = transform();
  engine::GroundQuery q;
  // Without a capsule the query is a single point at the object's position.
  q.feet = t.position();
  q.footRadius = 0;
  q.startAbove = 0.5f;
  if (auto* cap = getComponent<engine::CapsuleCollider>()) {
    const float scale = t.localScale().y;
    // A capsule cannot be shorter than its two caps, so the radius is the least half height.
    // Height 1.8 and radius 0.3 at scale 1 give 0.9, which puts the feet 0.9 below the centre.
    const float half = std::max(cap->height() * 0.5f, cap->radius()) * scale;
    q.feet = t.transformPoint(cap->center()) - Vec3(0, half, 0);
    // stepUp() divides by the same 0.9 to get the full radius back, so the two must change
    // together.
    q.footRadius = cap->radius() * std::abs(t.localScale().x) * 0.9f;
    // Above the highest step, but inside the capsule.
    q.startAbove = std::min(std::max(stepHeight, 0.0f) + 0.05f, half);
  }
  q.reachBelow = reachBelow;
  q.layerMask = groundLayers.bits;
  // The range test matters because shifting a 32-bit value by 32 or more, or by a negative count,
  // is undefined.
  if (object().layer() >= 0 && object().layer() < 32) q.layerMask &= ~(1u << object().layer());
  q.self = &object();
  return q;
}

void LocomotionManager::checkGround() {
  // Kept before the reset, since it sets the reach below: with the default fields 0.45 m when the
  // hero was grounded, 0.15 m when airborne.
  const bool was = grounded_;
  grounded_ = false;
  if (!world().runtime()) return;
  auto* physics = runtime().service<engine::Physics>();
  if (!physics) return;
  // A step below still holds a hero that was standing: stepping off a kerb is no fall.
  grounded_ = engine::onGround(*physics, groundQuery(groundCheckDistance + (was ? std::max(stepHeight, 0.0f) : 0.0f)));
}

bool LocomotionManager::stepUp(const Vec3& direction, float speed, float dt) {
  if (!grounded_ || stepHeight <= 0 || !world().runtime()) return false;
  auto* physics = runtime().service<engine::Physics>();
  if (!physics) return false;
  const engine::GroundQuery q = groundQuery(0);
  engine::GroundHit hit;
  // Looks ahead by the full capsule radius plus 0.1, so 0.4 for a radius of 0.3.
  if (!engine::findStepUp(*physics, q, direction, q.footRadius / 0.9f + 0.1f, stepHeight, hit)) return false;
  // A few fixed steps up rather than one pop.
  const float most = std::max(0.02f, std::abs(speed) * dt * 1.5f);
  // At 5 m/s and a 0.02 s step the limit is 0.15, so a hit height of 0.3 is climbed over several
  // calls. The floor of 0.02 keeps a very slow hero rising too.
  transform().translate({0, std::min(hit.height + 0.005f, most), 0});
  return true;
}

}  // namespace kits
