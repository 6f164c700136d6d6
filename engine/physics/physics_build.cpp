// Building what registration left pending: collider shapes, their place on a body or
// alone in the world, and the bodies with their settings.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace detail {

namespace {

int depthOf(const SceneObject& o) {
  int d = 0;
  for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

float dampingOf(float drag) { return drag <= 0 ? 0.0f : std::clamp(1.0f - std::exp(-drag), 0.0f, 1.0f); }

}  // namespace

btTransform colliderPose(const Collider& c) {
  const Transform& t = c.transform();
  return toBt(t.transformPoint(c.center()), t.rotation());
}

void PhysicsWorld::detachCollider(ColliderState& s) {
  if (s.body) {
    auto& solids = s.body->solids;
    auto it = std::find(solids.begin(), solids.end(), &s);
    if (it != solids.end()) {
      solids.erase(it);
      // The body's shape holds this collider's, which may be freed before the body is
      // rebuilt: out of Bullet's world and bare until then, so nothing reaches it.
      BodyState& b = *s.body;
      if (b.inWorld && !b.parked) {
        dyn.removeRigidBody(b.rb.get());
        b.parked = true;
      }
      if (b.rb) {
        btCompoundShape& cs = *b.compound;
        while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
        b.rb->setCollisionShape(&cs);
      }
      markBodyDirty(b);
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
  if (s.shapeStale || !s.shape.shape || !sameScale(scale, s.builtScale)) {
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
    place(b);
    refreshProxy(b.rb.get());
    for (ColliderState* t : b.triggers) refreshProxy(t->object.get());
  }
  jointsStale = true;
}

void PhysicsWorld::place(BodyState& b) {
  if (b.dirtySlot >= 0) return;  // its shape may hold freed parts: placed once rebuilt
  bool park = b.comp->kinematic_ && b.rb->getCollisionShape() == b.compound.get() && b.compound->getNumChildShapes() == 0;
  for (auto& j : joints)
    if (j->constraint && (j->a == &b || j->b == &b)) park = false;
  if (park == b.parked) return;
  if (park)
    dyn.removeRigidBody(b.rb.get());
  else
    dyn.addRigidBody(b.rb.get());
  b.parked = park;
}

void PhysicsWorld::unpark(BodyState& b) {
  if (!b.parked || b.dirtySlot >= 0) return;
  dyn.addRigidBody(b.rb.get());
  b.parked = false;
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
  if (b.inWorld && !b.parked) dyn.removeRigidBody(rb);
  b.inWorld = false;
  b.parked = false;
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
  b.inWorld = true;
  b.parked = true;  // out of Bullet's world until placed
  place(b);
  writeOrderStale = jointsStale = true;
}

void PhysicsWorld::flush() {
  if (stepping) return;
  // An empty world forgets its history: the broadphase's tree and pair cache, and the
  // solver's state, shape the order contacts are solved in, so a level played after
  // another would come out a little different from the same level played first.
  if (dyn.getNumCollisionObjects() == 0 && !dirtyColliders.empty()) {
    broadphase.resetPool(&dispatcher);
    solver.reset();
  }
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

}  // namespace detail
}  // namespace engine
