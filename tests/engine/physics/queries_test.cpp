/*
 * Checks what the physics service reports about a world: sphere overlaps, ray casts, the triangles
 * of static geometry, and the messages for meshes it refuses. The tests place colliders at round
 * coordinates, so the expected distances follow from box centres and half sizes. Most queries run
 * straight after the objects are made, without a frame in between, so the service has to answer
 * for colliders that have not been stepped yet. Results are compared by collider pointer or object
 * name, which also shows that a hit leads back to the right component.
 */
#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/mesh_collider.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using engine::Collider;

TEST_F(PhysicsTest, OverlapSphereListsEveryColliderOnceInCreationOrder) {
  // A body with two colliders, created first though its object is not first in the scene.
  auto& pair = make("pair", {0, 0, 0});
  auto& near = pair.addComponent<engine::SphereCollider>();
  auto& above = pair.addComponent<engine::BoxCollider>();
  above.setCenter({0, 1, 0});
  pair.addComponent<engine::RigidBody>().setUseGravity(false);
  auto& wall = staticBox("wall", {2, 0, 0}, {1, 1, 1});
  auto& sensor = staticBox("sensor", {-2, 0, 0}, {1, 1, 1}, kNpc);
  sensor.setTrigger(true);
  staticBox("far", {40, 0, 0}, {1, 1, 1});
  // The floor's top is at y = -1.5 and the wall and sensor faces are 1.5 m from the origin, so a
  // radius of 3 reaches them all; the far box starts at x = 39.5.
  auto& floor = staticBox("floor", {0, -2, 0}, {10, 1, 10}, kGround);

  // Comparing whole vectors checks the order as well as the contents, so the order in which the
  // colliders are added above matters.
  const std::vector<Collider*> all = {&near, &above, &wall, &sensor, &floor};
  EXPECT_EQ(physics->overlapSphere({0, 0, 0}, 3), all);
  steps(2);
  EXPECT_EQ(physics->overlapSphere({0, 0, 0}, 3), all);  // the same after stepping

  // The sensor drops out here because its layer is masked off, and in the next query because it is
  // a trigger; both leave the same list.
  EXPECT_EQ(physics->overlapSphere({0, 0, 0}, 3, engine::kAllLayers & ~bit(kNpc)),
            (std::vector<Collider*>{&near, &above, &wall, &floor}));
  physics->setQueriesHitTriggers(false);
  EXPECT_EQ(physics->overlapSphere({0, 0, 0}, 3), (std::vector<Collider*>{&near, &above, &wall, &floor}));
  // Touching only: the wall's face is 1.5 away.
  EXPECT_EQ(physics->overlapSphere({0, 0.5f, 0}, 1.4f, bit(0)), (std::vector<Collider*>{&near, &above}));
}

TEST_F(PhysicsTest, OverlapSphereFindsStaticMeshes) {
  // Bullet tests a mesh one temporary triangle at a time; the hit must still name the
  // collider, for a plane and a closed box alike, and for a mesh that is a trigger.
  auto& ground = make("ground", {0, 0, 0});
  auto& plane = ground.addComponent<engine::MeshCollider>();
  plane.setPrimitive(engine::MeshCollider::Source::Plane, {20, 0, 20});
  auto& crate = make("crate", {4, 0.5f, 0});
  auto& box = crate.addComponent<engine::MeshCollider>();
  box.setPrimitive(engine::MeshCollider::Source::Box, {1, 1, 1});
  auto& zone = make("zone", {-4, 0, 0});
  auto& sensor = zone.addComponent<engine::MeshCollider>();
  sensor.setPrimitive(engine::MeshCollider::Source::Box, {2, 2, 2});
  sensor.setTrigger(true);

  EXPECT_EQ(physics->overlapSphere({0, 0.3f, 0}, 0.5f), (std::vector<Collider*>{&plane}));
  // The crate's top is at y = 1, 0.2 m below the sphere's centre, while the plane is 1.2 m below
  // it and out of reach of the 0.5 m radius.
  EXPECT_EQ(physics->overlapSphere({4, 1.2f, 0}, 0.5f), (std::vector<Collider*>{&box}));
  // The zone's top is also at y = 1, so the gap is 0.5 m against a radius of 0.6.
  EXPECT_EQ(physics->overlapSphere({-4, 1.5f, 0}, 0.6f), (std::vector<Collider*>{&sensor}));
  EXPECT_TRUE(physics->overlapSphere({0, 3, 0}, 0.5f).empty());
}

struct RayCase {
  const char* what;
  Vec3 origin;
  float maxDistance;
  std::uint32_t mask;
  const char* hitObject;  // null: no hit
  float distance;
};

