// Ray casts and overlap spheres.
#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/ray_shapes.h"
#include "engine/physics/rigid_body.h"

namespace engine {

namespace {

// Counts `o` itself as inside `root`, then climbs through the parents. A null `o` gives false.
bool within(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// Filters twice. needsCollision turns away whole Bullet objects before their shapes are tested,
// but a body holds colliders on different layers, so addSingleResult judges the collider actually
// struck. The last accepted hit is the nearest one.
struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(const detail::PhysicsWorld& w, std::uint32_t mask, bool hitTriggers, const SceneObject* lookThrough)
      : w(w), mask(mask), hitTriggers(hitTriggers), lookThrough(lookThrough) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == detail::kColliderTag) {
      // The user pointer was stored as a FilterInfo*, so the cast out of void* must go through
      // that type before going down to the state. BodyState and ColliderState are told apart by
      // the user index alone.
      auto* s = static_cast<const detail::ColliderState*>(static_cast<const detail::FilterInfo*>(o->getUserPointer()));
      return (hitTriggers || !s->trigger) && detail::inMask(mask, s->comp->object().layer()) &&
             !(lookThrough && within(&s->comp->object(), lookThrough));
    }
    if (o->getUserIndex() != detail::kBodyTag) return false;
    // A body's colliders sit on its object or below it: a body under `lookThrough` has
    // nothing to hit. Otherwise they are judged one by one.
    if (!lookThrough) return true;
    auto* b = static_cast<const detail::BodyState*>(static_cast<const detail::FilterInfo*>(o->getUserPointer()));
    return !within(&b->comp->object(), lookThrough);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // Compound children report their index as the triangle index.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // With no shape info the child is -1, and for a compound body resolve then falls back to the
    // body's first solid collider.
    detail::ColliderState* s = w.resolve(r.m_collisionObject, child);
    // Returning the fraction unchanged leaves the ray at its present length, so a rejected
    // collider does not hide an accepted one behind it.
    if (!s || !detail::inMask(mask, s->comp->object().layer())) return m_closestHitFraction;
    if (lookThrough && within(&s->comp->object(), lookThrough)) return m_closestHitFraction;
    // Nothing is compared here: as with Bullet's own closest-hit callback, the caller must report
    // only hits nearer than m_closestHitFraction.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = s;
    // A normal given in the object's own space is turned by its rotation only; position has no
    // bearing on a direction.
    normal = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  const detail::PhysicsWorld& w;
  std::uint32_t mask;
  bool hitTriggers;
  const SceneObject* lookThrough;
  detail::ColliderState* hit = nullptr;
  btVector3 normal{0, 0, 0};
};

// Appends a collider for every touching point, so `out` can hold repeats until overlapSphere sorts
// and thins it. Bodies pass needsCollision whole, and the layer of each of their colliders is
// checked once a contact names it.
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
    // The probe may come as either side of the pair, so the other side is found by comparing
    // objects.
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
                      RaycastHit& hit, QueryTriggers triggers, const SceneObject* lookThrough) {
  // Colliders added or changed since the last step are built first, so the ray meets them too.
  w_->flush();
  hit = RaycastHit{};
  const float len2 = glm::dot(direction, direction);
  // The negated comparisons also turn away NaN. The limit is on the squared length, so a direction
  // shorter than about 1e-6 counts as none. `hit` has been reset by now, so a miss never leaves
  // old data in it.
  if (!(len2 > 1e-12f) || !(maxDistance > 0) || layerMask == 0) return false;
  const Vec3 dir = direction / std::sqrt(len2);
  float length = maxDistance;
  if (!std::isfinite(length)) {
    // Unlimited: as far as anything in the world reaches.
    btVector3 lo, hi;
    w_->broadphase.getBroadphaseAabb(lo, hi);
    const Vec3 mid = detail::toGlm((lo + hi) * 0.5f);
    // Distance to the middle of the bounds plus half their diagonal reaches past the far side in
    // any direction. For bounds from -10 to 10 on each axis and an origin at (100, 0, 0) that is
    // 100 + 17.3 + 1, about 118.3.
    length = glm::length(origin - mid) + 0.5f * glm::length(detail::toGlm(hi - lo)) + 1.0f;
  }
  const btVector3 from = detail::toBt(origin), to = detail::toBt(origin + dir * length);
  RayCallback cb(*w_, layerMask,
                 triggers == QueryTriggers::UseGlobal ? w_->hitTriggers : triggers == QueryTriggers::Collide, lookThrough);
  detail::RayShapes rays(from, to, cb);
  rays.run(w_->broadphase);
  if (!cb.hit) return false;
  const float f = cb.m_closestHitFraction;
  // The fraction is of the whole ray and `dir` has unit length, so 0.25 of a 40 unit ray is a
  // distance of 10.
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
  // Cleared before the early return, so a bad radius or an empty mask gives an empty list, not the
  // caller's old one.
  out.clear();
  if (!(radius > 0) || layerMask == 0) return 0;
  btSphereShape sphere(radius);
  // Lives on the stack and is never added to the world; contactTest only borrows it and its shape
  // for the call.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), detail::toBt(center)));
  OverlapCallback cb(*w_, &probe, layerMask, out);
  w_->dyn.contactTest(&probe, cb);
  // Creation order makes the result independent of the order Bullet reports contacts in. It also
  // brings repeats of one collider together, which std::unique needs because it drops only
  // neighbouring equals.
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

}  // namespace engine
