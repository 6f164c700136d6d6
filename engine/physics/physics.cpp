// The physics service's own face: set-up, stepping, settings and counts. The Bullet
// side is spread over physics_*.cpp by what each part does.
#include "engine/physics/physics.h"

#include "engine/core/world.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"

namespace engine {
namespace detail {

// Null when a link is missing: no object, world, runtime or physics service. Collider::onEnable
// then skips registration, and the constructor below picks up the component if it is live.
PhysicsWorld* physicsWorldOf(const Component& c) {
  if (!c.attached()) return nullptr;
  World* w = c.object().world();
  Runtime* rt = w ? w->runtime() : nullptr;
  Physics* p = rt ? rt->service<Physics>() : nullptr;
  return p ? p->w_.get() : nullptr;
}

}  // namespace detail

Physics::Physics(Runtime& runtime) : w_(std::make_unique<detail::PhysicsWorld>(runtime)) {
  // Components that went live before the service existed.
  runtime.world().forEach([&](SceneObject& o) {
    for (auto& c : o.components()) {
      if (!c->isLive()) continue;
      if (auto* b = dynamic_cast<RigidBody*>(c.get())) w_->addBody(*b);
      else if (auto* col = dynamic_cast<Collider*>(c.get())) w_->addCollider(*col);
      else if (auto* j = dynamic_cast<CharacterJoint*>(c.get())) w_->addJoint(*j);
    }
  });
}

// Defined here, where PhysicsWorld is complete, because unique_ptr needs the full type to delete
// it.
Physics::~Physics() = default;

void Physics::physicsStep(float step) { w_->step(step); }

Vec3 Physics::gravity() const { return w_->gravity; }

void Physics::setGravity(const Vec3& g) {
  w_->gravity = g;
  w_->dyn.setGravity(detail::toBt(g));
  // Bodies carry BT_DISABLE_WORLD_GRAVITY, so the world's setting alone does not reach them. One
  // without an rb yet gets the new value from applyMotion when it is built.
  for (auto& b : w_->bodies)
    if (b->rb && !b->comp->isKinematic() && b->comp->useGravity()) {
      b->rb->setGravity(detail::toBt(g));
      // A sleeping body would otherwise hang where it is until something woke it.
      b->rb->activate();
    }
}

bool Physics::queriesHitTriggers() const { return w_->hitTriggers; }
void Physics::setQueriesHitTriggers(bool on) { w_->hitTriggers = on; }

std::size_t Physics::bodyCount() const {
  std::size_t n = 0;
  // A bool adds 0 or 1; a parked body counts too, since place() leaves inWorld set.
  for (auto& b : w_->bodies) n += b->inWorld;
  return n;
}

std::size_t Physics::colliderCount() const {
  std::size_t n = 0;
  // Solids on a body count as well as standalone colliders; refused ones do not.
  for (auto& s : w_->colliders) n += s->inWorld;
  return n;
}

}  // namespace engine