TEST_F(PhysicsTest, RaycastFindsTheClosestColliderOnTheMaskedLayers) {
  staticBox("wall", {0, 0, 5}, {4, 1, 1});
  staticBox("fence", {0, 0, 10}, {4, 10, 1}, kGround);
  // A body whose second collider sits 3 m up.
  auto& post = make("post", {0, 0, 15});
  post.setLayer(kNpc);
  post.addComponent<engine::SphereCollider>();
  auto& top = post.addComponent<engine::BoxCollider>();
  top.setCenter({0, 3, 0});
  auto& rb = post.addComponent<engine::RigidBody>();
  rb.setKinematic(true);

  const RayCase cases[] = {
      {"nearest wall", {0, 0, 0}, engine::kUnlimited, engine::kAllLayers, "wall", 4.5f},
      {"wall masked out", {0, 0, 0}, engine::kUnlimited, ~bit(0), "fence", 9.5f},
      {"too short", {0, 0, 0}, 4.0f, engine::kAllLayers, nullptr, 0},
      {"no layer matches", {0, 0, 0}, engine::kUnlimited, bit(kPlayer), nullptr, 0},
      {"a body's second collider", {0, 3, 0}, engine::kUnlimited, bit(kNpc), "post", 14.5f},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.what);
    engine::RaycastHit hit;
    // The direction has length 2 on purpose: distances must still come out in metres, 4.5 to the
    // wall and not 2.25. The 4 m limit is likewise short of the wall.
    const bool got = physics->raycast(c.origin, {0, 0, 2}, c.maxDistance, c.mask, hit);
    ASSERT_EQ(got, c.hitObject != nullptr);
    // After a miss there is no collider to read, so the checks below would follow a pointer that
    // was not filled in.
    if (!got) continue;
    EXPECT_EQ(hit.collider->object().name(), c.hitObject);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.z, c.origin.z + c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  }
  engine::RaycastHit hit;
  ASSERT_TRUE(physics->raycast({0, 3, 0}, {0, 0, 1}, hit, engine::kUnlimited, bit(kNpc)));
  // Both colliders belong to one body, so the hit has to name the box at y = 3 and not the sphere
  // on the same object.
  EXPECT_EQ(hit.collider, &top);
  EXPECT_EQ(hit.body, &rb);
}

TEST_F(PhysicsTest, StaticGeometryCoversStaticSolidsOnly) {
  auto& block = staticBox("block", {0, 1, 0}, {2, 2, 2}, kGround);
  // Turning about the vertical axis moves neither the block's centre at (0, 1, 0) nor its top at y
  // = 2, which the checks below rely on.
  block.transform().setEulerAngles({0, 30, 0});
  auto& plane = make("plane", {0, 0, 0});
  plane.setLayer(kGround);
  plane.addComponent<engine::MeshCollider>().setPrimitive(engine::MeshCollider::Source::Plane, {20, 0, 20});
  staticBox("sensor", {5, 0, 0}, {1, 1, 1}, kGround).setTrigger(true);
  // On the asked layer, but it has a rigid body, so it must not count as static geometry.
  ball("crate", {-5, 3, 0}).object().setLayer(kGround);
  staticBox("other", {5, 5, 5}, {1, 1, 1});  // not on the asked layer

  std::vector<float> v;
  std::vector<int> tri;
  physics->collectStaticGeometry(v, tri, bit(kGround));
  // Three indices for each triangle: 12 from the block and 2 from the plane, 42 in all. A trigger
  // or a moving body let in would change the count.
  ASSERT_EQ(tri.size(), 3u * (12 + 2));
  ASSERT_EQ(v.size() % 3, 0u);
  auto at = [&](int i) { return Vec3(v[3 * i], v[3 * i + 1], v[3 * i + 2]); };
  float top = -1e9f;
  for (std::size_t k = 0; k < tri.size(); k += 3) {
    const Vec3 a = at(tri[k]), b = at(tri[k + 1]), c = at(tri[k + 2]);
    // The winding order gives the normal. For the block it must point away from the centre, and
    // for the plane upwards.
    const Vec3 n = glm::cross(b - a, c - a);
    const Vec3 centroid = (a + b + c) / 3.0f;
    // The first 36 indices are the block's 12 triangles, so this relies on geometry coming out in
    // the order the colliders were made.
    if (k < 36) EXPECT_GT(glm::dot(n, centroid - Vec3(0, 1, 0)), 0.0f) << "box triangle " << k / 3;
    else EXPECT_GT(n.y, 0.0f) << "plane triangle faces up";
    top = std::max({top, a.y, b.y, c.y});
  }
  EXPECT_NEAR(top, 2.0f, 1e-4f);
}

TEST_F(PhysicsTest, MeshUnderABodyIsRefusedWithAMessage) {
  auto& o = make("car", {0, 0, 0});
  auto& mesh = o.addComponent<engine::MeshCollider>();
  mesh.setPrimitive(engine::MeshCollider::Source::Box, {1, 1, 1});
  o.addComponent<engine::RigidBody>();
  steps(1);
  EXPECT_FALSE(mesh.inWorld());
  EXPECT_TRUE(rt->log().contains(
      "MeshCollider on 'car' is under the rigid body on 'car': this shape is static only, so it is left out of the "
      "simulation"));

  // Two vertices allow indices 0 and 1 only, so the 2 at position 2 is rejected and the earlier
  // box mesh stays. The message is expected at once, with no step in between.
  mesh.setTriangles({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2});
  EXPECT_TRUE(rt->log().contains("MeshCollider on 'car': index 2 is 2, outside the 2 vertices; mesh kept"));
}

}  // namespace
}  // namespace physics_test
