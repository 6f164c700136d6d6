#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"

namespace engine {
namespace detail {

PhysicsWorld* physicsWorldOf(const Component& c) {
  if (!c.attached()) return nullptr;
  World* w = c.object().world();
  Runtime* rt = w ? w->runtime() : nullptr;
  Physics* p = rt ? rt->service<Physics>() : nullptr;
  return p ? p->w_.get() : nullptr;
}

namespace {

// Bullet objects carry a FilterInfo* as user pointer; shapes carry their ColliderState*.
const FilterInfo* infoOf(const btCollisionObject* o) {
  int tag = o->getUserIndex();
  return tag == kBodyTag || tag == kColliderTag ? static_cast<const FilterInfo*>(o->getUserPointer()) : nullptr;
}

bool inMask(std::uint32_t mask, int layer) { return layer >= 0 && layer < 32 && ((mask >> layer) & 1u); }

Vec3 worldScale(const glm::mat4& m) {
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

int depthOf(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

btTransform colliderPose(const Collider& c) {
  const Transform& t = c.transform();
  return toBt(t.transformPoint(c.center()), t.rotation());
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

float dampingOf(float drag) { return drag <= 0 ? 0.0f : std::clamp(1.0f - std::exp(-drag), 0.0f, 1.0f); }

// Runs `fn` on the live components of `o`; hooks may add components as they go.
template <class F>
void eachLive(SceneObject& o, F&& fn) {
  const auto& comps = o.components();
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c->isLive()) fn(*c);
  }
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
    if (b->inWorld) dyn.removeRigidBody(b->rb.get());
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

// ---- registration -----------------------------------------------------------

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
  if (b->inWorld) dyn.removeRigidBody(b->rb.get());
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

// ---- building -------------------------------------------------------------------

void PhysicsWorld::detachCollider(ColliderState& s) {
  if (s.body) {
    auto& solids = s.body->solids;
    auto it = std::find(solids.begin(), solids.end(), &s);
    if (it != solids.end()) {
      solids.erase(it);
      markBodyDirty(*s.body);
    }
    std::erase(s.body->triggers, &s);
  }
  if (s.object && s.inWorld && s.object->getBroadphaseHandle()) dyn.removeCollisionObject(s.object.get());
  s.inWorld = false;
  s.body = nullptr;
}

void PhysicsWorld::resolveCollider(ColliderState& s) {
  detachCollider(s);
  Collider& c = *s.comp;
  SceneObject& o = c.object();
  BodyState* body = nullptr;
  for (SceneObject* p = &o; p && !body; p = p->parent())
    if (auto* rb = p->getComponent<RigidBody>(); rb && rb->state_) body = rb->state_;

  Vec3 scale = worldScale(o.transform().localToWorld());
  if (s.shapeStale || !s.shape.shape || scale != s.builtScale) {
    s.shape = BuiltShape{};
    c.buildShape(s.shape, scale);
    s.shape.shape->setUserPointer(&s);
    s.builtScale = scale;
    s.shapeStale = false;
  }
  s.trigger = c.trigger_;
  s.layer = o.layer();
  s.refused = false;
  if (body && c.staticOnly()) {
    s.refused = true;
    log.write(c.type().displayName() + " on '" + o.name() + "' is under the rigid body on '" +
              body->comp->object().name() + "': this shape is static only, so it is left out of the simulation");
    return;
  }
  s.body = body;
  s.dynamic = body && body->dynamic;
  if (body && !c.trigger_) {
    body->solids.push_back(&s);
    markBodyDirty(*body);
    return;
  }
  if (body) body->triggers.push_back(&s);
  placeStandalone(s);
}

void PhysicsWorld::placeStandalone(ColliderState& s) {
  if (!s.object) {
    s.object = std::make_unique<btCollisionObject>();
    s.object->setUserIndex(kColliderTag);
    s.object->setUserPointer(static_cast<FilterInfo*>(&s));
  }
  btCollisionObject* obj = s.object.get();
  obj->setCollisionShape(s.shape.shape.get());
  int flags = s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj->setCollisionFlags(flags);
  // Static colliders sleep, so bodies resting on them sleep too; followers never do.
  obj->forceActivationState(s.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  s.synced = s.comp->transform().localToWorld();
  btTransform x = colliderPose(*s.comp);
  obj->setWorldTransform(x);
  obj->setInterpolationWorldTransform(x);
  dyn.addCollisionObject(obj, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  s.inWorld = true;
}

btVector3 PhysicsWorld::inertiaOf(BodyState& b) const {
  btVector3 inertia(0, 0, 0);
  const btCollisionShape* shape = b.rb->getCollisionShape();
  float m = b.comp->mass_;
  if (shape->isCompound() && static_cast<const btCompoundShape*>(shape)->getNumChildShapes() == 0) {
    // No colliders: a 1 m ball, so the body still turns sensibly.
    float i = 0.4f * m * 0.25f;
    return {i, i, i};
  }
  shape->calculateLocalInertia(m, inertia);
  return inertia;
}

void PhysicsWorld::applyBodySettings(BodyState& b) {
  RigidBody& c = *b.comp;
  btRigidBody* rb = b.rb.get();
  // Bullet damps by (1 - d)^dt; drag d keeps e^-d of the speed per second.
  rb->setDamping(dampingOf(c.drag_), dampingOf(c.angularDrag_));
  rb->setLinearFactor(btVector3(c.freezePositionX_ ? 0 : 1, c.freezePositionY_ ? 0 : 1, c.freezePositionZ_ ? 0 : 1));
  rb->setAngularFactor(btVector3(c.freezeRotationX_ ? 0 : 1, c.freezeRotationY_ ? 0 : 1, c.freezeRotationZ_ ? 0 : 1));
  // Bullet's factors only scale what forces and contacts add: motion already under way
  // along a frozen axis would go on for ever.
  rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor());
  rb->setAngularVelocity(rb->getAngularVelocity() * rb->getAngularFactor());
}

void PhysicsWorld::applyMotion(BodyState& b) {
  RigidBody& c = *b.comp;
  btRigidBody* rb = b.rb.get();
  const int keep = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  // setMassProps marks a massless body static, so the flags come after it.
  if (c.kinematic_) {
    rb->setMassProps(0, btVector3(0, 0, 0));
    rb->setCollisionFlags(keep | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->forceActivationState(DISABLE_DEACTIVATION);
    rb->setGravity(btVector3(0, 0, 0));
  } else {
    rb->setMassProps(c.mass_, inertiaOf(b));
    b.mass = c.mass_;
    rb->setCollisionFlags(keep);
    if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
    rb->activate(true);
    rb->setGravity(c.gravity_ ? toBt(gravity) : btVector3(0, 0, 0));
  }
  rb->updateInertiaTensor();
  b.dynamic = !c.kinematic_;
  for (ColliderState* t : b.triggers) t->dynamic = b.dynamic;
}

void PhysicsWorld::teleport(BodyState& b) {
  const Transform& t = b.comp->transform();
  b.lastPos = t.position();
  b.lastRot = t.rotation();
  btTransform x = toBt(b.lastPos, b.lastRot);
  b.rb->setWorldTransform(x);
  b.rb->setInterpolationWorldTransform(x);
  if (!b.comp->kinematic_) b.rb->activate(true);
}

void PhysicsWorld::setKinematic(BodyState& b) {
  if (!b.rb) return;  // built later with the new flag
  if (!b.comp->kinematic_) teleport(b);  // start from the pose the transform has now
  applyMotion(b);
  if (b.inWorld) {
    refreshProxy(b.rb.get());
    for (ColliderState* t : b.triggers) refreshProxy(t->object.get());
  }
  jointsStale = true;
}

void PhysicsWorld::bodyFieldsChanged(BodyState& b) {
  RigidBody& c = *b.comp;
  if (!b.rb) return;  // built later from the fields
  if (!(c.mass_ > 0)) {
    log.write("RigidBody on '" + c.object().name() + "': mass must be above 0, got " + std::to_string(c.mass_) +
              "; kept " + std::to_string(b.mass));
    c.mass_ = b.mass;
  }
  if (c.kinematic_ == b.dynamic) setKinematic(b);  // applies the motion too
  else applyMotion(b);
  applyBodySettings(b);
}

void PhysicsWorld::refreshProxy(btCollisionObject* o) {
  // Drops the object's pairs so the filter judges them again.
  if (o && o->getBroadphaseHandle()) dyn.refreshBroadphaseProxy(o);
}

void PhysicsWorld::buildBody(BodyState& b) {
  RigidBody& c = *b.comp;
  if (!(c.mass_ > 0)) {
    log.write("RigidBody on '" + c.object().name() + "': mass must be above 0, got " + std::to_string(c.mass_) +
              "; using 1");
    c.mass_ = 1;
  }
  b.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.compound.get());
  b.rb = std::make_unique<btRigidBody>(info);
  b.rb->setUserIndex(kBodyTag);
  b.rb->setUserPointer(static_cast<FilterInfo*>(&b));
  b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);  // gravity is ours, per body
  b.layer = c.object().layer();
  teleport(b);
  applyBodySettings(b);
  if (!c.kinematic_) {
    b.rb->setLinearVelocity(toBt(c.pendingVelocity_));
    b.rb->setAngularVelocity(toBt(c.pendingAngular_));
  }
  c.pendingVelocity_ = c.pendingAngular_ = Vec3(0.0f);
}

void PhysicsWorld::rebuildBodyShape(BodyState& b) {
  btRigidBody* rb = b.rb.get();
  if (b.inWorld) dyn.removeRigidBody(rb);
  b.inWorld = false;
  btCompoundShape& cs = *b.compound;
  while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
  std::sort(b.solids.begin(), b.solids.end(),
            [](const ColliderState* x, const ColliderState* y) { return x->comp->order_ < y->comp->order_; });

  const Transform& bt = b.comp->transform();
  const Vec3 bp = bt.position();
  const Quat inv = glm::inverse(bt.rotation());
  btCollisionShape* single = nullptr;
  for (ColliderState* s : b.solids) {
    const Transform& ct = s->comp->transform();
    Vec3 lp = inv * (ct.transformPoint(s->comp->center()) - bp);
    Quat lq = inv * ct.rotation();
    // One collider right at the body's origin needs no compound (the common case).
    if (b.solids.size() == 1 && glm::length(lp) < 1e-5f && std::abs(std::abs(lq.w) - 1.0f) < 1e-6f)
      single = s->shape.shape.get();
    else
      cs.addChildShape(toBt(lp, lq), s->shape.shape.get());
    s->inWorld = true;
  }
  rb->setCollisionShape(single ? single : &cs);
  teleport(b);
  applyMotion(b);
  b.depth = depthOf(b.comp->object());
  dyn.addRigidBody(rb);
  b.inWorld = true;
  writeOrderStale = jointsStale = true;
}

void PhysicsWorld::flush() {
  if (stepping) return;
  for (std::size_t i = 0; i < dirtyColliders.size(); ++i) {
    ColliderState* s = dirtyColliders[i];
    s->dirtySlot = -1;
    resolveCollider(*s);
  }
  dirtyColliders.clear();
  for (std::size_t i = 0; i < dirtyBodies.size(); ++i) {
    BodyState* b = dirtyBodies[i];
    b->dirtySlot = -1;
    if (!b->rb) buildBody(*b);
    rebuildBodyShape(*b);
  }
  dirtyBodies.clear();
  if (jointsStale) updateJoints();
}

// ---- joints -----------------------------------------------------------------------

void PhysicsWorld::destroyJoint(JointState& j) {
  if (j.constraint) dyn.removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void PhysicsWorld::applyJointSettings(JointState& j) {
  CharacterJoint& c = *j.comp;
  btConeTwistConstraint& k = *j.constraint;
  const float s1 = glm::radians(c.swing1_), s2 = glm::radians(c.swing2_), tw = glm::radians(c.twist_);
  // Preprocessing has no Bullet switch. Its nearest notion is how hard the solver
  // works on the joint: on, hard limits and twice the world's iterations; off, limits
  // that give a little, which copes better with poses the limits cannot meet.
  if (c.preprocessing_) {
    k.setLimit(s1, s2, tw, 1.0f, 0.3f, 1.0f);
    k.setOverrideNumSolverIterations(20);
  } else {
    k.setLimit(s1, s2, tw, 0.8f, 0.2f, 0.8f);
    k.setOverrideNumSolverIterations(-1);
  }
}

void PhysicsWorld::updateJoints() {
  jointsStale = false;
  for (auto& jp : joints) {
    JointState& j = *jp;
    CharacterJoint& c = *j.comp;
    RigidBody* own = c.getComponent<RigidBody>();
    BodyState* a = own ? own->state_ : nullptr;
    RigidBody* other = c.connectedBody_.get();
    BodyState* b = other ? other->state_ : nullptr;
    if (!own && !j.warned) {
      j.warned = true;
      log.write("CharacterJoint on '" + c.object().name() + "' needs a RigidBody on the same object; it does nothing");
    }
    bool want = a && a->inWorld && (!other || (b && b->inWorld)) && a != b && (a->dynamic || (b && b->dynamic));
    if (j.constraint && (!want || j.a != a || j.b != b)) destroyJoint(j);
    if (!want || j.constraint) continue;
    if (!c.captured_) c.captureRestPose();
    btTransform fa = toBt(c.framePosA_, c.frameRotA_);
    btTransform fb = toBt(c.framePosB_, c.frameRotB_);
    j.constraint = std::make_unique<btConeTwistConstraint>(*a->rb, b ? *b->rb : btTypedConstraint::getFixedBody(), fa, fb);
    applyJointSettings(j);
    // Collision between the connected bodies maps onto Bullet's own switch; the pair
    // already found is dropped, and the filter keeps it out from then on.
    const bool apart = b && !c.collision_;
    dyn.addConstraint(j.constraint.get(), apart);
    if (apart)
      broadphase.getOverlappingPairCache()->removeOverlappingPair(a->rb->getBroadphaseHandle(),
                                                                   b->rb->getBroadphaseHandle(), &dispatcher);
    j.a = a;
    j.b = b;
    j.collideConnected = c.collision_;
  }
}

// Bullet has no joint projection. After the step, a limb whose socket drifted
// further than the joint allows is moved back onto it, as projection would.
void PhysicsWorld::project() {
  for (auto& jp : joints) {
    JointState& j = *jp;
    if (!j.constraint || !j.comp->projection_ || !j.a->dynamic) continue;
    btTransform wa = j.a->rb->getWorldTransform() * j.constraint->getAFrame();
    btTransform wb = (j.b ? j.b->rb->getWorldTransform() : btTransform::getIdentity()) * j.constraint->getBFrame();
    btVector3 err = wb.getOrigin() - wa.getOrigin();
    const float d = j.comp->projectionDistance_;
    if (err.length2() > d * d) j.a->rb->translate(err);
  }
}

// ---- the step ---------------------------------------------------------------------

void PhysicsWorld::pushIn() {
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    if (!b.inWorld) continue;
    SceneObject& o = b.comp->object();
    if (o.layer() != b.layer) {
      b.layer = o.layer();
      refreshProxy(b.rb.get());
    }
    const Transform& t = o.transform();
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    const bool moved = p != b.lastPos || q != b.lastRot;
    if (b.comp->kinematic_) {
      // Bullet derives the kinematic velocity from the last pose to this one.
      if (moved) {
        b.rb->setWorldTransform(toBt(p, q));
        b.lastPos = p;
        b.lastRot = q;
      }
    } else {
      if (moved) teleport(b);
      b.preVelocity = b.rb->getLinearVelocity();
    }
  }
  for (std::size_t i = 0; i < colliders.size(); ++i) {
    ColliderState& s = *colliders[i];
    if (!s.inWorld || !s.object) continue;
    SceneObject& o = s.comp->object();
    if (o.layer() != s.layer) {
      s.layer = o.layer();
      refreshProxy(s.object.get());
    }
    const glm::mat4& m = o.transform().localToWorld();
    if (m == s.synced) continue;
    if (worldScale(m) != s.builtScale) {
      resolveCollider(s);  // rescaled: a new shape
      continue;
    }
    s.synced = m;
    s.object->setWorldTransform(colliderPose(*s.comp));
    if (!s.body) {
      // A static collider that moves stays awake from then on, so it keeps waking
      // what it runs into.
      if (s.object->getActivationState() == ISLAND_SLEEPING) s.object->forceActivationState(ACTIVE_TAG);
      dyn.updateSingleAabb(s.object.get());
    }
  }
}

void PhysicsWorld::writeBack() {
  if (writeOrderStale) {
    writeOrder.clear();
    for (auto& b : bodies) writeOrder.push_back(b.get());
    std::sort(writeOrder.begin(), writeOrder.end(), [](const BodyState* x, const BodyState* y) {
      return x->depth != y->depth ? x->depth < y->depth : x->seq < y->seq;
    });
    writeOrderStale = false;
  }
  // Parents first, so a child body's pose is not moved again by its parent's.
  for (BodyState* b : writeOrder) {
    if (!b->inWorld || b->comp->kinematic_) continue;
    const bool active = b->rb->isActive();
    if (!active && !b->wasActive) continue;  // one more write after falling asleep
    b->wasActive = active;
    const btTransform& x = b->rb->getWorldTransform();
    Transform& t = b->comp->transform();
    t.setPosition(toGlm(x.getOrigin()));
    t.setRotation(toGlm(x.getRotation()));
    b->lastPos = t.position();
    b->lastRot = t.rotation();
  }
}

ColliderState* PhysicsWorld::resolve(const btCollisionObject* o, int childIndex) const {
  const int tag = o->getUserIndex();
  if (tag == kColliderTag) return static_cast<ColliderState*>(static_cast<FilterInfo*>(o->getUserPointer()));
  if (tag != kBodyTag) return nullptr;
  const btCollisionShape* shape = o->getCollisionShape();
  if (shape->isCompound()) {
    auto* cs = static_cast<const btCompoundShape*>(shape);
    if (childIndex >= 0 && childIndex < cs->getNumChildShapes())
      return static_cast<ColliderState*>(cs->getChildShape(childIndex)->getUserPointer());
    auto* b = static_cast<BodyState*>(static_cast<FilterInfo*>(o->getUserPointer()));
    return b->solids.empty() ? nullptr : b->solids.front();
  }
  return static_cast<ColliderState*>(shape->getUserPointer());
}

void PhysicsWorld::fillCollision(Collision& c, const Contact& e, bool forLo) const {
  Collider* self = forLo ? e.clo : e.chi;
  Collider* other = forLo ? e.chi : e.clo;
  c = Collision{};
  c.thisCollider = self;
  c.collider = other;
  c.object = &other->object();
  const ColliderState* ss = self->state_;
  const ColliderState* os = other->state_;
  c.body = os && os->body ? os->body->comp : nullptr;
  c.bodyObject = c.body ? &c.body->object() : c.object;
  auto velocityOf = [](const ColliderState* s) {
    if (!s || !s->body || !s->body->rb) return btVector3(0, 0, 0);
    return s->body->comp->kinematic_ ? s->body->rb->getLinearVelocity() : s->body->preVelocity;
  };
  c.relativeVelocity = toGlm(velocityOf(os) - velocityOf(ss));
  if (!e.manifold) return;
  const bool selfIs0 = forLo == e.loIsBody0;
  const int n = std::min(e.manifold->getNumContacts(), 4);
  btVector3 impulse(0, 0, 0);
  for (int k = 0; k < n; ++k) {
    const btManifoldPoint& p = e.manifold->getContactPoint(k);
    const btVector3 normal = selfIs0 ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
    c.points[k].point = toGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
    c.points[k].normal = toGlm(normal);
    c.points[k].separation = p.getDistance();
    impulse += normal * p.getAppliedImpulse();
  }
  c.pointCount = n;
  c.impulse = toGlm(impulse);
}

void PhysicsWorld::gatherContacts() {
  current.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() <= 0) continue;
    // One manifold per pair of colliders (compound children get their own).
    const btManifoldPoint& p = m->getContactPoint(0);
    ColliderState* s0 = resolve(m->getBody0(), p.m_index0);
    ColliderState* s1 = resolve(m->getBody1(), p.m_index1);
    if (!s0 || !s1 || s0 == s1) continue;
    Contact e;
    e.loIsBody0 = s0->regId < s1->regId;
    ColliderState* lo = e.loIsBody0 ? s0 : s1;
    ColliderState* hi = e.loIsBody0 ? s1 : s0;
    e.lo = lo->regId;
    e.hi = hi->regId;
    e.clo = lo->comp;
    e.chi = hi->comp;
    e.manifold = m;
    e.trigger = s0->trigger || s1->trigger;
    current.push_back(e);
  }
  auto less = [](const Contact& x, const Contact& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi; };
  auto same = [](const Contact& x, const Contact& y) { return x.lo == y.lo && x.hi == y.hi; };
  std::sort(current.begin(), current.end(), less);
  current.erase(std::unique(current.begin(), current.end(), same), current.end());
  std::sort(removedIds.begin(), removedIds.end());
  auto removed = [&](std::uint64_t id) { return std::binary_search(removedIds.begin(), removedIds.end(), id); };

  events.clear();
  auto bodyObjectOf = [](Collider* c) -> SceneObject* {
    const ColliderState* s = c->state_;
    return s && s->body ? &s->body->comp->object() : nullptr;
  };
  auto emit = [&](const Contact& e, bool enter) {
    Event ev{};
    ev.kind = e.trigger ? (enter ? EventKind::TriggerEnter : EventKind::TriggerExit)
                        : (enter ? EventKind::CollisionEnter : EventKind::CollisionExit);
    ev.self[0] = e.clo;
    ev.self[1] = e.chi;
    ev.bodyObject[0] = bodyObjectOf(e.clo);
    ev.bodyObject[1] = bodyObjectOf(e.chi);
    if (!e.trigger) {
      Contact c = e;
      if (!enter) c.manifold = nullptr;  // last step's manifold may be gone
      fillCollision(ev.info[0], c, true);
      fillCollision(ev.info[1], c, false);
    }
    events.push_back(ev);
  };
  std::size_t i = 0, j = 0;
  while (i < current.size() || j < previous.size()) {
    if (j == previous.size() || (i < current.size() && less(current[i], previous[j]))) {
      emit(current[i++], true);
    } else if (i == current.size() || less(previous[j], current[i])) {
      const Contact& e = previous[j++];
      // A collider that left takes its contacts with it, without exit hooks.
      if (!removed(e.lo) && !removed(e.hi)) emit(e, false);
    } else {
      ++i;
      ++j;
    }
  }
  previous.swap(current);
  removedIds.clear();  // colliders removed by the hooks below are caught at the next step
}

void PhysicsWorld::dispatchEvents() {
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    for (int k = 0; k < 2; ++k) {
      Collider* self = e.self[k];
      Collider* other = e.self[1 - k];
      SceneObject* targets[2] = {&self->object(), e.bodyObject[k]};
      if (targets[1] == targets[0]) targets[1] = nullptr;
      for (SceneObject* o : targets) {
        if (!o) continue;
        switch (e.kind) {
          case EventKind::CollisionEnter: eachLive(*o, [&](Component& c) { c.onCollisionEnter(e.info[k]); }); break;
          case EventKind::CollisionExit: eachLive(*o, [&](Component& c) { c.onCollisionExit(e.info[k]); }); break;
          case EventKind::TriggerEnter: eachLive(*o, [&](Component& c) { c.onTriggerEnter(*other); }); break;
          case EventKind::TriggerExit: eachLive(*o, [&](Component& c) { c.onTriggerExit(*other); }); break;
        }
      }
    }
  }
}

void PhysicsWorld::step(float dt) {
  flush();
  pushIn();
  stepping = true;
  dyn.stepSimulation(dt, 0, dt);
  stepping = false;
  project();
  writeBack();
  gatherContacts();
  dispatchEvents();
}

// ---- geometry for navigation -----------------------------------------------------

namespace {
void pushVertex(std::vector<float>& v, const Vec3& p) {
  v.push_back(p.x);
  v.push_back(p.y);
  v.push_back(p.z);
}
// Adds a triangle whose normal faces `outward`.
void pushTriangle(std::vector<float>& v, std::vector<int>& t, const Vec3& a, const Vec3& b, const Vec3& c,
                  const Vec3& outward) {
  Vec3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, n) < 1e-14f) return;  // degenerate (at a pole)
  const int base = static_cast<int>(v.size() / 3);
  pushVertex(v, a);
  if (glm::dot(n, outward) >= 0) {
    pushVertex(v, b);
    pushVertex(v, c);
  } else {
    pushVertex(v, c);
    pushVertex(v, b);
  }
  t.push_back(base);
  t.push_back(base + 1);
  t.push_back(base + 2);
}
}  // namespace

