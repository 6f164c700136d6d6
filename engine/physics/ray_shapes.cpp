// Ray casts worked out directly for boxes, spheres and capsules (alone or in a body's
// compound). Bullet casts a ray against any convex shape with an iterative convex cast;
// the walkers' ground rays made that the dearest part of a query. Other shapes (meshes)
// take Bullet's own path.
#include "engine/physics/ray_shapes.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Entry of the ray p + t d (t in [0, 1]) into a sphere at c; false when it starts inside or misses.
bool enterSphere(const btVector3& p, const btVector3& d, const btVector3& c, btScalar r, btScalar& t, btVector3& n) {
  const btVector3 m = p - c;
  const btScalar cc = m.length2() - r * r;
  if (cc <= 0) return false;  // inside
  const btScalar a = d.length2();
  const btScalar b = m.dot(d);
  if (b >= 0) return false;  // heading away
  const btScalar disc = b * b - a * cc;
  if (disc < 0) return false;
  t = (-b - std::sqrt(disc)) / a;
  if (t < 0 || t > 1) return false;
  n = (m + d * t) / r;
  return true;
}

bool rayBox(const btVector3& p, const btVector3& d, const btVector3& h, btScalar& t, btVector3& n) {
  if (std::abs(p.x()) <= h.x() && std::abs(p.y()) <= h.y() && std::abs(p.z()) <= h.z()) return false;  // inside
  btScalar enter = 0, exit = 1;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < SIMD_EPSILON) {
      if (std::abs(p[i]) > h[i]) return false;
      continue;
    }
    btScalar t0 = (-h[i] - p[i]) / d[i], t1 = (h[i] - p[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      axis = i;
    }
    exit = std::min(exit, t1);
    if (enter > exit) return false;
  }
  if (axis < 0) return false;  // only possible from inside
  t = enter;
  n = btVector3(0, 0, 0);
  n[axis] = d[axis] > 0 ? -1 : 1;
  return true;
}

bool rayCapsule(const btVector3& p, const btVector3& d, int up, btScalar half, btScalar r, btScalar& t,
                btVector3& n) {
  // Inside: within r of the axis segment.
  btVector3 onAxis(0, 0, 0);
  onAxis[up] = std::clamp(p[up], -half, half);
  if ((p - onAxis).length2() <= r * r) return false;
  bool found = false;
  // The side: the infinite cylinder, kept where the entry lies between the caps.
  btVector3 pr = p, dr = d;
  pr[up] = 0;
  dr[up] = 0;
  const btScalar a = dr.length2();
  if (a > SIMD_EPSILON) {
    const btScalar b = pr.dot(dr), cc = pr.length2() - r * r;
    const btScalar disc = b * b - a * cc;
    if (cc > 0 && b < 0 && disc >= 0) {
      const btScalar ts = (-b - std::sqrt(disc)) / a;
      const btScalar axial = p[up] + d[up] * ts;
      if (ts >= 0 && ts <= 1 && std::abs(axial) <= half) {
        t = ts;
        n = (pr + dr * ts) / r;
        found = true;
      }
    }
  }
  // The caps: the first entry into either end sphere, if sooner.
  for (btScalar end : {-half, half}) {
    btVector3 c(0, 0, 0);
    c[up] = end;
    btScalar tc;
    btVector3 nc;
    if (enterSphere(p, d, c, r, tc, nc) && (!found || tc < t)) {
      t = tc;
      n = nc;
      found = true;
    }
  }
  return found;
}

}  // namespace

RayShapes::Result RayShapes::cast(const btCollisionShape* shape, const btTransform& x, btScalar& fraction,
                                  btVector3& normal) const {
  // The ray in the shape's own frame (callers ask only about shapes handles() takes).
  const btVector3 p = x.invXform(from);
  const btVector3 d = x.getBasis().transpose() * (to - from);
  btVector3 n;
  btScalar t = 0;
  bool hit = false;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      hit = rayBox(p, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t, n);
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      hit = enterSphere(p, d, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), t, n);
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* cap = static_cast<const btCapsuleShape*>(shape);
      hit = rayCapsule(p, d, cap->getUpAxis(), cap->getHalfHeight(), cap->getRadius(), t, n);
      break;
    }
    default: return Result::NotHandled;
  }
  if (!hit) return Result::Miss;
  fraction = t;
  normal = x.getBasis() * n;
  return Result::Hit;
}

bool RayShapes::handles(const btCollisionShape* shape) {
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
    case SPHERE_SHAPE_PROXYTYPE:
    case CAPSULE_SHAPE_PROXYTYPE: return true;
    case COMPOUND_SHAPE_PROXYTYPE: {
      const auto* cs = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < cs->getNumChildShapes(); ++i)
        if (!handles(cs->getChildShape(i))) return false;
      return true;
    }
    default: return false;
  }
}

bool RayShapes::process(const btBroadphaseProxy* proxy) {
  if (result.m_closestHitFraction == 0) return false;
  auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
  if (!result.needsCollision(o->getBroadphaseHandle())) return true;
  const btCollisionShape* shape = o->getCollisionShape();
  if (!handles(shape)) {
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), o, shape, o->getWorldTransform(),
                                    result);
    return true;
  }
  auto report = [&](const btCollisionShape* s, const btTransform& x, int child) {
    btScalar f;
    btVector3 n;
    if (cast(s, x, f, n) != Result::Hit || !(f < result.m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, n, f);
    result.addSingleResult(r, true);
  };
  if (shape->isCompound()) {
    const auto* cs = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < cs->getNumChildShapes(); ++i)
      report(cs->getChildShape(i), o->getWorldTransform() * cs->getChildTransform(i), i);
  } else {
    report(shape, o->getWorldTransform(), -1);
  }
  return true;
}

void RayShapes::run(btBroadphaseInterface& broadphase) {
  btVector3 dir = to - from;
  m_lambda_max = dir.length();
  dir /= m_lambda_max;
  for (int i = 0; i < 3; ++i) {
    m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    m_signs[i] = m_rayDirectionInverse[i] < 0;
  }
  broadphase.rayTest(from, to, *this);
}

}  // namespace engine::detail
