// One fixed step: moved objects pushed in, the world advanced, poses written back, and
// the contacts of the step turned into collision and trigger hooks.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace detail {

namespace {

// Runs `fn` on the live components of `o`; hooks may add components as they go.
template <class F>
void eachLive(SceneObject& o, F&& fn) {
  // The loop goes by index and reads the size afresh each time, because a hook that adds a
  // component may make the vector reallocate, which would break an iterator. Components added on
  // the way are visited in the same pass if live.
  const auto& comps = o.components();
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c->isLive()) fn(*c);
  }
}

}  // namespace

// Finds what moved since the last step by comparing transforms with the poses last exchanged with
// Bullet. Kinematic bodies follow their transform; a dynamic one is teleported only if something
// other than writeBack moved it.
void PhysicsWorld::pushIn() {
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    if (!b.inWorld) continue;
    SceneObject& o = b.comp->object();
    if (o.layer() != b.layer) {
      b.layer = o.layer();
      // The pair filter reads the cached layer, and pairs already found were judged by the old
      // one, so the proxy is renewed after the layer is stored.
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
      // Kept from before the solver runs, since the step changes it on impact; fillCollision
      // reports this speed as the one the bodies met at.
      b.preVelocity = b.rb->getLinearVelocity();
    }
  }
  for (std::size_t i = 0; i < colliders.size(); ++i) {
    ColliderState& s = *colliders[i];
    // Only standalone colliders are handled here; those in a body's shape travel with the body.
    if (!s.inWorld || !s.object) continue;
    SceneObject& o = s.comp->object();
    if (o.layer() != s.layer) {
      s.layer = o.layer();
      refreshProxy(s.object.get());
    }
    const glm::mat4& m = o.transform().localToWorld();
    if (m == s.synced) continue;
    // The tolerance is relative: for a built scale of 2 it is 0.00002, so 2.00001 keeps the shape
    // and 2.01 has it rebuilt.
    if (!sameScale(worldScale(m), s.builtScale)) {
      resolveCollider(s);  // rescaled: a new shape
      continue;
    }
    s.synced = m;
    s.object->setWorldTransform(colliderPose(*s.comp));
    if (!s.body) {
      // A static collider that moves stays awake from then on, so it keeps waking
      // what it runs into.
      if (s.object->getActivationState() == ISLAND_SLEEPING) s.object->forceActivationState(ACTIVE_TAG);
      // Refreshing the bounds of all objects is switched off in the constructor, so a moved static
      // collider updates its own here, or the broadphase could go on pairing it at its old place.
      dyn.updateSingleAabb(s.object.get());
    }
  }
  flush();  // bodies whose colliders were rebuilt above step with their new shapes
}

// Copies simulated poses to the transforms. Kinematic bodies are left out because their transform
// is the source, not the result. Bodies of equal depth go in creation order, which keeps the order
// the same from run to run.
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
    // In the step where a body falls asleep wasActive is still true, so its final pose is written
    // and the flag drops; later steps skip it until it wakes.
    b->wasActive = active;
    const btTransform& x = b->rb->getWorldTransform();
    Transform& t = b->comp->transform();
    t.setPosition(toGlm(x.getOrigin()));
    t.setRotation(toGlm(x.getRotation()));
    // Read back from the transform rather than taken from Bullet: passing through a parent's space
    // can round the values, and pushIn compares exactly, so it would take the rounding for a move
    // and teleport the body.
    b->lastPos = t.position();
    b->lastRot = t.rotation();
  }
}