void boxTriangles(const Vec3& half, std::vector<Vec3>& v, std::vector<int>& t) {
  const int base = static_cast<int>(v.size());
  for (int i = 0; i < 8; ++i)
    v.emplace_back(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
  // Each face as two triangles, wound so the normal faces out.
  static constexpr int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  for (auto& f : faces) {
    for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) t.push_back(base + k);
  }
}

void appendBox(const glm::mat4& m, const Vec3& half, std::vector<float>& v, std::vector<int>& t) {
  std::vector<Vec3> local;
  std::vector<int> idx;
  boxTriangles(half, local, idx);
  const int base = static_cast<int>(v.size() / 3);
  for (const Vec3& p : local) pushVertex(v, Vec3(m * Vec4(p, 1.0f)));
  // A mirroring scale turns the winding inside out.
  const bool flip = glm::determinant(glm::mat3(m)) < 0;
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    t.push_back(base + idx[i]);
    t.push_back(base + idx[i + (flip ? 2 : 1)]);
    t.push_back(base + idx[i + (flip ? 1 : 2)]);
  }
}

void appendCapsule(const Vec3& a, const Vec3& b, float r, std::vector<float>& v, std::vector<int>& t) {
  constexpr int kRings = 6, kSegments = 8;  // coarse: enough for walkable areas
  Vec3 axis = b - a;
  const float len = glm::length(axis);
  axis = len > 1e-6f ? axis / len : Vec3(0, 1, 0);
  Vec3 u = std::abs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, Vec3(0, 1, 0))) : Vec3(1, 0, 0);
  u = glm::normalize(u - axis * glm::dot(u, axis));
  const Vec3 w = glm::cross(axis, u);
  // Rings from the top pole at `b` to the bottom pole at `a`; the equator is doubled,
  // once around each end, which makes the cylinder between them.
  std::vector<Vec3> ring[kRings + 2];
  for (int k = 0; k < kRings + 2; ++k) {
    const bool top = k <= kRings / 2;
    const float theta = glm::pi<float>() * static_cast<float>(top ? k : k - 1) / kRings;
    const Vec3 c = top ? b : a;
    for (int s = 0; s < kSegments; ++s) {
      const float phi = glm::two_pi<float>() * static_cast<float>(s) / kSegments;
      const Vec3 dir = axis * std::cos(theta) + (u * std::cos(phi) + w * std::sin(phi)) * std::sin(theta);
      ring[k].push_back(c + dir * r);
    }
  }
  auto outwardOf = [&](const Vec3& p) {
    float h = std::clamp(glm::dot(p - a, axis), 0.0f, len);
    return p - (a + axis * h);
  };
  for (int k = 0; k + 1 < kRings + 2; ++k)
    for (int s = 0; s < kSegments; ++s) {
      const Vec3& p0 = ring[k][s];
      const Vec3& p1 = ring[k][(s + 1) % kSegments];
      const Vec3& p2 = ring[k + 1][(s + 1) % kSegments];
      const Vec3& p3 = ring[k + 1][s];
      pushTriangle(v, t, p0, p1, p2, outwardOf((p0 + p1 + p2) / 3.0f));
      pushTriangle(v, t, p0, p2, p3, outwardOf((p0 + p2 + p3) / 3.0f));
    }
}

