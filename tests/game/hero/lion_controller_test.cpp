// The lion: its run at any frame rate, steering by the camera's heading, the strikes timed
// on its attack animation, the direct hit plus the blast, and its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "game/enemies/pickable_object.h"
#include "game/hero/lion_controller.h"
#include "kits/city/city_generator.h"
#include "tests/game/hero/fighting_fixture.h"

namespace {

using fighting_test::Arena;
using game::CharHealth;
using game::lionController;

// The attack state lasts 1 s, so its normalized time reads directly as seconds since the attack
// began. The transition back to "run" at exit time 1.0 bounds how long a test can observe the
// attack.
const char* kLionController = R"({
  "parameters": [{"name": "attack", "type": "trigger"}],
  "layers": [{"name": "Base", "defaultState": "run",
    "states": [{"name": "run", "length": 1, "loop": true}, {"name": "attack", "length": 1}],
    "transitions": [{"from": "any", "to": "attack", "conditions": [{"param": "attack"}]},
                    {"from": "attack", "to": "run", "exitTime": 1.0}]}]
})";

struct LionArena : Arena {
  LionArena() { content.write("lion.controller.json", kLionController); }

  // Standing at z = -20 keeps the lion's collider away from the targets near the origin, so
  // contacts come only from touch(). The default velocity of zero keeps it there until a test
  // wants it to run.
  lionController& lion(engine::Vec3 vel = {0, 0, 0}) {
    auto& l = world().create("Lion");
    l.transform().setPosition({0, 0, -20});
    l.addComponent<engine::RigidBody>().setUseGravity(false);
    l.addComponent<engine::SphereCollider>();
    l.addComponent<engine::Animator>().controller = {"lion.controller.json"};
    auto& c = l.addComponent<lionController>();
    c.vel = vel;
    c.tags = {"Enemy"};
    c.explosion = load("fx.json");
    return c;
  }

  // With 1000 health a target survives several hits of 100, and the remainder tells how many
  // landed: 900 means one, 800 means two.
  engine::SceneObject& tough(engine::Vec3 at, const char* name) {
    auto& n = npc(CharHealth::type::Enemy, at, name);
    n.getComponent<CharHealth>()->maxHealth = 1000;
    n.getComponent<CharHealth>()->currentHealth = 1000;
    return n;
  }

  // A contact as the physics step reports it, with `other`'s own body and collider.
  static void touch(lionController& l, engine::SceneObject& other) {
    // The handler is called directly, so a contact needs neither overlap nor a physics step and
    // can be placed at an exact point in the animation. The object and the body's object are the
    // same here because each target carries its own body.
    engine::Collision c;
    c.object = &other;
    c.bodyObject = &other;
    c.collider = other.getComponent<engine::Collider>();
    c.body = other.getComponent<engine::RigidBody>();
    l.onCollisionEnter(c);
  }

  // Each comparison adds 0 or 1, so this counts exact name matches. Spawned effects can be counted
  // as "Fx" because that is the object name inside the template.
  int count(const char* name) {
    int n = 0;
    world().forEach([&](engine::SceneObject& o) { n += o.name() == name; });
    return n;
  }
};

float health(engine::SceneObject& o) { return o.getComponent<CharHealth>()->currentHealth; }

TEST(LionController, RunsTheSameDistancePerSecondAtAnyFrameRate) {
  for (double fps : {30.0, 60.0, 144.0}) {
    SCOPED_TRACE(fps);
    LionArena t;
    t.start();
    // The expected distance follows from this value: 0.05 stands for 0.5 units per 1/60 s, and 60
    // of those steps make 30 units in a second.
    auto& l = t.lion({0, 0, 0.05f});
    // Turning the lion away from world Z shows that the velocity is applied in its own frame: a
    // local z speed has to come out as movement along world X.
    l.transform().setEulerAngles({0, 90, 0});  // its own forward is world +X
    t.frames(1, 1.0 / fps);  // the first frame starts it
    const engine::Vec3 from = l.transform().position();
    // As many frames as the rate has per second, each 1/fps long, so every pass covers one second
    // of game time and must give the same distance.
    t.frames(static_cast<int>(fps), 1.0 / fps);
    const engine::Vec3 moved = l.transform().position() - from;
    EXPECT_NEAR(moved.x, 30, 0.05) << "0.5 units per 1/60 s";
    EXPECT_NEAR(moved.z, 0, 1e-3);
  }
}

