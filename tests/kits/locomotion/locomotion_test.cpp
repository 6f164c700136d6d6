// The behaviour manager and its ground and flight behaviours on a headless runtime with
// the standard services: which behaviour gets the hooks under overrides, the temporary
// lock, moving where the camera faces, sprinting, jumping and flight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/animation/animator.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigid_body.h"
#include "kits/locomotion/flight_behaviour.h"
#include "kits/locomotion/ground_behaviour.h"
#include "kits/locomotion/locomotion_manager.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using kits::FlightBehaviour;
using kits::GroundBehaviour;
using kits::LocomotionBehaviour;
using kits::LocomotionManager;

// Counts what the manager tells it. N makes distinct types, so distinct codes.
template <int N>
struct Probe : LocomotionBehaviour {
  // The hooks are counted apart from the override notices, so a test can ask both who ran and who
  // was told.
  int fixedSteps = 0, lateUpdates = 0, overridden = 0, overrideEnded = 0;
  void locomotionFixedStep() override { ++fixedSteps; }
  void locomotionLateUpdate() override { ++lateUpdates; }
  void onOverridden() override { ++overridden; }
  void onOverrideEnded() override { ++overrideEnded; }
  // Resets the hook counters alone. The override counts are kept on purpose, since tests follow
  // them across several phases.
  void clearHooks() { fixedSteps = lateUpdates = 0; }
};

// Starts a runtime with the layers, tags and animator controller the hero needs. The tests that
// use hero, body or the other pointers call scene() first; the rest build their own bare hero.
struct Fixture {
  Fixture() : t(R"({"scenes": ["a", "b"], "tags": ["Player", "MainCamera"],
                    "layers": {"0": "Default", "8": "Player"}})") {
    // Declares the parameters the tests read back: Speed, Grounded and Fly. One looping state is
    // enough, because parameters are checked and not poses.
    t.content.write("animation/hero.controller.json", R"({
      "parameters": [{"name": "Speed", "type": "float"}, {"name": "Grounded", "type": "bool"},
                     {"name": "Fly", "type": "bool"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle", "loop": true}]}]})");
    t.start();
  }
  engine::World& world() { return t.rt->world(); }
  engine::Input& input() { return t.rt->input(); }
  void frames(int n) { t.frames(n); }

  // Ground, a camera at the given pose, and a 1.8 m capsule hero with its feet at the origin.
  void scene(const Vec3& cameraEuler) {
    // The floor's top face is at y = 0 and it reaches 100 m each way, far more than a hero covers
    // in these runs.
    auto& g = world().create("Ground");
    g.transform().setPosition({0, -0.5f, 0});
    g.addComponent<engine::BoxCollider>().setSize({200, 1, 200});
    camera = &world().create("Main Camera");
    camera->setTag("MainCamera");
    camera->transform().setPosition({0, 2, -3});
    camera->transform().setEulerAngles(cameraEuler);
    hero = &world().create("Hero");
    hero->setLayer(8);
    auto& cap = hero->addComponent<engine::CapsuleCollider>();
    cap.setRadius(0.3f);
    cap.setHeight(1.8f);
    cap.setCenter({0, 0.9f, 0});
    body = &hero->addComponent<engine::RigidBody>();
    body->setMass(70);
    animator = &hero->addComponent<engine::Animator>();
    animator->controller.path = "animation/hero.controller.json";
    manager = &hero->addComponent<LocomotionManager>();
    ground = &hero->addComponent<GroundBehaviour>();
    flight = &hero->addComponent<FlightBehaviour>();
    frames(10);  // settle on the ground
  }
  // Joins the runtime's log lines into one string, so a test can search it for the hero's name and
  // print it on failure.
  std::string log() const {
    std::string s;
    for (auto& l : t.rt->log().lines()) s += l + "\n";
    return s;
  }
  Vec3 heroPos() const { return hero->transform().position(); }
  // Leaves out the vertical part, so falling or jumping doesn't count as running speed.
  float planarSpeed() const {
    const Vec3 v = body->velocity();
    return std::hypot(v.x, v.z);
  }
  // Holds the button for one frame and releases it for another, so a toggle sees one press and the
  // next call counts as a new one. It therefore advances the game by two frames.
  void press(const char* button) {
    input().setButton(button, true);
    frames(1);
    input().setButton(button, false);
    frames(1);
  }

  testing_support::TempRuntime t;
  // These stay null until scene() has run, so heroPos() and planarSpeed() must not be called
  // before it.
  SceneObject* hero = nullptr;
  SceneObject* camera = nullptr;
  engine::RigidBody* body = nullptr;
  engine::Animator* animator = nullptr;
  LocomotionManager* manager = nullptr;
  GroundBehaviour* ground = nullptr;
  FlightBehaviour* flight = nullptr;
};

