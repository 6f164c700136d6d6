#include "engine/physics/capsule_collider.h"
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

// Sphere triggers against boxes and capsules have a test of their own: the zone touches
// what its surface reaches, wherever the other shape lies and whichever side is the trigger.
TEST_F(PhysicsTest, SphereTriggersTouchBoxesAndCapsulesTheirSurfaceReaches) {
  enum Shape { Box, TurnedBox, HugeBox, Capsule, LyingCapsule, RaisedCapsule };
  struct Case {
    const char* what;
    Shape shape;
    float x;             // the shape's centre from the zone's (radius 1)
    bool zoneIsTrigger;  // else the other shape is, and the zone a solid ball
    bool touches;
  };
  const Case cases[] = {
      {"box face 10 cm beyond", Box, 1.6f, true, false},
      {"box face 10 cm inside", Box, 1.4f, true, true},
      {"box turned, its edge inside", TurnedBox, 1.6f, true, true},
      {"box swallowing the zone", HugeBox, 0.5f, true, true},
      {"capsule 5 cm beyond", Capsule, 1.3f, true, false},
      {"capsule 1 cm short of touching", Capsule, 1.26f, true, true},
      {"capsule 5 cm inside", Capsule, 1.2f, true, true},
      {"zone centre on the capsule's axis", Capsule, 0, true, true},
      {"lying capsule, its end inside", LyingCapsule, 1.9f, true, true},
      {"lying capsule, its end beyond", LyingCapsule, 2.3f, true, false},
      {"box trigger, ball inside it", Box, 1.4f, false, true},
      {"box trigger, ball beyond it", Box, 1.6f, false, false},
      {"capsule trigger, ball inside it", Capsule, 1.2f, false, true},
      // A capsule off its body's origin, as a walker's is: one of the body's parts.
      {"raised capsule, its foot inside", RaisedCapsule, 0.6f, true, true},
      {"raised capsule, its foot beyond", RaisedCapsule, 1.3f, true, false},
      {"raised capsule trigger, ball at its foot", RaisedCapsule, 0.6f, false, true},
  };
  std::vector<Recorder*> logs;
  std::vector<engine::SceneObject*> movers;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const float at = 30.0f * static_cast<float>(i);
    auto& zoneObject = make(std::string("zone ") + c.what, {at, 0, 0});
    auto& zone = zoneObject.addComponent<engine::SphereCollider>();
    zone.setRadius(1);
    zone.setTrigger(c.zoneIsTrigger);
    logs.push_back(&zoneObject.addComponent<Recorder>());
    // The other shape on a kinematic body, so the pair reports.
    auto& other = make(std::string("other ") + c.what, {at + c.x, 0, 0});
    other.addComponent<engine::RigidBody>().setKinematic(true);
    Collider* shape = nullptr;
    switch (c.shape) {
      case Box:
      case TurnedBox:
      case HugeBox: {
        auto& b = other.addComponent<engine::BoxCollider>();
        b.setSize(c.shape == HugeBox ? Vec3(10) : Vec3(1));
        if (c.shape == TurnedBox) other.transform().setEulerAngles({0, 45, 0});
        shape = &b;
        break;
      }
      case Capsule:
      case LyingCapsule:
      case RaisedCapsule: {
        auto& cap = other.addComponent<engine::CapsuleCollider>();
        cap.setRadius(0.25f);
        cap.setHeight(2);
        if (c.shape == LyingCapsule) cap.setDirection(engine::CapsuleCollider::Axis::X);
        // Its lower cap's centre 0.5 m above the zone's centre, off to the side by x.
        if (c.shape == RaisedCapsule) cap.setCenter({0, 1.25f, 0});
        shape = &cap;
        break;
      }
    }
    shape->setTrigger(!c.zoneIsTrigger);
    movers.push_back(&other);
  }
  steps(1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(logs[i]->triggerEnters, cases[i].touches ? 1 : 0);
  }
  for (engine::SceneObject* m : movers) m->transform().translate({0, 10, 0});
  steps(1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(logs[i]->triggerExits, cases[i].touches ? 1 : 0);
  }
}

}  // namespace
}  // namespace physics_test
