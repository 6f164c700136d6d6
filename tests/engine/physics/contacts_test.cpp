#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using engine::Collider;
using engine::Collision;

// Counts the hooks it receives; keeps the first collision and the body's velocity then.
struct Recorder : engine::Component {
  int enters = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
  Collision first;
  Vec3 velocityAtEnter{0.0f};
  engine::RigidBody* watch = nullptr;
  Collider* triggerOther = nullptr;

  void onCollisionEnter(const Collision& c) override {
    if (enters++ == 0) {
      first = c;
      if (watch) velocityAtEnter = watch->velocity();
    }
  }
  void onCollisionExit(const Collision&) override { ++exits; }
  void onTriggerEnter(Collider& other) override {
    ++triggerEnters;
    triggerOther = &other;
  }
  void onTriggerExit(Collider&) override { ++triggerExits; }
};

TEST_F(PhysicsTest, CollisionEnterReportsBothSidesAfterTheContactIsResolved) {
  auto& ground = staticBox("ground", {0, 0, 0}, {20, 1, 20});
  auto& groundLog = ground.object().addComponent<Recorder>();
  auto& rb = ball("ball", {0, 3, 0});
  auto& ballLog = rb.object().addComponent<Recorder>();
  ballLog.watch = &rb;
  steps(90);

  ASSERT_EQ(ballLog.enters, 1);
  ASSERT_EQ(groundLog.enters, 1);
  EXPECT_EQ(ballLog.exits, 0);
  const Collision& c = ballLog.first;
  EXPECT_EQ(c.collider, &ground);
  EXPECT_EQ(c.object, &ground.object());
  EXPECT_EQ(c.bodyObject, &ground.object());
  EXPECT_EQ(c.body, nullptr);
  // It hit at about 6 m/s; the hook already sees the fall stopped.
  EXPECT_GT(c.relativeVelocity.y, 4.0f);
  EXPECT_GT(ballLog.velocityAtEnter.y, -0.3f * c.relativeVelocity.y);
  EXPECT_GT(c.impulse.y, 0.0f);
  ASSERT_GT(c.pointCount, 0);
  EXPECT_NEAR(c.contacts()[0].normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(c.contacts()[0].point.y, 0.5f, 0.05f);

  const Collision& g = groundLog.first;
  EXPECT_EQ(g.collider, rb.object().getComponent<engine::SphereCollider>());
  EXPECT_EQ(g.body, &rb);
  EXPECT_EQ(g.bodyObject, &rb.object());
  EXPECT_LT(g.relativeVelocity.y, -4.0f);
  EXPECT_NEAR(rb.transform().position().y, 1.0f, 0.05f);  // resting on top
}

// What a hook does to the thing it touched must not come back as a stale contact.
struct Breaker : engine::Component {
  void onCollisionEnter(const Collision& c) override {
    c.thisCollider->setEnabled(false);
    world().destroy(object());
  }
};

TEST_F(PhysicsTest, HooksMayDisableAndDestroyWhatTheyTouch) {
  auto& ground = staticBox("ground", {0, 0, 0}, {20, 1, 20});
  auto& groundLog = ground.object().addComponent<Recorder>();
  for (int i = 0; i < 3; ++i) ball("egg" + std::to_string(i), {2.0f * i, 2, 0}).object().addComponent<Breaker>();
  steps(90);
  EXPECT_EQ(groundLog.enters, 3);
  EXPECT_EQ(groundLog.exits, 0);  // a collider that leaves takes its contacts along
  EXPECT_EQ(physics->bodyCount(), 0u);
  EXPECT_EQ(physics->colliderCount(), 1u);
}

TEST_F(PhysicsTest, LayersThatIgnoreEachOtherPassThrough) {
  auto& ground = staticBox("ground", {0, 0, 0}, {20, 1, 20}, kPlayer);
  auto& groundLog = ground.object().addComponent<Recorder>();
  auto& rb = ball("limb", {0, 3, 0});
  rb.object().setLayer(kRagdoll);
  steps(60);
  EXPECT_EQ(groundLog.enters, 0);
  EXPECT_LT(rb.transform().position().y, -1.0f);
}

TEST_F(PhysicsTest, TriggersReportEnterAndExitOnceToColliderAndBodyObjects) {
  auto& zone = staticBox("zone", {0, 0, 0}, {2, 2, 2});
  zone.setTrigger(true);
  auto& zoneLog = zone.object().addComponent<Recorder>();
  // A kinematic body whose collider sits on a child object.
  auto& mover = make("mover", {-5, 0, 0});
  auto& rb = mover.addComponent<engine::RigidBody>();
  rb.setKinematic(true);
  auto& foot = make("foot", {-5, -0.5f, 0}, &mover);
  auto& footCollider = foot.addComponent<engine::BoxCollider>();
  footCollider.setSize({0.5f, 0.5f, 0.5f});
  auto& moverLog = mover.addComponent<Recorder>();
  auto& footLog = foot.addComponent<Recorder>();

  for (int i = 0; i <= 40; ++i) {
    mover.transform().setPosition({-5 + 0.25f * i, 0, 0});
    steps(1);
  }
  for (Recorder* r : {&zoneLog, &moverLog, &footLog}) {
    EXPECT_EQ(r->triggerEnters, 1);
    EXPECT_EQ(r->triggerExits, 1);
    EXPECT_EQ(r->enters, 0);
  }
  EXPECT_EQ(zoneLog.triggerOther, &footCollider);
  EXPECT_EQ(moverLog.triggerOther, &zone);
  EXPECT_EQ(footCollider.attachedRigidbody(), &rb);
}

}  // namespace
}  // namespace physics_test
