// The direct ray casts: exact against each shape's own surface, and in step with Bullet's
// convex cast, which stops a little short of the surface (its normals there blend the
// faces near an edge) and may take a grazing ray as a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/physics/ray_shapes.h"

namespace physics_test {
namespace {

using engine::detail::RayShapes;

// Signed distance from a shape's surface (negative inside), in the shape's own frame.
btScalar boxDistance(const btVector3& p, const btVector3& h) {
  const btVector3 q(std::abs(p.x()) - h.x(), std::abs(p.y()) - h.y(), std::abs(p.z()) - h.z());
  const btVector3 out(std::max(q.x(), 0.0f), std::max(q.y(), 0.0f), std::max(q.z(), 0.0f));
  return out.length() + std::min(std::max({q.x(), q.y(), q.z()}), 0.0f);
}
btScalar capsuleDistance(const btVector3& p, int up, btScalar half, btScalar r) {
  btVector3 a(0, 0, 0);
  a[up] = std::clamp(p[up], -half, half);
  return (p - a).length() - r;
}

TEST(RayShapes, HitTheSurfaceExactlyAndAgreeWithBulletsConvexCast) {
  struct Case {
    std::string what;
    std::unique_ptr<btConvexShape> shape;
    std::function<btScalar(const btVector3&)> distance;
  };
  Case cases[5];
  cases[0] = {"box", std::make_unique<btBoxShape>(btVector3(1.5f, 0.2f, 0.7f)),
              [](const btVector3& p) { return boxDistance(p, {1.5f, 0.2f, 0.7f}); }};
  cases[1] = {"sphere", std::make_unique<btSphereShape>(0.8f), [](const btVector3& p) { return p.length() - 0.8f; }};
  cases[2] = {"capsule Y", std::make_unique<btCapsuleShape>(0.4f, 1.6f),
              [](const btVector3& p) { return capsuleDistance(p, 1, 0.8f, 0.4f); }};
  cases[3] = {"capsule X", std::make_unique<btCapsuleShapeX>(0.3f, 1.0f),
              [](const btVector3& p) { return capsuleDistance(p, 0, 0.5f, 0.3f); }};
  cases[4] = {"capsule Z", std::make_unique<btCapsuleShapeZ>(0.5f, 0.4f),
              [](const btVector3& p) { return capsuleDistance(p, 2, 0.2f, 0.5f); }};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3, 3);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    btCollisionObject object;
    object.setCollisionShape(c.shape.get());
    const btTransform at(btQuaternion(btVector3(0.3f, 1, 0.2f).normalized(), 0.7f), btVector3(0.5f, -0.2f, 0.1f));
    object.setWorldTransform(at);
    int hits = 0, disagreements = 0, head_on = 0;
    for (int i = 0; i < 4000; ++i) {
      // Rays from all round, every other one aimed near the shape.
      const btVector3 from(u(rng), u(rng), u(rng));
      const btVector3 to = i % 2 ? btVector3(u(rng), u(rng), u(rng))
                                 : at.getOrigin() + (at.getOrigin() - from) * 0.5f + btVector3(u(rng), u(rng), u(rng)) * 0.3f;
      const btVector3 dir = (to - from).normalized();
      const float length = (to - from).length();
      btCollisionWorld::ClosestRayResultCallback bullet(from, to);
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), to), &object, c.shape.get(), at, bullet);
      btCollisionWorld::ClosestRayResultCallback unused(from, to);
      RayShapes rays(from, to, unused);
      btScalar f = 0;
      btVector3 n;
      const bool ours = rays.cast(c.shape.get(), at, f, n) == RayShapes::Result::Hit;
      const btScalar start = c.distance(at.invXform(from));
      if (start <= 0) {
        EXPECT_FALSE(ours) << "a ray starting inside does not hit; ray " << i;
      }
      if (ours != bullet.hasHit()) ++disagreements;
      if (!ours) continue;
      ++hits;
      const btVector3 point = from + (to - from) * f;
      ASSERT_NEAR(c.distance(at.invXform(point)), 0, 1e-4f) << "ray " << i;
      ASSERT_NEAR(n.length(), 1, 1e-4f);
      // Just off the surface along the normal is outside, just behind it inside.
      EXPECT_GT(c.distance(at.invXform(point + n * 1e-3f)), 0) << "ray " << i;
      EXPECT_LT(c.distance(at.invXform(point - n * 1e-3f)), 0) << "ray " << i;
      EXPECT_LT(n.dot(dir), 0) << "ray " << i;
      if (bullet.hasHit() && n.dot(dir) < -0.5f) {
        ++head_on;
        EXPECT_NEAR(f * length, bullet.m_closestHitFraction * length, 0.02f) << "ray " << i;
      }
    }
    EXPECT_GT(hits, 800);
    EXPECT_GT(head_on, 400);
    EXPECT_LE(disagreements, 40) << "only grazing rays may differ";
  }
}

}  // namespace
}  // namespace physics_test
