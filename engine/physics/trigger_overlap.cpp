// Sphere triggers against boxes and capsules, worked out directly. A trigger only needs
// to know whether it touches; Bullet's general convex test (an iterative search, and a
// penetration search when a large sense zone swallows a wall) is by far the dearest part
// of a step in a level full of sense zones. Solid pairs keep Bullet's own algorithms.
#include "engine/physics/trigger_overlap.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// The point of `shape` (at `x`) nearest to `c`, the outward normal there and the signed
// distance from the surface to `c` (negative inside). False for shapes not handled.
bool nearest(const btCollisionShape* shape, const btTransform& x, const btVector3& c, btVector3& point,
             btVector3& normal, btScalar& distance) {
  const btVector3 p = x.invXform(c);
  btVector3 q, n;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      q = btVector3(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()), std::clamp(p.z(), -h.z(), h.z()));
      const btVector3 out = p - q;
      const btScalar len = out.length();
      if (len > SIMD_EPSILON) {
        n = out / len;
        distance = len;
      } else {
        // Inside: out through the nearest face.
        int axis = 0;
        btScalar least = h[0] - std::abs(p[0]);
        for (int i = 1; i < 3; ++i)
          if (h[i] - std::abs(p[i]) < least) {
            least = h[i] - std::abs(p[i]);
            axis = i;
          }
        n = btVector3(0, 0, 0);
        n[axis] = p[axis] < 0 ? -1 : 1;
        q = p;
        q[axis] = n[axis] * h[axis];
        distance = -least;
      }
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* cap = static_cast<const btCapsuleShape*>(shape);
      const int up = cap->getUpAxis();
      btVector3 axisPoint(0, 0, 0);
      axisPoint[up] = std::clamp(p[up], -cap->getHalfHeight(), cap->getHalfHeight());
      const btVector3 out = p - axisPoint;
      const btScalar len = out.length();
      if (len > SIMD_EPSILON) {
        n = out / len;
      } else {
        n = btVector3(0, 0, 0);
        n[(up + 1) % 3] = 1;  // on the axis: any way out will do
      }
      q = axisPoint + n * cap->getRadius();
      distance = len - cap->getRadius();
      break;
    }
    default: return false;
  }
  point = x * q;
  normal = x.getBasis() * n;
  return true;
}

class TriggerSphereAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  TriggerSphereAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                         const btCollisionObjectWrapper* b)
      : btActivatingCollisionAlgorithm(ci, a, b) {
    manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
  }
  ~TriggerSphereAlgorithm() override {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                        btManifoldResult*) override {
    manifold_->clearManifold();
    const bool sphereIsA = a->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper* sw = sphereIsA ? a : b;
    const btCollisionObjectWrapper* ow = sphereIsA ? b : a;
    const btVector3 c = sw->getWorldTransform().getOrigin();
    const btScalar r = static_cast<const btSphereShape*>(sw->getCollisionShape())->getRadius();
    btVector3 point, normal;  // on the other shape, pointing out of it
    btScalar d = 0;
    if (!nearest(ow->getCollisionShape(), ow->getWorldTransform(), c, point, normal, d)) return;
    // One point within the contact threshold, as any pair would keep; written straight
    // into the manifold, as a trigger needs none of what a solid contact works out.
    const btScalar dist = d - r;
    if (dist > manifold_->getContactBreakingThreshold()) return;
    const btVector3 onSphere = c - normal * r;
    const btCollisionObjectWrapper* w0 = manifold_->getBody0() == a->getCollisionObject() ? a : b;
    const btCollisionObjectWrapper* w1 = w0 == a ? b : a;
    const btVector3 on0 = w0 == sw ? onSphere : point;
    const btVector3 on1 = w1 == sw ? onSphere : point;
    btManifoldPoint pt(w0->getCollisionObject()->getWorldTransform().invXform(on0),
                       w1->getCollisionObject()->getWorldTransform().invXform(on1), w1 == sw ? -normal : normal, dist);
    pt.m_positionWorldOnA = on0;
    pt.m_positionWorldOnB = on1;
    // Which compound child each side is, as the compound's own result would record.
    pt.m_partId0 = w0->m_partId;
    pt.m_index0 = w0->m_index;
    pt.m_partId1 = w1->m_partId;
    pt.m_index1 = w1->m_index;
    manifold_->addManifoldPoint(pt);
  }
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_ = nullptr;
};

}  // namespace

btCollisionAlgorithm* TriggerSphereCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                        const btCollisionObjectWrapper* a,
                                                                        const btCollisionObjectWrapper* b) {
  const bool trigger = !a->getCollisionObject()->hasContactResponse() || !b->getCollisionObject()->hasContactResponse();
  if (!trigger) return solid->CreateCollisionAlgorithm(ci, a, b);
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerSphereAlgorithm));
  return new (mem) TriggerSphereAlgorithm(ci, a, b);
}

TriggerAlgorithms::TriggerAlgorithms(btCollisionConfiguration& config) {
  for (int i = 0; i < kPairs; ++i) funcs[i].solid = config.getCollisionAlgorithmCreateFunc(types[i][0], types[i][1]);
}

void TriggerAlgorithms::registerWith(btCollisionDispatcher& dispatcher) {
  for (int i = 0; i < kPairs; ++i) dispatcher.registerCollisionCreateFunc(types[i][0], types[i][1], &funcs[i]);
}

}  // namespace engine::detail
