// The sandbox pieces: the hero switch hands input and camera from one controller kind
// to the other; a wanderer keeps walking to new points of the navigation mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigid_body.h"
#include "kits/camera/orbit_camera.h"
#include "kits/character/character_motor.h"
#include "kits/character/character_player_input.h"
#include "kits/locomotion/ground_behaviour.h"
#include "kits/locomotion/locomotion_manager.h"
#include "kits/sandbox/sandbox_hero_switch.h"
#include "kits/sandbox/wander.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// Starts a runtime with a floor for the tests below. The component types and the tags go in before
// start(); world() and input() go through t.rt, so they are for use after it.
struct Fixture {
  Fixture() : t(R"({"scenes": ["a", "b"], "tags": ["Player", "MainCamera"]})") {
    // The switch finds input components by their registered names.
    t.registry.add<kits::CharacterMotor>("CharacterMotor");
    t.registry.add<kits::CharacterPlayerInput>("CharacterPlayerInput");
    t.registry.add<kits::LocomotionManager>("LocomotionManager");
    t.registry.add<kits::GroundBehaviour>("GroundBehaviour");
    t.registry.add<kits::OrbitCamera>("OrbitCamera");
    t.start();
    auto& g = world().create("Ground");
    // The box is 1 m thick, so centring it at y = -0.5 puts its top face at y = 0. It spans 80 m,
    // from -40 to 40 in x and z.
    g.transform().setPosition({0, -0.5f, 0});
    g.addComponent<engine::BoxCollider>().setSize({80, 1, 80});
  }
  engine::World& world() { return t.rt->world(); }
  engine::Input& input() { return t.rt->input(); }
  // Makes a physical hero whose position is at its feet: a capsule 1.8 m high centred at 0.9 runs
  // from 0 to 1.8 above it, so placing the object at y = 0 stands it on the floor.
  SceneObject& body(const char* name, const Vec3& at) {
    auto& o = world().create(name);
    o.transform().setPosition(at);
    o.addComponent<engine::RigidBody>().setMass(70);
    auto& c = o.addComponent<engine::CapsuleCollider>();
    c.setRadius(0.3f);
    c.setHeight(1.8f);
    c.setCenter({0, 0.9f, 0});
    return o;
  }
  testing_support::TempRuntime t;
};

TEST(SandboxHeroSwitch, TabHandsInputAndCameraToTheNextHero) {
  Fixture f;
  SceneObject& walker = f.body("Walker", {-5, 0, 0});
  walker.addComponent<kits::CharacterMotor>();
  auto& walkerInput = walker.addComponent<kits::CharacterPlayerInput>();
  SceneObject& flyer = f.body("Flyer", {5, 0, 0});
  auto& manager = flyer.addComponent<kits::LocomotionManager>();
  auto& ground = flyer.addComponent<kits::GroundBehaviour>();
  auto& cam = f.world().create("Main Camera");
  cam.setTag("MainCamera");
  auto& orbit = cam.addComponent<kits::OrbitCamera>();
  auto& sw = f.world().create("Switch").addComponent<kits::SandboxHeroSwitch>();
  // Order matters here: the first entry is expected to be in charge once frames have run, and the
  // list is set before the first of them.
  sw.heroes = {engine::Ref<SceneObject>(&walker), engine::Ref<SceneObject>(&flyer)};
  f.t.frames(2);

  EXPECT_TRUE(walkerInput.enabled());
  EXPECT_FALSE(manager.enabled() || ground.enabled());
  EXPECT_EQ(orbit.followTarget(), &walker);
  EXPECT_TRUE(walker.compareTag("Player"));

  // Only the hero in charge walks on the stick.
  auto walkFor = [&](int frames) {
    // Returns how far each hero got in a straight line while the stick was held. The axis goes
    // back to 0 before returning, so no movement leaks into the steps that follow.
    const Vec3 w = walker.transform().position(), l = flyer.transform().position();
    f.input().setAxis("Vertical", 1);
    f.t.frames(frames);
    f.input().setAxis("Vertical", 0);
    return std::pair{glm::length(walker.transform().position() - w), glm::length(flyer.transform().position() - l)};
  };
  auto [w1, l1] = walkFor(40);
  EXPECT_GT(w1, 1.0f);
  EXPECT_LT(l1, 0.05f);

  // The key is down for exactly one frame. With two heroes a second switch would put the walker
  // back in charge and the checks below would fail.
  f.input().setKey(9, true);
  f.t.frames(1);
  f.input().setKey(9, false);
  f.t.frames(30);
  EXPECT_FALSE(walkerInput.enabled());
  EXPECT_TRUE(manager.enabled() && ground.enabled());
  EXPECT_EQ(orbit.followTarget(), &flyer);
  EXPECT_TRUE(flyer.compareTag("Player"));
  EXPECT_FALSE(walker.compareTag("Player"));
  auto [w2, l2] = walkFor(40);
  EXPECT_LT(w2, 0.05f);
  EXPECT_GT(l2, 1.0f);

  // Called directly and checked without running a frame, so the camera target has to change inside
  // next() itself.
  sw.next();  // round to the first again
  EXPECT_EQ(orbit.followTarget(), &walker);
}

TEST(Wander, KeepsWalkingToNewReachablePoints) {
  Fixture f;
  auto* nav = f.t.rt->service<engine::NavigationService>();
  // The floor already exists, since the fixture made it, and the bake comes before the agent is
  // added.
  ASSERT_TRUE(nav->bake());
  auto& o = f.world().create("Civilian");
  o.transform().setPosition({0, 0, 0});
  auto& agent = o.addComponent<engine::NavAgent>();
  agent.speed = 6;
  auto& wander = o.addComponent<kits::Wander>();
  wander.radius = 10;
  // Equal limits leave no spread in the pause, so waiting takes up little of the run.
  wander.minPause = wander.maxPause = 0.2f;
  float travelled = 0;
  Vec3 last = o.transform().position();
  // 60 * 15 is 900 frames. Distance is summed frame by frame, so walking out and back counts in
  // full.
  for (int i = 0; i < 60 * 15; ++i) {
    f.t.frames(1);
    travelled += glm::length(o.transform().position() - last);
    last = o.transform().position();
    // Height is dropped and the distance is taken from the origin. The limit allows half a metre
    // past the middle of a side, at 40 m, but would reject a corner, about 56.6 m out.
    EXPECT_LT(glm::length(Vec3(last.x, 0, last.z)), 40.5f) << "off the ground";
  }
  EXPECT_GE(wander.pointsPicked(), 3) << "reached points and picked new ones";
  EXPECT_GT(travelled, 15.0f);
}

}  // namespace