void appendSphere(const Vec3& c, float r, std::vector<float>& v, std::vector<int>& t) { appendCapsule(c, c, r, v, t); }

}  // namespace detail

// ---- the service ------------------------------------------------------------------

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

Physics::~Physics() = default;

void Physics::physicsStep(float step) { w_->step(step); }

Vec3 Physics::gravity() const { return w_->gravity; }

void Physics::setGravity(const Vec3& g) {
  w_->gravity = g;
  w_->dyn.setGravity(detail::toBt(g));
  for (auto& b : w_->bodies)
    if (b->rb && !b->comp->isKinematic() && b->comp->useGravity()) {
      b->rb->setGravity(detail::toBt(g));
      b->rb->activate();
    }
}

bool Physics::queriesHitTriggers() const { return w_->hitTriggers; }
void Physics::setQueriesHitTriggers(bool on) { w_->hitTriggers = on; }

std::size_t Physics::bodyCount() const {
  std::size_t n = 0;
  for (auto& b : w_->bodies) n += b->inWorld;
  return n;
}

std::size_t Physics::colliderCount() const {
  std::size_t n = 0;
  for (auto& s : w_->colliders) n += s->inWorld;
  return n;
}

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(const detail::PhysicsWorld& w, std::uint32_t mask, bool hitTriggers)
      : w(w), mask(mask), hitTriggers(hitTriggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == detail::kColliderTag) {
      auto* s = static_cast<const detail::ColliderState*>(static_cast<const detail::FilterInfo*>(o->getUserPointer()));
      return (hitTriggers || !s->trigger) && detail::inMask(mask, s->comp->object().layer());
    }
    return o->getUserIndex() == detail::kBodyTag;  // a body's colliders are judged one by one
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // Compound children report their index as the triangle index.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    detail::ColliderState* s = w.resolve(r.m_collisionObject, child);
    if (!s || !detail::inMask(mask, s->comp->object().layer())) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = s;
    normal = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  const detail::PhysicsWorld& w;
  std::uint32_t mask;
  bool hitTriggers;
  detail::ColliderState* hit = nullptr;
  btVector3 normal{0, 0, 0};
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const detail::PhysicsWorld& w, const btCollisionObject* probe, std::uint32_t mask,
                  std::vector<Collider*>& out)
      : w(w), probe(probe), mask(mask), out(out) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == detail::kColliderTag) {
      auto* s = static_cast<const detail::ColliderState*>(static_cast<const detail::FilterInfo*>(o->getUserPointer()));
      return (w.hitTriggers || !s->trigger) && detail::inMask(mask, s->comp->object().layer());
    }
    return o->getUserIndex() == detail::kBodyTag;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // Closest-point tests also report near misses; only touching counts.
    if (cp.getDistance() > 1e-4f) return 0;
    const btCollisionObjectWrapper* other = a->getCollisionObject() == probe ? b : a;
    const btCollisionObject* o = other->getCollisionObject();
    // A standalone collider is named by its object: a mesh is tested one temporary
    // triangle shape at a time, which carries no user pointer. For a body, the wrapper
    // of a compound child carries the child's shape.
    detail::ColliderState* s =
        o->getUserIndex() == detail::kColliderTag
            ? static_cast<detail::ColliderState*>(static_cast<detail::FilterInfo*>(o->getUserPointer()))
            : static_cast<detail::ColliderState*>(other->getCollisionShape()->getUserPointer());
    if (s && detail::inMask(mask, s->comp->object().layer())) out.push_back(s->comp);
    return 0;
  }
  const detail::PhysicsWorld& w;
  const btCollisionObject* probe;
  std::uint32_t mask;
  std::vector<Collider*>& out;
};

}  // namespace

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                      RaycastHit& hit, QueryTriggers triggers) {
  w_->flush();
  hit = RaycastHit{};
  const float len2 = glm::dot(direction, direction);
  if (!(len2 > 1e-12f) || !(maxDistance > 0) || layerMask == 0) return false;
  const Vec3 dir = direction / std::sqrt(len2);
  float length = maxDistance;
  if (!std::isfinite(length)) {
    // Unlimited: as far as anything in the world reaches.
    btVector3 lo, hi;
    w_->broadphase.getBroadphaseAabb(lo, hi);
    const Vec3 mid = detail::toGlm((lo + hi) * 0.5f);
    length = glm::length(origin - mid) + 0.5f * glm::length(detail::toGlm(hi - lo)) + 1.0f;
  }
  const btVector3 from = detail::toBt(origin), to = detail::toBt(origin + dir * length);
  RayCallback cb(*w_, layerMask,
                 triggers == QueryTriggers::UseGlobal ? w_->hitTriggers : triggers == QueryTriggers::Collide);
  w_->dyn.rayTest(from, to, cb);
  if (!cb.hit) return false;
  const float f = cb.m_closestHitFraction;
  hit.distance = f * length;
  hit.point = origin + dir * hit.distance;
  hit.normal = glm::normalize(detail::toGlm(cb.normal));
  hit.collider = cb.hit->comp;
  hit.body = cb.hit->body ? cb.hit->body->comp : nullptr;
  return true;
}

std::size_t Physics::overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                                   std::uint32_t layerMask) {
  w_->flush();
  out.clear();
  if (!(radius > 0) || layerMask == 0) return 0;
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), detail::toBt(center)));
  OverlapCallback cb(*w_, &probe, layerMask, out);
  w_->dyn.contactTest(&probe, cb);
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) {
    return a->creationOrder() < b->creationOrder();
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out.size();
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask) {
  std::vector<Collider*> out;
  overlapSphere(center, radius, out, layerMask);
  return out;
}

void Physics::collectStaticGeometry(std::vector<float>& vertices, std::vector<int>& triangles,
                                    std::uint32_t layerMask) {
  w_->flush();
  for (auto& s : w_->colliders) {
    if (!s->inWorld || s->body || s->trigger) continue;
    const Collider& c = *s->comp;
    if (!detail::inMask(layerMask, c.object().layer())) continue;
    const glm::mat4 toWorld = c.transform().localToWorld() * glm::translate(glm::mat4(1.0f), c.center());
    c.appendTriangles(toWorld, vertices, triangles);
  }
}

}  // namespace engine
