/*
 * Registers a collider with the physics world while it is enabled and, on a field change, only
 * marks it dirty, leaving the rebuild to the world's next flush.
 */
#include "engine/physics/collider.h"

#include <atomic>

#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {

namespace {
// Scenes may be built on the loader thread.
std::atomic<std::uint64_t> nextOrder{1};
}  // namespace

// Relaxed suffices: only uniqueness matters, and the counter publishes no other data.
Collider::Collider() : order_(nextOrder.fetch_add(1, std::memory_order_relaxed)) {}

Collider::~Collider() {
  if (physics_) physics_->removeCollider(*this);
}

void Collider::onEnable() {
  if (auto* w = detail::physicsWorldOf(*this)) w->addCollider(*this);
}

void Collider::onDisable() {
  if (physics_) physics_->removeCollider(*this);
}

void Collider::changed() {
  if (!state_) return;
  // Without this flag resolveCollider would keep the old shape as long as the scale is unchanged.
  state_->shapeStale = true;
  physics_->markDirty(*state_);
}

void Collider::setTrigger(bool on) {
  if (on == trigger_) return;
  trigger_ = on;
  changed();
}

void Collider::setCenter(const Vec3& c) {
  center_ = c;
  changed();
}

void Collider::refresh() { changed(); }

RigidBody* Collider::attachedRigidbody() const {
  if (!attached()) return nullptr;
  // A body that is not live is passed over, and the walk goes on to the ancestors.
  for (SceneObject* o = &object(); o; o = o->parent())
    if (auto* rb = o->getComponent<RigidBody>(); rb && rb->isLive()) return rb;
  return nullptr;
}

bool Collider::inWorld() const { return state_ && state_->inWorld; }

}  // namespace engine
