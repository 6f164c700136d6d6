// Fields written through their declarations (as a scripted `set` does), then announced
// with onFieldsChanged, change the simulation as the setters would.
#include "engine/core/log.h"
#include "engine/physics/character_joint.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

template <class T>
void writeField(engine::Component& c, const char* name, const T& value) {
  const engine::TypeInfo& type = c.type();
  const engine::FieldInfo* f = type.findField(name);
  ASSERT_NE(f, nullptr) << name;
  *static_cast<T*>(f->access(type.self(&c))) = value;
  c.onFieldsChanged();
}

struct ShapeCase {
  const char* what;
  bool onFloor;  // else on the ball
  const char* field;
  std::function<void(engine::Component&, const char*)> write;
  float restY;  // of the ball's centre afterwards; below -1: fell through
};

// A ball of radius 0.5 rests on a floor whose top is at y = 0.5 until a field changes.
TEST_F(PhysicsTest, ColliderFieldsWrittenFromOutsideReshapeTheWorld) {
  const ShapeCase cases[] = {
      {"the floor becomes a trigger", true, "isTrigger", [](auto& c, auto n) { writeField(c, n, true); }, -2},
      {"the floor's centre drops 1 m", true, "center", [](auto& c, auto n) { writeField(c, n, Vec3(0, -1, 0)); }, 0},
      {"the floor grows 2 m taller", true, "size", [](auto& c, auto n) { writeField(c, n, Vec3(10, 3, 10)); }, 2},
      {"the ball's radius doubles", false, "radius", [](auto& c, auto n) { writeField(c, n, 1.0f); }, 1.5f},
  };
  std::vector<engine::BoxCollider*> floors;
  std::vector<engine::RigidBody*> balls;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const float x = 100.0f * static_cast<float>(i);
    floors.push_back(&staticBox("floor" + std::to_string(i), {x, 0, 0}, {10, 1, 10}));
    balls.push_back(&ball("ball" + std::to_string(i), {x, 1, 0}));
  }
  steps(30);
  for (auto* b : balls) ASSERT_NEAR(b->transform().position().y, 1.0f, 0.05f);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    engine::Component& target = cases[i].onFloor ? static_cast<engine::Component&>(*floors[i])
                                                  : *balls[i]->getComponent<engine::SphereCollider>();
    cases[i].write(target, cases[i].field);
  }
  steps(90);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const float y = balls[i]->transform().position().y;
    if (cases[i].restY < -1) EXPECT_LT(y, -1.0f);
    else EXPECT_NEAR(y, cases[i].restY, 0.05f);
  }
}

TEST_F(PhysicsTest, BodyFieldsWrittenFromOutsideChangeTheSimulation) {
  // Kinematic: it stops where it is, and falls again when released.
  auto& held = ball("held", {0, 10, 0});
  steps(10);
  writeField(held, "isKinematic", true);
  steps(1);
  const Vec3 at = held.transform().position();
  steps(30);
  EXPECT_EQ(held.transform().position(), at);
  writeField(held, "isKinematic", false);
  steps(30);
  EXPECT_LT(held.transform().position().y, at.y - 1.0f);

  // Gravity off, then a frozen axis, then drag.
  auto& floater = ball("floater", {100, 10, 0});
  writeField(floater, "useGravity", false);
  steps(30);
  EXPECT_NEAR(floater.transform().position().y, 10.0f, 1e-4f);
  floater.setVelocity({1, 1, 0});
  writeField(floater, "freezePositionY", true);
  steps(60);
  EXPECT_NEAR(floater.transform().position().y, 10.0f, 1e-3f);
  EXPECT_GT(floater.transform().position().x, 100.5f);
  floater.setVelocity({1, 0, 0});
  writeField(floater, "drag", 1.0f);
  steps(60);
  EXPECT_NEAR(floater.velocity().x, std::exp(-1.0f), 0.02f);

  // Mass: an impulse of 4 moves a 4 kg body at 1 m/s; a mass of 0 or less is refused.
  auto& heavy = ball("heavy", {200, 10, 0});
  heavy.setUseGravity(false);
  steps(1);
  writeField(heavy, "mass", 4.0f);
  writeField(heavy, "mass", -1.0f);
  EXPECT_TRUE(rt->log().contains("RigidBody on 'heavy': mass must be above 0, got -1.000000; kept 4.000000"));
  EXPECT_EQ(heavy.mass(), 4.0f);
  heavy.addForce({4, 0, 0}, engine::ForceMode::Impulse);
  EXPECT_NEAR(heavy.velocity().x, 1.0f, 1e-4f);
}

// A joint's anchor written from outside is where the body hangs from afterwards.
TEST_F(PhysicsTest, JointAnchorWrittenFromOutsideMovesThePivot) {
  auto& bob = ball("bob", {0, 0, 0}, 0.2f);
  auto& joint = bob.object().addComponent<engine::CharacterJoint>();
  joint.setAnchor({0, 1, 0});  // hanging straight below the pivot: at rest
  steps(30);
  ASSERT_NEAR(bob.transform().position().y, 0.0f, 0.02f);
  writeField(joint, "anchor", Vec3(1, 0, 0));  // now beside it: it swings down
  steps(60);
  EXPECT_LT(bob.transform().position().y, -0.3f);
}

struct Touches : engine::Component {
  int enters = 0;
  void onCollisionEnter(const engine::Collision&) override { ++enters; }
};

// Two floating balls overlapping, tied by a joint that keeps them from colliding; once
// collision is switched on they touch.
TEST_F(PhysicsTest, JointCollisionWrittenFromOutsideLetsTheBodiesTouch) {
  auto& a = ball("a", {0, 0, 0});
  auto& b = ball("b", {0.6f, 0, 0});
  a.setUseGravity(false);
  b.setUseGravity(false);
  auto& touches = a.object().addComponent<Touches>();
  auto& joint = b.object().addComponent<engine::CharacterJoint>();
  joint.connect(&a);
  steps(10);
  ASSERT_EQ(touches.enters, 0);
  writeField(joint, "enableCollision", true);
  steps(10);
  EXPECT_EQ(touches.enters, 1);
}

}  // namespace
}  // namespace physics_test
