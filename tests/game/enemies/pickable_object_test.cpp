// Explosive props: the rounded squared-speed test on either party, once only, the parts
// thrown off and removed, and a kinematic prop struck by a fast body.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision.h"
#include "game/enemies/pickable_object.h"
#include "tests/game/enemies/enemies_fixture.h"

namespace {

using enemies_test::Field;
using game::pickableObject;

// Non-owning pointers into the world. The wheel is removed some seconds after a blast, so from
// then on it has to be looked up by name.
struct Prop {
  engine::SceneObject* root;
  engine::SceneObject* wheel;
  pickableObject* pick;
};

// The default place is far from the balls at x = -20, so in those tests the prop meets only the
// contacts handed to it.
Prop car(Field& t, bool kinematic, engine::Vec3 at = {20, 0.5f, 20}) {
  auto& c = t.world().create("Car");
  c.transform().setPosition(at);
  auto& body = c.addComponent<engine::RigidBody>();
  body.setKinematic(kinematic);
  c.addComponent<engine::BoxCollider>().setSize({1.8f, 1, 4});
  auto& wheel = t.world().create("Wheel", &c);
  wheel.transform().setLocalPosition({0.9f, -0.3f, 1.3f});
  auto& fx = t.world().create("Boom", &c).addComponent<engine::ParticleSystem>();
  // With the effect silent from the start, isPlaying() can serve as proof that the prop exploded.
  fx.playOnStart = false;
  auto& p = c.addComponent<pickableObject>();
  p.wheels = {&wheel};
  p.explosion = &fx;
  p.rb = &body;
  return {&c, &wheel, &p};
}

// A contact from `striker` as the prop's collision hook receives it.
engine::Collision from(engine::SceneObject& striker) {
  engine::Collision c;
  c.object = c.bodyObject = &striker;
  c.collider = striker.getComponent<engine::Collider>();
  c.body = striker.getComponent<engine::RigidBody>();
  return c;
}

// Without gravity the ball's speed is just what a test sets.
engine::SceneObject& ball(Field& t, engine::Vec3 at) {
  auto& b = t.world().create("Ball");
  b.transform().setPosition(at);
  b.addComponent<engine::RigidBody>().setUseGravity(false);
  b.addComponent<engine::SphereCollider>();
  return b;
}

// 9.5 rounds to 10 and explodes, while 8.5 rounds to 9 at most and does not. 10.5 passes whichever
// way halves are rounded.
TEST(PickableObject, ExplodesFromARoundedSquaredSpeedOfTenOnEitherParty) {
  struct Case {
    float squared;
    bool strikerMoves;  // else the prop itself is the fast one
    bool explodes;
  } cases[] = {
      {8.5f, true, false}, {9.5f, true, true}, {10.5f, true, true},
      {8.5f, false, false}, {9.5f, false, true}, {10.5f, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.squared << (c.strikerMoves ? " striker" : " prop"));
    Field t;
    t.start();
    Prop p = car(t, false);
    // A falling prop would gain speed of its own, and each case wants exactly one moving party.
    p.root->getComponent<engine::RigidBody>()->setUseGravity(false);
    auto& b = ball(t, {-20, 0, 0});
    t.frames(1);
    // The root of the wanted value, so that squaring the speed gives it back.
    const engine::Vec3 v(std::sqrt(c.squared), 0, 0);
    (c.strikerMoves ? b : *p.root).getComponent<engine::RigidBody>()->setVelocity(v);
    p.pick->onCollisionEnter(from(b));
    EXPECT_EQ(p.pick->exploded, c.explodes);
    EXPECT_EQ(p.pick->explosion->isPlaying(), c.explodes);
  }
}

TEST(PickableObject, ExplodesOnceThroughItsCollisionsButAgainWhenCalled) {
  Field t;
  t.start();
  Prop p = car(t, true);
  auto& b = ball(t, {-20, 0, 0});
  t.frames(1);
  b.getComponent<engine::RigidBody>()->setVelocity({5, 0, 0});
  p.pick->onCollisionEnter(from(b));
  ASSERT_TRUE(p.pick->exploded);
  t.frames(1);
  // Stopped by hand, so if it plays again something must have restarted it.
  p.pick->explosion->stop();
  p.pick->onCollisionEnter(from(b));
  EXPECT_FALSE(p.pick->explosion->isPlaying()) << "an exploded prop ignores later impacts";
  // The once-only rule sits in the collision path, so a caller that wants a single blast has to
  // test exploded itself.
  p.pick->explode();
  EXPECT_TRUE(p.pick->explosion->isPlaying()) << "a direct call does not test exploded";
}

// Here the contact comes from the physics step, not from from(), so the loop waits for it.
TEST(PickableObject, AKinematicCarStruckHardDropsAndThrowsItsWheelsOff) {
  Field t;
  t.start();
  auto& ground = t.world().create("Ground");
  ground.transform().setPosition({0, -0.5f, 0});
  ground.addComponent<engine::BoxCollider>().setSize({80, 1, 80});
  Prop p = car(t, true, {0, 1.5f, 0});
  // A glancing blow: the speeds are read after the contact is resolved, and a head-on hit
  // on a body that cannot move would leave the ball still.
  auto& b = ball(t, {-4, 1.5f, -4});
  t.frames(1);
  // The ball meets the car's long side, which stops motion along x. The 6 m/s along z still gives
  // about 36, well over 10.
  b.getComponent<engine::RigidBody>()->setVelocity({6, 0, 6});
  for (int f = 0; f < 60 && !p.pick->exploded; ++f) t.frames(1);
  ASSERT_TRUE(p.pick->exploded) << "struck by a real body";
  EXPECT_FALSE(p.root->getComponent<engine::RigidBody>()->isKinematic());
  EXPECT_EQ(p.wheel->parent(), nullptr);
  // car() gave the wheel neither body nor collider, so the blast added both.
  ASSERT_NE(p.wheel->getComponent<engine::RigidBody>(), nullptr);
  EXPECT_NE(p.wheel->getComponent<engine::BoxCollider>(), nullptr);
  const engine::Vec3 wheelAt = p.wheel->transform().position();
  t.frames(20);
  // 20 frames are a third of a second, or about 0.5 m of free fall from 1.5 m, with the ground
  // still below.
  EXPECT_LT(p.root->transform().position().y, 1.4f) << "the freed body falls";
  EXPECT_GT(glm::length(p.wheel->transform().position() - wheelAt), 0.05f) << "pushed from the car";
  // 20 + 300 frames make about 5.3 s since the blast, just past the parts' 5 s.
  t.frames(300);
  EXPECT_EQ(t.world().find("Wheel"), nullptr) << "parts vanish 5 s after the blast";
  EXPECT_NE(t.world().find("Car"), nullptr);
}

TEST(PickableObject, WithoutItsBodyOrWheelsItStillExplodesWhenCalled) {
  Field t;
  t.start();
  Prop p = car(t, true);
  // Clears only the prop's link; the body stays on the car.
  p.pick->rb.reset();
  p.pick->wheels.clear();
  auto& b = ball(t, {-20, 0, 0});
  t.frames(1);
  p.pick->onCollisionEnter(from(b));  // a still ball, no own body to test
  EXPECT_FALSE(p.pick->exploded);
  p.pick->explode();
  EXPECT_TRUE(p.pick->exploded);
  // The car's body is released although rb is empty, so explode() does not depend on that link.
  EXPECT_FALSE(p.root->getComponent<engine::RigidBody>()->isKinematic());
  // A wheel missing from the list is not thrown off and stays a child of the car.
  EXPECT_NE(p.wheel->parent(), nullptr);
}

}  // namespace
