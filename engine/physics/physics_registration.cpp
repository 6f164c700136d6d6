// The world's set-up and the pair filter, and components signing on and off.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"

namespace engine {
namespace detail {

namespace {

// Bullet objects carry a FilterInfo* as user pointer; shapes carry their ColliderState*.
const FilterInfo* infoOf(const btCollisionObject* o) {
  int tag = o->getUserIndex();
  return tag == kBodyTag || tag == kColliderTag ? static_cast<const FilterInfo*>(o->getUserPointer()) : nullptr;
}

template <class T>
void swapRemove(std::vector<T*>& list, std::ptrdiff_t& slot) {
  if (slot < 0) return;
  auto i = static_cast<std::size_t>(slot);
  list[i] = list.back();
  list[i]->dirtySlot = slot;
  list.pop_back();
  slot = -1;
}

template <class T>
void swapRemoveOwned(std::vector<std::unique_ptr<T>>& list, std::size_t slot) {
  if (slot + 1 != list.size()) {
    std::swap(list[slot], list.back());
    list[slot]->slot = slot;
  }
  list.pop_back();
}

// A body whose colliders are all off: nothing of it can touch anything, so it gets no
// pairs (dozens per sleeping ragdoll near a sense zone otherwise).
bool shapeless(const btCollisionObject* o) {
  if (o->getUserIndex() != kBodyTag) return false;
  const btCollisionShape* s = o->getCollisionShape();
  return s->isCompound() && static_cast<const btCompoundShape*>(s)->getNumChildShapes() == 0;
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  const FilterInfo* fa = infoOf(a);
  const FilterInfo* fb = infoOf(b);
  if (!fa || !fb) return false;
  if (fa->body && fa->body == fb->body) return false;  // a body never meets its own colliders
  if (!fa->body && !fb->body) return false;            // static against static
  if (shapeless(a) || shapeless(b)) return false;       // a body with no colliders: a sleeping ragdoll's limbs
  if (!(((*matrix)[fa->layer & 31] >> (fb->layer & 31)) & 1u)) return false;
  if (!fa->trigger && !fb->trigger && !fa->dynamic && !fb->dynamic) return false;  // kinematic against static
  // Joints that switch off collision between their bodies.
  return a->checkCollideWith(b) && b->checkCollideWith(a);
}

PhysicsWorld::PhysicsWorld(Runtime& rt) : log(rt.log()), world(rt.world()) {
  const Project& p = rt.content().project();
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b)
      if (p.collides(a, b)) matrix[a] |= 1u << b;
  filter.matrix = &matrix;
  dyn.getPairCache()->setOverlapFilterCallback(&filter);
  triggerAlgorithms.registerWith(dispatcher);
  dyn.setGravity(toBt(gravity));
  // Static colliders get their bounds refreshed only when their object moves.
  dyn.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& j : joints) {
    destroyJoint(*j);
    j->comp->physics_ = nullptr;
    j->comp->state_ = nullptr;
  }
  for (auto& b : bodies) {
    if (b->inWorld && !b->parked) dyn.removeRigidBody(b->rb.get());
    b->comp->physics_ = nullptr;
    b->comp->state_ = nullptr;
  }
  for (auto& s : colliders) {
    if (s->object && s->inWorld) dyn.removeCollisionObject(s->object.get());
    s->comp->physics_ = nullptr;
    s->comp->state_ = nullptr;
  }
  joints.clear();
  bodies.clear();
  colliders.clear();
}

void PhysicsWorld::markDirty(ColliderState& s) {
  if (s.dirtySlot >= 0) return;
  s.dirtySlot = static_cast<std::ptrdiff_t>(dirtyColliders.size());
  dirtyColliders.push_back(&s);
}

void PhysicsWorld::markBodyDirty(BodyState& b) {
  if (b.dirtySlot >= 0) return;
  b.dirtySlot = static_cast<std::ptrdiff_t>(dirtyBodies.size());
  dirtyBodies.push_back(&b);
}

void PhysicsWorld::addBody(RigidBody& c) {
  if (c.state_) return;
  auto s = std::make_unique<BodyState>();
  s->comp = &c;
  s->body = s.get();
  s->dynamic = !c.kinematic_;
  s->seq = nextBodySeq++;
  s->slot = bodies.size();
  c.state_ = s.get();
  c.physics_ = this;
  bodies.push_back(std::move(s));
  markBodyDirty(*c.state_);
  writeOrderStale = jointsStale = true;
  // Colliders below may belong to this body now.
  for (Collider* col : c.object().getComponentsInChildren<Collider>())
    if (col->state_) markDirty(*col->state_);
}

void PhysicsWorld::removeBody(RigidBody& c) {
  BodyState* b = c.state_;
  if (!b) return;
  // Bullet must not keep a constraint on a body that left.
  for (auto& j : joints)
    if (j->a == b || j->b == b) destroyJoint(*j);
  jointsStale = true;
  for (ColliderState* s : b->solids) {
    s->body = nullptr;
    s->inWorld = false;
    markDirty(*s);
  }
  for (ColliderState* s : b->triggers) {
    if (s->inWorld) dyn.removeCollisionObject(s->object.get());
    s->inWorld = false;
    s->body = nullptr;
    markDirty(*s);
  }
  if (b->inWorld && !b->parked) dyn.removeRigidBody(b->rb.get());
  swapRemove(dirtyBodies, b->dirtySlot);
  c.state_ = nullptr;
  c.physics_ = nullptr;
  writeOrderStale = true;
  swapRemoveOwned(bodies, b->slot);
}

void PhysicsWorld::addCollider(Collider& c) {
  if (c.state_) return;
  auto s = std::make_unique<ColliderState>();
  s->comp = &c;
  s->regId = nextRegId++;
  s->slot = colliders.size();
  c.state_ = s.get();
  c.physics_ = this;
  colliders.push_back(std::move(s));
  markDirty(*c.state_);
}

void PhysicsWorld::removeCollider(Collider& c) {
  ColliderState* s = c.state_;
  if (!s) return;
  detachCollider(*s);
  removedIds.push_back(s->regId);
  swapRemove(dirtyColliders, s->dirtySlot);
  c.state_ = nullptr;
  c.physics_ = nullptr;
  swapRemoveOwned(colliders, s->slot);
}

void PhysicsWorld::addJoint(CharacterJoint& c) {
  if (c.state_) return;
  auto j = std::make_unique<JointState>();
  j->comp = &c;
  c.state_ = j.get();
  c.physics_ = this;
  joints.push_back(std::move(j));
  jointsStale = true;
}

void PhysicsWorld::removeJoint(CharacterJoint& c) {
  JointState* j = c.state_;
  if (!j) return;
  destroyJoint(*j);
  c.state_ = nullptr;
  c.physics_ = nullptr;
  std::erase_if(joints, [j](const auto& p) { return p.get() == j; });
}

}  // namespace detail
}  // namespace engine