TEST(LocomotionManager, OverridesTakeTheHooksFromTheActiveBehaviour) {
  Fixture f;
  auto& hero = f.world().create("Hero");
  auto& m = hero.addComponent<LocomotionManager>();
  auto& active = hero.addComponent<Probe<1>>();
  auto& a = hero.addComponent<Probe<2>>();
  auto& b = hero.addComponent<Probe<3>>();
  f.frames(1);
  // No default was set during the first frame, so the counts of 2 below come entirely from the two
  // frames after this line.
  m.setDefaultBehaviour(active.code());
  ASSERT_TRUE(m.isActive(active.code()));
  f.frames(2);
  EXPECT_EQ(active.fixedSteps, 2);
  EXPECT_EQ(active.lateUpdates, 2);
  EXPECT_EQ(a.fixedSteps + a.lateUpdates, 0);

  // The override requests are checked without a frame in between, so the return values and
  // isOverriding() reflect the manager's state at the moment of the call.
  EXPECT_TRUE(m.overrideWith(a));
  EXPECT_FALSE(m.overrideWith(a)) << "a second request changes nothing";
  EXPECT_TRUE(m.overrideWith(b));
  EXPECT_TRUE(m.isOverriding(a));
  EXPECT_TRUE(m.isOverriding(b));
  EXPECT_FALSE(m.isOverriding(active));
  // Two overriders have joined by now, yet the count is 1: the notice marks the change from no
  // override to some, and isn't repeated for the second.
  EXPECT_EQ(active.overridden, 1) << "told once, when the override starts";

  active.clearHooks();
  f.frames(2);
  EXPECT_EQ(active.fixedSteps + active.lateUpdates, 0);
  // Both overriders must get the hooks, not just the latest one. With two frames run, each should
  // have counted 2 of both kinds.
  for (auto [fixed, late] : {std::pair{a.fixedSteps, a.lateUpdates}, std::pair{b.fixedSteps, b.lateUpdates}}) {
    EXPECT_EQ(fixed, 2);
    EXPECT_EQ(late, 2);
  }

  // A disabled overrider gets no hooks but still holds the others back.
  a.setEnabled(false);
  a.clearHooks();
  EXPECT_TRUE(m.revokeOverride(b));
  EXPECT_FALSE(m.revokeOverride(b));
  f.frames(1);
  EXPECT_EQ(a.fixedSteps, 0);
  EXPECT_EQ(active.fixedSteps, 0);
  // The end notice is the mirror of the start: it waits until the last overrider has gone.
  // Revoking b leaves a in place, so nothing is sent yet; revoking a sends it within the call.
  EXPECT_EQ(active.overrideEnded, 0);

  EXPECT_TRUE(m.revokeOverride(a));
  EXPECT_EQ(active.overrideEnded, 1);
  f.frames(1);
  EXPECT_EQ(active.fixedSteps, 1);
  EXPECT_EQ(active.lateUpdates, 1);
}

TEST(LocomotionManager, TemporaryLockBelongsToOneCode) {
  Fixture f;
  auto& hero = f.world().create("Hero");
  auto& m = hero.addComponent<LocomotionManager>();
  auto& a = hero.addComponent<Probe<1>>();
  auto& b = hero.addComponent<Probe<2>>();
  f.frames(1);
  // lockedBy() answers 0 when nobody holds the lock, so a real behaviour must never have 0 as its
  // code.
  ASSERT_NE(a.code(), 0);
  ASSERT_NE(a.code(), b.code());
  EXPECT_EQ(a.code(), Probe<1>::codeFor(a.type().cppName)) << "codes are fixed per type";
  m.setDefaultBehaviour(a.code());

  EXPECT_FALSE(m.isLocked());
  EXPECT_EQ(m.lockedBy(), 0);
  EXPECT_TRUE(m.lockTemporarily(a.code()));
  // The holder may ask again and still gets true, but the requests aren't counted: the single
  // unlock further down frees the lock after two of these.
  EXPECT_TRUE(m.lockTemporarily(a.code()));
  EXPECT_FALSE(m.lockTemporarily(b.code()));
  EXPECT_TRUE(m.isLocked());
  EXPECT_EQ(m.lockedBy(), a.code());
  EXPECT_FALSE(m.activate(b.code())) << "nobody else activates while locked";
  // Unlocking with someone else's code fails and leaves the holder unchanged, so one behaviour
  // can't release another's lock by mistake.
  EXPECT_FALSE(m.unlockTemporarily(b.code()));
  EXPECT_EQ(m.lockedBy(), a.code());

  EXPECT_TRUE(m.unlockTemporarily(a.code()));
  EXPECT_EQ(m.lockedBy(), 0);
  EXPECT_TRUE(m.activate(b.code()));
  // Takes the code of the behaviour that is giving up its place, here b, and puts the default, a,
  // back in charge.
  EXPECT_TRUE(m.revertToDefault(b.code()));
  EXPECT_TRUE(m.isActive(a.code()));
}

