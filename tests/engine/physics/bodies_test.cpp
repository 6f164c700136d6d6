#include "engine/physics/character_joint.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using engine::ForceMode;

struct ExplosionCase {
  const char* what;
  Vec3 offset;  // of the body from the blast centre
  float upwards;
  ForceMode mode;
  float mass;
  Vec3 velocity;  // after one step
};

// Blast of 60 with radius 10: half strength at 5 m. A continuous force acts for one
// step (1/60 s), so a 1 kg body at 5 m gains 60 * 0.5 / 60 = 0.5 m/s.
TEST_F(PhysicsTest, ExplosionForceFallsOffWithDistanceAndPushesAway) {
  const ExplosionCase cases[] = {
      {"half way, along +x", {5, 0, 0}, 0, ForceMode::Force, 1, {0.5f, 0, 0}},
      {"a quarter in, along -z", {0, 0, -2.5f}, 0, ForceMode::Force, 1, {0, 0, -0.75f}},
      {"beyond the radius", {12, 0, 0}, 0, ForceMode::Force, 1, {0, 0, 0}},
      {"lifted by the upwards modifier", {5, 0, 0}, 5, ForceMode::Force, 1, {0.35355f, 0.35355f, 0}},
      {"an impulse on a heavier body", {5, 0, 0}, 0, ForceMode::Impulse, 2, {15, 0, 0}},
  };
  std::vector<engine::RigidBody*> bodies;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto& rb = ball("b" + std::to_string(i), Vec3(100.0f * i, 0, 0) + cases[i].offset, 0.25f);
    rb.setUseGravity(false);
    rb.setMass(cases[i].mass);
    bodies.push_back(&rb);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i)
    bodies[i]->addExplosionForce(60, Vec3(100.0f * i, 0, 0), 10, cases[i].upwards, cases[i].mode);
  steps(1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    Vec3 v = bodies[i]->velocity();
    EXPECT_NEAR(v.x, cases[i].velocity.x, 1e-3f);
    EXPECT_NEAR(v.y, cases[i].velocity.y, 1e-3f);
    EXPECT_NEAR(v.z, cases[i].velocity.z, 1e-3f);
  }
}

TEST_F(PhysicsTest, KinematicBodiesIgnoreForcesUntilReleased) {
  auto& rb = ball("crate", {0, 5, 0});
  rb.setKinematic(true);
  rb.addForce({500, 0, 0});
  rb.addExplosionForce(500, {0, 4, 0}, 10);
  rb.setVelocity({0, 10, 0});
  steps(30);
  EXPECT_EQ(rb.transform().position(), Vec3(0, 5, 0));
  EXPECT_EQ(rb.velocity(), Vec3(0.0f));

  // Moved by its transform it follows, and still ignores gravity.
  rb.transform().setPosition({1, 5, 0});
  steps(5);
  EXPECT_EQ(rb.transform().position(), Vec3(1, 5, 0));

  // Released, it takes a force in the same step, as a blast that frees it does.
  rb.setKinematic(false);
  rb.addForce({60, 0, 0});
  steps(1);
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
  steps(29);
  EXPECT_LT(rb.transform().position().y, 4.0f);

  // And held again where it is.
  rb.setKinematic(true);
  const Vec3 held = rb.transform().position();
  steps(10);
  EXPECT_EQ(rb.transform().position(), held);
}

TEST_F(PhysicsTest, InactiveObjectsLeaveTheWorldAndReturn) {
  auto& parent = make("cart", {0, 0, 0});
  auto& crate = make("crate", {0, 0, 5}, &parent);
  crate.addComponent<engine::BoxCollider>();
  auto& rb = crate.addComponent<engine::RigidBody>();
  rb.setUseGravity(false);
  engine::RaycastHit hit;
  ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.body, &rb);
  EXPECT_EQ(physics->bodyCount(), 1u);

  parent.setActive(false);
  EXPECT_FALSE(rb.inWorld());
  EXPECT_EQ(physics->bodyCount(), 0u);
  EXPECT_EQ(physics->colliderCount(), 0u);
  EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  steps(3);

  parent.setActive(true);
  EXPECT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.body, &rb);
  EXPECT_TRUE(rb.inWorld());

  // Disabling the collider alone leaves the body bare but in the world.
  crate.getComponent<engine::BoxCollider>()->setEnabled(false);
  EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_TRUE(rb.inWorld());
}

// A body with every collider off has nothing to touch, but it still moves as a body:
// kinematic, it has the velocity of its moves (a sleeping ragdoll's limb, which falls on
// with it when woken); dynamic, it falls; jointed to a dynamic body, it holds it.
TEST_F(PhysicsTest, BodiesWithoutCollidersStillMoveAsBodies) {
  auto& limbObject = make("limb", {0, 2, 0});
  auto& limb = limbObject.addComponent<engine::RigidBody>();
  limb.setKinematic(true);
  limb.setUseGravity(false);
  auto& shape = limbObject.addComponent<engine::SphereCollider>();
  shape.setEnabled(false);
  for (int i = 1; i <= 10; ++i) {
    limbObject.transform().setPosition({0.1f * static_cast<float>(i), 2, 0});
    steps(1);
  }
  EXPECT_NEAR(limb.velocity().x, 6.0f, 1e-3f);
  shape.setEnabled(true);
  limb.setKinematic(false);
  steps(10);
  EXPECT_NEAR(limbObject.transform().position().x, 2.0f, 0.02f) << "it goes on as it went";

  auto& bare = make("bare", {5, 5, 0}).addComponent<engine::RigidBody>();
  bare.setKinematic(true);
  steps(2);
  bare.setKinematic(false);
  steps(30);
  EXPECT_LT(bare.transform().position().y, 4.0f);

  // A ball hung from a bare kinematic anchor stays on it.
  auto& anchor = make("anchor", {-5, 5, 0}).addComponent<engine::RigidBody>();
  anchor.setKinematic(true);
  steps(2);
  auto& bob = ball("bob", {-5, 4, 0}, 0.2f);
  auto& joint = bob.object().addComponent<engine::CharacterJoint>();
  joint.connect(&anchor);
  steps(60);
  EXPECT_NEAR(bob.transform().position().y, 4.0f, 0.1f);
  // Taken away whole, its collider going before its body and joint.
  rt->world().destroy(bob.object());
  steps(2);
  EXPECT_EQ(anchor.transform().position(), Vec3(-5, 5, 0));

  // A body switched between losing its collider and being rebuilt without it.
  auto& crate = ball("crate", {10, 5, 0});
  steps(1);
  rt->world().destroy(*crate.object().getComponent<engine::SphereCollider>());
  steps(1);
  crate.setKinematic(true);
  crate.setKinematic(false);
  steps(30);
  EXPECT_LT(crate.transform().position().y, 4.0f);
}

}  // namespace
}  // namespace physics_test