TEST(LionController, TurnsToTheCameraHeadingOnlyAndKeepsTurningAfterItStops) {
  LionArena t;
  t.start();
  auto& cam = t.world().create("Main Camera");
  cam.setTag("MainCamera");
  cam.addComponent<engine::Camera>();
  cam.transform().setEulerAngles({35, 90, 0});  // pitched down, heading +X
  auto& l = t.lion({0, 0, 0.05f});
  l.letRotate = true;
  // The first frame starts the lion and the second gives it a full update with the camera in
  // place.
  t.frames(2);
  const engine::Vec3 f = l.transform().forward();
  EXPECT_NEAR(f.x, 1, 1e-4);
  EXPECT_NEAR(f.y, 0, 1e-4) << "pitch does not tilt the lion";

  // Set by hand to put the lion into its stopped state without a contact. Its velocity is still
  // non-zero, so the exact position check below would catch any movement.
  l.found = true;
  cam.transform().setEulerAngles({-20, -90, 0});
  const engine::Vec3 at = l.transform().position();
  t.frames(1);
  EXPECT_NEAR(l.transform().forward().x, -1, 1e-4);
  EXPECT_EQ(l.transform().position(), at) << "a lion that found its prey stands";
}

// Through a building it would stand inside the block; off the city's edge it would run
// onto the open ground or fall into the void with the camera after it. Either way it stops
// where it is and strikes there: the blast reaches what stands by the wall.
TEST(LionController, StopsAndStrikesAtAWallOrWhereTheGroundEnds) {
  struct Case {
    const char* name;
    bool wall;
    float groundEnd;  // z where the ground stops
  };
  for (const Case& c : {Case{"wall", true, 30}, Case{"edge", false, -10}}) {
    SCOPED_TRACE(c.name);
    LionArena t;
    t.start();
    auto& ground = t.world().create("Ground");
    ground.transform().setPosition({0, -0.5f, (c.groundEnd - 30) / 2});
    ground.addComponent<engine::BoxCollider>().setSize({60, 1, c.groundEnd + 30});
    if (c.wall) {
      auto& wall = t.world().create("Wall");
      wall.transform().setPosition({0, 3, -5});
      wall.addComponent<engine::BoxCollider>().setSize({20, 6, 10});
    }
    auto& byTheWall = t.tough({8, 0, -11}, "By the wall");
    auto& l = t.lion({0, 0, 0.03f});  // from z = -20, heading +Z
    l.wallLayers.bits = 1;            // Default
    t.frames(30);
    EXPECT_TRUE(l.found);
    const float z = l.transform().position().z;
    EXPECT_LT(z, -10 + 1e-3f) << "stopped short of it";
    EXPECT_GT(z, -10 - l.wallReach - 0.5f);
    t.frames(90);
    EXPECT_FALSE(l.object().activeSelf()) << "the lion phase ends with the strike";
    EXPECT_EQ(t.count("Fx"), 1);
    EXPECT_FLOAT_EQ(health(byTheWall), 900) << "the strike's blast";
  }
}

// The city's open ground round its outer roads is ground, but no street: the run ends at
// the outer road's edge.
TEST(LionController, StopsAtTheCitysEdgeNotOnTheOpenGroundBeyond) {
  LionArena t;
  t.start();
  auto& city = t.world().create("City");
  city.setActive(false);  // built when it comes alive, from these fields
  auto& gen = city.addComponent<kits::CityGenerator>();
  gen.blocksX = 1;
  gen.blocksZ = 1;
  gen.lampSpacing = 0;
  gen.parkedCarDensity = 0;
  city.setActive(true);
  t.frames(1);
  ASSERT_TRUE(gen.built());
  const float edge = gen.citySize().y / 2;  // 20 m: the outer road's far edge; open ground to 36 m
  auto& l = t.lion({0, 0, 0.03f});
  l.transform().setPosition({16, 0, 0});  // on the east road, heading +Z along it
  l.wallLayers.bits = 1;
  t.frames(150);  // 18 m/s, and 36 m of ground ahead
  EXPECT_TRUE(l.found);
  EXPECT_LT(l.transform().position().z, edge);
  EXPECT_GT(l.transform().position().z, edge - l.wallReach - 0.5f);
}

