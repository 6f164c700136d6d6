#pragma once
// Private to engine/physics: one ray through the broadphase, into a Bullet ray result
// callback, with boxes, spheres and capsules cast directly (exact, and far cheaper than
// Bullet's convex cast). As with Bullet's, a ray starting inside a shape does not hit it.
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

struct RayShapes : btBroadphaseRayCallback {
  RayShapes(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result)
      : from(from), to(to), result(result) {}
  void run(btBroadphaseInterface& broadphase);
  bool process(const btBroadphaseProxy* proxy) override;

  enum class Result { Hit, Miss, NotHandled };
  // The ray against one shape placed at `x`: the hit's fraction along the ray and its
  // world normal.
  Result cast(const btCollisionShape* shape, const btTransform& x, btScalar& fraction, btVector3& normal) const;
  static bool handles(const btCollisionShape* shape);

  btVector3 from, to;
  btCollisionWorld::RayResultCallback& result;
};

}  // namespace engine::detail