TEST(LocomotionManager, SprintIsAllowedOnlyWhenEveryBehaviourAllowsIt) {
  Fixture f;
  f.scene({0, 0, 0});
  f.input().setAxis("Vertical", 1);
  f.input().setButton("Sprint", true);
  f.frames(1);
  EXPECT_TRUE(f.manager->isSprinting());
  // Flight isn't the active behaviour here, yet its refusal counts. No frame runs before the
  // checks, so the answer can't be one cached from the last update.
  f.flight->setAllowsSprint(false);  // as an aiming behaviour does
  EXPECT_FALSE(f.manager->canSprint());
  EXPECT_FALSE(f.manager->isSprinting());
}

TEST(GroundBehaviour, MovesWhereTheCameraFacesAndSetsSpeed) {
  struct Case {
    const char* name;
    bool sprint, allowed;
    float speed;
  };
  // A fresh fixture per case keeps speed and position from carrying over. The third case holds the
  // sprint button but must end at the plain running speed of 5.
  for (const Case& c : {Case{"run", false, true, 5}, Case{"sprint", true, true, 8}, Case{"sprint refused", true, false, 5}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Looking 30 degrees down toward +X: forward flattened is +X.
    f.scene({30, 90, 0});
    ASSERT_EQ(f.manager->cameraTransform(), &f.camera->transform());
    ASSERT_TRUE(f.manager->isGrounded());
    f.flight->setAllowsSprint(c.allowed);
    f.input().setAxis("Vertical", 1);
    f.input().setButton("Sprint", c.sprint);
    f.frames(60);
    const Vec3 p = f.heroPos();
    // The bound grows with the case: 2.5 m when running at 5 and 4 m when sprinting at 8. It
    // leaves room for the time needed to get up to speed.
    EXPECT_GT(p.x, 0.5f * c.speed);
    EXPECT_NEAR(p.z, 0, 0.05f);
    EXPECT_NEAR(p.y, 0, 0.05f) << "stays on the ground";
    EXPECT_NEAR(f.planarSpeed(), c.speed, 0.1f);
    // The animator gets the actual planar speed, not a 0 to 1 fraction, so it is compared with the
    // same number as the body's velocity.
    EXPECT_NEAR(f.animator->getFloat("Speed"), c.speed, 0.1f);
    EXPECT_GT(f.hero->transform().forward().x, 0.99f) << "turned to the way it moves";
    EXPECT_NEAR(f.manager->lastDirection().x, 1, 1e-4f);
    EXPECT_TRUE(f.animator->getBool("Grounded"));

    f.input().setAxis("Vertical", 0);
    f.frames(60);
    EXPECT_LT(f.animator->getFloat("Speed"), 0.05f);
    EXPECT_EQ(f.log().find("Hero"), std::string::npos) << "no complaints about the hero:\n" << f.log();
  }
}

TEST(GroundBehaviour, JumpsFromTheGroundAndLands) {
  Fixture f;
  f.scene({0, 0, 0});
  f.press("Jump");
  // With the two frames inside press(), this looks at the hero 22 frames after the button went
  // down, while it is still in the air.
  f.frames(20);
  EXPECT_GT(f.heroPos().y, 0.8f);
  EXPECT_FALSE(f.manager->isGrounded());
  f.frames(90);
  EXPECT_NEAR(f.heroPos().y, 0, 0.05f);
  EXPECT_TRUE(f.manager->isGrounded());
}

TEST(GroundBehaviour, RunsUpAndOffAKerbStayingGrounded) {
  Fixture f;
  f.scene({30, 90, 0});  // forward is +X
  auto& kerb = f.world().create("Kerb");
  // The box is 0.15 high and centred at 0.075, so it rests on the floor with its top at 0.15. In x
  // it runs from 3 to 13, and the hero starts at 0, so it has to cross the edge at 3.
  kerb.transform().setPosition({8, 0.075f, 0});
  kerb.addComponent<engine::BoxCollider>().setSize({10, 0.15f, 10});
  int airborne = 0;
  auto run = [&](float vertical, int frames) {
    f.input().setAxis("Vertical", vertical);
    for (int i = 0; i < frames; ++i) {
      f.frames(1);
      // Checked after every frame, and the manager and the animator flag must both agree, so even
      // a one-frame hop at the edge is counted.
      if (!f.manager->isGrounded() || !f.animator->getBool("Grounded")) ++airborne;
    }
  };
  run(1, 90);
  EXPECT_GT(f.heroPos().x, 5.0f);
  EXPECT_NEAR(f.heroPos().y, 0.15f, 0.05f);
  run(-1, 150);  // backwards, off the kerb again
  // Below 2 the hero is clear of the kerb's edge at x = 3, so it must have stepped down and be
  // back at floor height.
  EXPECT_LT(f.heroPos().x, 2.0f);
  EXPECT_NEAR(f.heroPos().y, 0, 0.05f);
  EXPECT_EQ(airborne, 0);
}

TEST(GroundBehaviour, StopsTheHeroWhenOverridden) {
  Fixture f;
  f.scene({0, 0, 0});
  auto& aim = f.hero->addComponent<Probe<1>>();
  f.input().setAxis("Vertical", 1);
  f.frames(30);
  ASSERT_GT(f.planarSpeed(), 4);
  // The stick is still held forward, so the hero can only stop because the override made the
  // ground behaviour let go of it.
  f.manager->overrideWith(aim);
  f.frames(30);
  EXPECT_LT(f.planarSpeed(), 0.05f);
  EXPECT_EQ(f.animator->getFloat("Speed"), 0);
}

TEST(FlightBehaviour, FlyButtonTogglesFlightAlongTheCameraHeading) {
  Fixture f;
  // Looking 30 degrees up, along +Z.
  f.scene({-30, 0, 0});
  f.press("Fly");
  EXPECT_TRUE(f.flight->isFlying());
  EXPECT_TRUE(f.manager->isActive(f.flight->code()));
  // Flight takes the manager's lock for itself, which keeps other behaviours from activating in
  // mid-air.
  EXPECT_EQ(f.manager->lockedBy(), f.flight->code());
  EXPECT_FALSE(f.body->useGravity());

  const float start = f.heroPos().y;
  f.input().setAxis("Vertical", 1);
  f.frames(120);
  const Vec3 p = f.heroPos();
  // The hero starts at z = 0, so p.z is the distance covered. For a view 30 degrees up, climb over
  // distance should be tan 30, about 0.577; the slope doesn't depend on how fast it flies.
  const float climbed = p.y - start, ahead = p.z;
  EXPECT_GT(ahead, 5);
  EXPECT_NEAR(climbed / ahead, std::tan(glm::radians(30.0f)), 0.05f) << "climbs along the view";
  EXPECT_GT(f.animator->getFloat("Speed"), 5);
  EXPECT_TRUE(f.animator->getBool("Fly")) << "the flight pose, not a walk on air";

  // Without input it slows to a hover in mid-air: no gravity.
  f.input().setAxis("Vertical", 0);
  f.frames(60);
  // Taken after 60 frames of slowing down, so the second reading measures drift while hovering and
  // not the tail of the climb.
  const float hover = f.heroPos().y;
  EXPECT_GT(hover, 2);
  f.frames(60);
  EXPECT_NEAR(f.heroPos().y, hover, 0.05f);

  f.press("Fly");
  EXPECT_FALSE(f.flight->isFlying());
  EXPECT_FALSE(f.animator->getBool("Fly"));
  EXPECT_FALSE(f.animator->getBool("Grounded")) << "falls from where the flight ended";
  // Ending the flight has to undo all that starting it did: the ground behaviour is active again,
  // the lock is free and gravity is back on.
  EXPECT_TRUE(f.manager->isActive(f.ground->code()));
  EXPECT_EQ(f.manager->lockedBy(), 0);
  EXPECT_TRUE(f.body->useGravity());
  f.frames(180);
  EXPECT_TRUE(f.manager->isGrounded());
  EXPECT_NEAR(f.heroPos().y, 0, 0.05f);
}

TEST(FlightBehaviour, DoesNotStartWhileOverriddenOrLockedByAnother) {
  Fixture f;
  f.scene({0, 0, 0});
  auto& aim = f.hero->addComponent<Probe<1>>();
  f.frames(1);
  f.manager->overrideWith(aim);
  f.press("Fly");
  EXPECT_FALSE(f.flight->isFlying());
  // The override is lifted before the lock is taken, so the second refusal can only come from the
  // lock.
  f.manager->revokeOverride(aim);
  f.manager->lockTemporarily(aim.code());
  f.press("Fly");
  EXPECT_FALSE(f.flight->isFlying());
  // A refused start must leave no trace: had gravity been switched off anyway, the hero would
  // float without flying.
  EXPECT_TRUE(f.body->useGravity());
  f.manager->unlockTemporarily(aim.code());
  // With both obstacles gone the same button works, which shows that the refusals above came from
  // them and not from a dead input.
  f.press("Fly");
  EXPECT_TRUE(f.flight->isFlying());
}

}  // namespace