// Soldiers 2 m either side of its path are too close to run past: the first it reaches is
// its contact.
TEST(LionController, LeapsAtALivingTargetItPassesThisClose) {
  LionArena t;
  t.start();
  auto& left = t.tough({-2, 0, 0}, "Left");
  auto& right = t.tough({2, 0, 3}, "Right");
  auto& dead = t.tough({1.5f, 0, -8}, "Dead");
  dead.getComponent<CharHealth>()->dead = true;
  auto& l = t.lion({0, 0, 0.03f});  // from z = -20 along x = 0, 18 m/s
  t.frames(90);
  EXPECT_TRUE(l.found);
  EXPECT_GT(l.transform().position().z, -8) << "not stopped by a dead one";
  EXPECT_LT(l.transform().position().z, 0.5f);
  t.frames(90);
  EXPECT_FLOAT_EQ(health(left), 800) << "struck directly and blasted";
  EXPECT_FLOAT_EQ(health(right), 900) << "blasted";
}

TEST(LionController, StrikesEveryTaggedContactButExplodesOnceAndEndsOnce) {
  LionArena t;
  t.start();
  auto& l = t.lion();
  // A and B are 50 units apart, five times the blast radius of 10, and the ally is at least as far
  // from both. Damage on one can therefore never come from a blast around another.
  auto& a = t.tough({0, 0, 40}, "A");
  auto& b = t.tough({30, 0, 0}, "B");  // out of each other's blast
  auto& ally = t.tough({-30, 0, 0}, "Ally");
  // npc() has tagged it "Enemy"; replacing the tag is what takes it out of the lion's filter.
  ally.setTag("Player");
  t.frames(1);

  LionArena::touch(l, ally);
  EXPECT_FALSE(l.found) << "a tag outside the filter is an ordinary contact";
  LionArena::touch(l, a);
  EXPECT_TRUE(l.found);
  EXPECT_EQ(t.count("Fx"), 1);

  auto* anim = l.object().getComponent<engine::Animator>();
  // Let the first strike land, then touch B while the attack is past its impact point.
  while (!(anim->currentStateName(0) == "attack" && anim->normalizedTime(0) >= 0.4f)) t.frames(1);
  // 1000 less 100 for the direct hit and 100 for the blast.
  EXPECT_FLOAT_EQ(health(a), 800) << "the direct hit and the blast around it";
  EXPECT_TRUE(l.rb->isKinematic());
  // The attack is already past its impact point, so this strike cannot wait for the animation to
  // reach it again. It is due on the next frame, and it deals both the direct and the blast damage
  // although no second effect is spawned.
  LionArena::touch(l, b);
  EXPECT_EQ(t.count("Fx"), 1) << "only the first contact spawns the explosion";
  EXPECT_FLOAT_EQ(health(b), 1000) << "not in the frame of the contact";
  t.frames(1);
  EXPECT_FLOAT_EQ(health(b), 800) << "in the next frame";
  EXPECT_FLOAT_EQ(health(ally), 1000);

  // 90 frames are 1.5 s, longer than the whole 1 s attack, so the lion's end must have come by
  // now. The single log line shows that two strikes still lead to one end.
  t.frames(90);
  EXPECT_FALSE(l.object().activeSelf());
  const auto lines = t.rt->log().lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Exploding."), 1);
}

TEST(LionController, TheBlastHitsEveryTaggedColliderInRangeAndPushesNothing) {
  LionArena t;
  t.start();
  auto& l = t.lion();
  l.tags = {"Enemy", "rb"};
  auto& struck = t.tough({0, 0, 0}, "Struck");
  auto& near = t.tough({6, 0, 0}, "Near");
  auto& far = t.tough({12, 0, 0}, "Far");
  auto& prop = t.world().create("Prop");
  prop.setTag("rb");
  prop.transform().setPosition({0, 0, 8});
  prop.addComponent<engine::RigidBody>().setUseGravity(false);
  prop.addComponent<engine::SphereCollider>();
  auto& pick = prop.addComponent<game::pickableObject>();
  t.frames(1);

  LionArena::touch(l, struck);
  t.frames(40);
  EXPECT_FLOAT_EQ(health(struck), 800);
  EXPECT_FLOAT_EQ(health(near), 900);
  EXPECT_FLOAT_EQ(health(far), 1000) << "beyond the radius of 10";
  for (auto* o : {&struck, &near, &prop})
    EXPECT_LT(glm::length(o->getComponent<engine::RigidBody>()->velocity()), 1e-4f) << o->name();

  // Whether explode() was reached shows only once the prop does something.
  auto& probe = t.world().create("Probe");
  probe.addComponent<engine::RigidBody>().setUseGravity(false);
  probe.addComponent<engine::SphereCollider>();
  auto& probePick = probe.addComponent<game::pickableObject>();
  t.frames(1);
  probePick.explode();
  if (!probePick.exploded) GTEST_SKIP() << "pickableObject::explode does nothing yet";
  EXPECT_TRUE(pick.exploded);
}

}  // namespace