// Names the collider behind a Bullet object. A standalone one is found from the object, a body's
// from the child shape or, if its shape is no compound, from the shape itself. Objects with
// neither tag give null.
ColliderState* PhysicsWorld::resolve(const btCollisionObject* o, int childIndex) const {
  const int tag = o->getUserIndex();
  if (tag == kColliderTag) return static_cast<ColliderState*>(static_cast<FilterInfo*>(o->getUserPointer()));
  if (tag != kBodyTag) return nullptr;
  const btCollisionShape* shape = o->getCollisionShape();
  if (shape->isCompound()) {
    auto* cs = static_cast<const btCompoundShape*>(shape);
    if (childIndex >= 0 && childIndex < cs->getNumChildShapes())
      return static_cast<ColliderState*>(cs->getChildShape(childIndex)->getUserPointer());
    // No usable child index: in a body with three solids, 1 names the second, but -1 or 3 ends
    // here and gets the first.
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
  // Dynamic bodies give the velocity saved before the step. Kinematic ones are not slowed by
  // impacts, so their current, pose-derived velocity serves. A collider without a body counts as
  // still.
  auto velocityOf = [](const ColliderState* s) {
    if (!s || !s->body || !s->body->rb) return btVector3(0, 0, 0);
    return s->body->comp->kinematic_ ? s->body->rb->getLinearVelocity() : s->body->preVelocity;
  };
  // Other minus self: a body falling at (0, -5, 0) onto a static floor is (0, -5, 0) to the floor,
  // while the floor is (0, 5, 0) to the body.
  c.relativeVelocity = toGlm(velocityOf(os) - velocityOf(ss));
  if (!e.manifold) return;
  // Also true for the higher id when the lower one is body 1, since both flags are then false.
  const bool selfIs0 = forLo == e.loIsBody0;
  const int n = std::min(e.manifold->getNumContacts(), 4);
  btVector3 impulse(0, 0, 0);
  for (int k = 0; k < n; ++k) {
    const btManifoldPoint& p = e.manifold->getContactPoint(k);
    // Bullet's normal points from body 1 towards body 0, so flipping it for side 1 makes it point
    // towards `self` on both sides.
    const btVector3 normal = selfIs0 ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
    c.points[k].point = toGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
    c.points[k].normal = toGlm(normal);
    c.points[k].separation = p.getDistance();
    // Sums the normal impulses only; friction is kept apart in Bullet's contact point and is not
    // counted.
    impulse += normal * p.getAppliedImpulse();
  }
  c.pointCount = n;
  c.impulse = toGlm(impulse);
}

// Turns the step's manifolds into a sorted list of collider pairs and compares it with the
// previous step's list. Pairs only in the new list enter, pairs only in the old one exit, and
// pairs in both raise nothing.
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
    // Ordering by registration id gives a pair the same key whichever way round Bullet holds it:
    // ids 9 and 4 become lo 4 and hi 9, with loIsBody0 false when 9 is body 0.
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
  // If a pair has several manifolds, one is kept, so its hooks run once and see that manifold's
  // points alone.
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
  // A merge that needs both lists sorted by `less`. With (1,2) and (3,5) now and (1,2) and (2,4)
  // before, (1,2) is passed over, (2,4) exits and (3,5) enters.
  while (i < current.size() || j < previous.size()) {
    if (j == previous.size() || (i < current.size() && less(current[i], previous[j]))) {
      emit(current[i++], true);
    } else if (i == current.size() || less(previous[j], current[i])) {
      // The ids must be checked before emit, which follows the collider pointers; for a removed
      // collider those may no longer be valid.
      const Contact& e = previous[j++];
      // A collider that left takes its contacts with it, without exit hooks.
      if (!removed(e.lo) && !removed(e.hi)) emit(e, false);
    } else {
      ++i;
      ++j;
    }
  }
  // This step's pairs become the ones to compare with next time; the old list is cleared at the
  // start of the next gathering.
  previous.swap(current);
  removedIds.clear();  // colliders removed by the hooks below are caught at the next step
}

// Tells both sides of each event, first the collider's own object, then the object of the body it
// belongs to, if there is one.
void PhysicsWorld::dispatchEvents() {
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    for (int k = 0; k < 2; ++k) {
      Collider* self = e.self[k];
      Collider* other = e.self[1 - k];
      SceneObject* targets[2] = {&self->object(), e.bodyObject[k]};
      // A collider on the body's own object would otherwise have its components called twice for
      // one event.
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
  // Bullet derives a kinematic body's velocity from its last two poses as it steps;
  // parked bodies get the same here.
  if (dt != 0)
    for (auto& b : bodies)
      if (b->parked && b->comp->kinematic_ && b->rb->getActivationState() != ISLAND_SLEEPING)
        b->rb->saveKinematicState(dt);
  stepping = true;
  // With zero substeps Bullet advances by exactly `dt` in one go, instead of saving up time for
  // fixed steps and interpolating between them.
  dyn.stepSimulation(dt, 0, dt);
  stepping = false;
  // Before writeBack, so the transforms receive the corrected limb poses.
  project();
  writeBack();
  gatherContacts();
  // Hooks run last, when every pose is written and the event list is complete, so what they change
  // takes effect from the next step.
  dispatchEvents();
}

}  // namespace detail
}  // namespace engine
