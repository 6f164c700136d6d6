// The humanoid character controller on a headless runtime with the standard services:
// AI walking round a building to its target, standing when its agent stops, the player
// walking where the camera faces, jumping, crouching and the animation parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigid_body.h"
#include "kits/character/character_ai.h"
#include "kits/character/character_motor.h"
#include "kits/character/character_player_input.h"
#include "kits/character/kill_height.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using kits::CharacterAI;
using kits::CharacterMotor;
using kits::CharacterPlayerInput;

// Shared by the capsule that character() builds and by touchesBuilding. The soldier in kYard has
// its radius written out in the scene, so the two must be changed together.
constexpr float kRadius = 0.3f;

// Leaves out the height, as a character settles a little on the ground and goals are given at y =
// 0.
float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec3(a.x - b.x, 0, a.z - b.z)); }
Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }

// A started runtime with the character components registered, and helpers to build ground and
// characters in it. Tests either load a scene given as text or put the objects together by hand.
struct Fixture {
  // A scene given here is only written to scenes/a.json; the test loads it itself with
  // loadNow("a"). The types are registered first because the scene names its components by those
  // strings.
  explicit Fixture(const std::string& scene = "") : t(R"({"scenes": ["a", "b"], "tags": ["Player", "MainCamera"], "layers": {"11": "Ground", "12": "Props"}})") {
    t.registry.add<CharacterMotor>("CharacterMotor");
    t.registry.add<CharacterPlayerInput>("CharacterPlayerInput");
    t.registry.add<CharacterAI>("CharacterAI");
    if (!scene.empty()) t.content.write("scenes/a.json", scene);
    // Holds the parameters that the jump test reads back, and a single looping state: the tests
    // check what the motor sets, not the poses that follow from it.
    t.content.write("animation/hero.controller.json", R"({
      "parameters": [{"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"},
                     {"name": "OnGround", "type": "bool"}, {"name": "Jump", "type": "float"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle", "loop": true}]}]})");
    t.start();
  }
  engine::World& world() { return t.rt->world(); }
  engine::Input& input() { return t.rt->input(); }
  void frames(int n) { t.frames(n); }
  std::string log() const {
    std::string s;
    for (auto& l : t.rt->log().lines()) s += l + "\n";
    return s;
  }

  // The box is 1 m thick and centred at y = -0.5, so its top is at y = 0, where the tests expect
  // the feet to be.
  void ground() {
    auto& g = world().create("Ground");
    g.transform().setPosition({0, -0.5f, 0});
    g.addComponent<engine::BoxCollider>().setSize({60, 1, 60});
  }
  // A 70 kg, 1.8 m capsule with its pivot at the feet, and a motor.
  SceneObject& character(const Vec3& at) {
    auto& o = world().create("Hero");
    o.transform().setPosition(at);
    // The motor needs the body and the capsule on the same object, so it is added after both. The
    // centre at 0.9 is half the height of 1.8, which puts the capsule's bottom at the pivot.
    // Callers start it at y = 0.02 and let it settle.
    o.addComponent<engine::RigidBody>().setMass(70);
    auto& c = o.addComponent<engine::CapsuleCollider>();
    c.setRadius(kRadius);
    c.setHeight(1.8f);
    c.setCenter({0, 0.9f, 0});
    o.addComponent<CharacterMotor>();
    return o;
  }

  testing_support::TempRuntime t;
};

// A 40 x 40 m yard; a 4 x 4 x 10 m building stands between the soldier and its target.
const char* kYard = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
  {"name": "Building", "position": [0, 2, 0], "components": [{"type": "BoxCollider", "fields": {"size": [4, 4, 10]}}]},
  {"id": 10, "name": "Target", "position": [6, 0, 0]},
  {"name": "Soldier", "position": [-6, 0.02, 0], "components": [
    {"type": "RigidBody", "fields": {"mass": 70}},
    {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}},
    {"type": "NavAgent", "fields": {"speed": 3}},
    {"type": "CharacterMotor"},
    {"type": "CharacterAI", "fields": {"target": 10}}]}
]})";

// The capsule overlaps the building (2 cm of contact slop allowed).
bool touchesBuilding(const Vec3& p) {
  // The building reaches 2 m from its centre along x and 5 m along z. Widened by the radius less
  // the slop, the limits are 2.28 and 5.28. Both must be undercut at once: at x = 0, z = 6 the
  // soldier is past the end, not inside.
  return std::abs(p.x) < 2 + kRadius - 0.02f && std::abs(p.z) < 5 + kRadius - 0.02f;
}

TEST(CharacterAI, WalksRoundABuildingToItsTargetAndFollowsItWhenItMoves) {
  Fixture f(kYard);
  ASSERT_TRUE(f.t.rt->scenes().loadNow("a"));
  // The agent plans on the navigation mesh, so without one the walk below would fail for another
  // reason. Better to stop here.
  ASSERT_TRUE(f.t.rt->service<engine::NavigationService>()->hasMesh());
  SceneObject* soldier = f.world().find("Soldier");
  SceneObject* target = f.world().find("Target");
  ASSERT_TRUE(soldier && target);
  auto* agent = soldier->getComponent<engine::NavAgent>();

  // Steps one frame at a time for at most 20 s, so that a single frame inside the building is
  // caught. Returns true once within 0.5 m of the goal, and false on contact or when time runs
  // out. `widest` collects the largest distance from the line z = 0.
  auto walkTo = [&](const Vec3& goal, float& widest) {
    for (int i = 0; i < 60 * 20; ++i) {
      f.frames(1);
      const Vec3 p = soldier->transform().position();
      if (touchesBuilding(p)) {
        // ADD_FAILURE only records the failure, so the return is needed to stop the walk. A fatal
        // ASSERT can't be used in a lambda that returns a value.
        ADD_FAILURE() << "inside the building at frame " << i << ": " << p.x << ", " << p.y << ", " << p.z;
        return false;
      }
      widest = std::max(widest, std::abs(p.z));
      if (flatDistance(p, goal) < 0.5f) return true;
    }
    return false;
  };
  float widest = 0;
  ASSERT_TRUE(walkTo({6, 0, 0}, widest)) << "stuck at " << soldier->transform().position().x << ", "
                                         << soldier->transform().position().z;
  EXPECT_GT(widest, 5.0f);  // round the end of the building, not through it
  EXPECT_FALSE(agent->updatePosition) << "the agent plans; the motor moves the body";
  EXPECT_NEAR(soldier->transform().position().y, 0, 0.1f);
  // The walk ends towards +X, so a forward.x near 1 is the ideal; 0.3 leaves room for the curve
  // round the corner.
  EXPECT_GT(soldier->transform().forward().x, 0.3f) << "faces the way it walked";

  // The destination follows the target every frame.
  target->transform().setPosition({-6, 0, -9});
  f.frames(1);
  // One frame is enough: nobody calls setDestination here, the AI passes the target's new position
  // to the agent.
  EXPECT_LT(flatDistance(agent->destination(), {-6, 0, -9}), 0.01f);
  widest = 0;
  EXPECT_TRUE(walkTo({-6, 0, -9}, widest));
}

// No target: the character walks wherever its agent is sent, at the agent's speed, and
// stands while the agent is stopped.
TEST(CharacterAI, WalksAtTheAgentsSpeedAndStandsWhileTheAgentIsStopped) {
  Fixture f(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]}]})");
  ASSERT_TRUE(f.t.rt->scenes().loadNow("a"));
  SceneObject& c = f.character({-10, 0.02f, 0});
  auto& agent = c.addComponent<engine::NavAgent>();
  agent.speed = 0.5f;  // a strolling civilian, slower than the motor's walk
  // Its target stays unset, so the AI leaves the agent's destination to the test.
  c.addComponent<CharacterAI>();
  auto* body = c.getComponent<engine::RigidBody>();
  // Gives the new components a frame before the agent is sent off.
  f.frames(1);
  agent.setDestination({10, 0, 0});

  // Two seconds to get going, so that the second measured next is at a steady pace: 0.5 m in 60
  // frames.
  f.frames(120);
  const Vec3 a = c.transform().position();
  f.frames(60);
  EXPECT_NEAR(flatDistance(c.transform().position(), a), 0.5f, 0.08f) << "one second at the agent's speed";
  EXPECT_GT(c.transform().position().x, a.x);

  agent.stop();
  // Three frames to come to rest. From then on it may drift at most 1 cm in a whole second.
  f.frames(3);
  const Vec3 held = c.transform().position();
  f.frames(60);
  EXPECT_LT(flatDistance(c.transform().position(), held), 0.01f);
  EXPECT_LT(glm::length(flat(body->velocity())), 0.01f);
  // It stands because nothing is asked of the motor, not because something holds it back.
  EXPECT_EQ(c.getComponent<CharacterMotor>()->requestedMove(), Vec3(0));

  // No new destination is given: stopping kept the old one, and the walk goes on towards it.
  agent.resume();
  f.frames(60);
  EXPECT_GT(c.transform().position().x, held.x + 0.3f);
}

// "Vertical" walks where the camera looks, flattened; "Horizontal" to its right.
TEST(CharacterPlayerInput, MovesWhereTheCameraFaces) {
  // A yaw of 90 turns the camera from +Z to +X, and its right from +X to -Z. The case with a pitch
  // of 40 expects the same direction as the level one, since the tilt must not slow the walk or
  // push it into the ground.
  struct Case {
    const char* name;
    bool camera;
    float cameraYaw, cameraPitch;
    const char* axis;
    Vec3 expected;
  } cases[] = {
      {"camera yawed 90, forward", true, 90, 0, "Vertical", {1, 0, 0}},
      {"camera yawed 90 looking down, forward", true, 90, 40, "Vertical", {1, 0, 0}},
      {"camera yawed 90, right", true, 90, 0, "Horizontal", {0, 0, -1}},
      {"no camera: world forward", false, 0, 0, "Vertical", {0, 0, 1}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Fixture f;
    f.ground();
    if (k.camera) {
      auto& cam = f.world().create("Camera");
      cam.setTag("MainCamera");
      cam.transform().setPosition({0, 3, -4});
      cam.transform().setEulerAngles({k.cameraPitch, k.cameraYaw, 0});
    }
    SceneObject& hero = f.character({0, 0.02f, 0});
    hero.addComponent<CharacterPlayerInput>();
    f.frames(10);  // settle on the ground
    const Vec3 start = hero.transform().position();
    f.input().setAxis(k.axis, 1);
    // A second of walking at about 2 m/s; asking for 1.5 m leaves room for the start.
    f.frames(60);
    const Vec3 moved = flat(hero.transform().position() - start);
    ASSERT_GT(glm::length(moved), 1.5f);
    // Only the direction is compared: 0.99 is the cosine of about 8 degrees. The facing below may
    // be off by about 18 degrees.
    EXPECT_GT(glm::dot(glm::normalize(moved), k.expected), 0.99f);
    EXPECT_GT(glm::dot(hero.transform().forward(), k.expected), 0.95f) << "turned to face the way it walks";
    f.input().setAxis(k.axis, 0);
    // Two frames to take in the released stick and stop, before the half second in which it must
    // hold still.
    f.frames(2);
    const Vec3 stopped = hero.transform().position();
    f.frames(30);
    EXPECT_LT(flatDistance(hero.transform().position(), stopped), 0.02f) << "stands once the stick is released";
  }
}

TEST(CharacterMotor, JumpsLandsAndSetsAnimationParameters) {
  Fixture f;
  f.ground();
  SceneObject& hero = f.character({0, 0.02f, 0});
  // The animator sits on a child, as a model under its character does, and the motor still has to
  // find it.
  auto& anim = f.world().create("Model", &hero).addComponent<engine::Animator>();
  anim.controller.path = "animation/hero.controller.json";
  hero.addComponent<CharacterPlayerInput>();
  auto* motor = hero.getComponent<CharacterMotor>();
  f.frames(10);
  ASSERT_TRUE(motor->grounded());
  EXPECT_TRUE(anim.getBool("OnGround"));
  // Standing still is 0; further down walking gives 0.5 and sprinting 1.
  EXPECT_EQ(anim.getFloat("Forward"), 0);

  // Facing +Z, asked to go +X: a turn to the right, at walking pace (half of running).
  f.input().setAxis("Horizontal", 1);
  f.frames(2);
  EXPECT_GT(anim.getFloat("Turn"), 0.2f);
  // After a second it has come round to +X. Turn measures what is left to turn, so it is back at 0
  // while Forward stays up.
  f.frames(60);
  EXPECT_NEAR(anim.getFloat("Turn"), 0, 0.01f);
  EXPECT_NEAR(anim.getFloat("Forward"), 0.5f, 0.01f);
  f.input().setButton("Sprint", true);
  f.frames(2);
  EXPECT_NEAR(anim.getFloat("Forward"), 1.0f, 0.01f);
  f.input().setButton("Sprint", false);
  f.input().setAxis("Horizontal", 0);
  f.frames(5);

  // The resting height is measured rather than taken as 0, so the jump is judged from where the
  // feet really were.
  const float groundY = hero.transform().position().y;
  // The button is never released in this test; the last check depends on that.
  f.input().setButton("Jump", true);
  f.frames(5);
  EXPECT_FALSE(motor->grounded());
  EXPECT_FALSE(anim.getBool("OnGround"));
  EXPECT_GT(anim.getFloat("Jump"), 0);
  float highest = groundY;
  bool landed = false;
  // At most 2 s. Being grounded counts as a landing only after a rise of more than 0.5 m, or a
  // frame on the ground before the jump would pass for one.
  for (int i = 0; i < 120 && !landed; ++i) {
    f.frames(1);
    highest = std::max(highest, hero.transform().position().y);
    landed = motor->grounded() && highest > groundY + 0.5f;
  }
  EXPECT_TRUE(landed);
  EXPECT_GT(highest, groundY + 1.0f);
  EXPECT_TRUE(anim.getBool("OnGround"));
  EXPECT_EQ(anim.getFloat("Jump"), 0);
  // Holding the button does not jump again: a jump takes a fresh press.
  f.frames(30);
  EXPECT_NEAR(hero.transform().position().y, groundY, 0.05f);
}

// A shove moves a character that is walking the other way back, then dies away and the
// walk takes over again.
TEST(CharacterMotor, AKnockBackStaggersItBackThenTheWalkResumes) {
  Fixture f;
  f.ground();
  SceneObject& npc = f.character({0, 0.02f, 0});
  auto* motor = npc.getComponent<CharacterMotor>();
  f.frames(10);
  // One call is enough: the motor keeps walking on the last request, here for the rest of the
  // test.
  motor->move({0, 0, 1}, false, false);  // walking +Z at 2 m/s
  f.frames(30);
  const float z0 = npc.transform().position().z;
  motor->knockBack({0, 3, -8});
  EXPECT_EQ(motor->knock().y, 0) << "only the horizontal part";
  // The walk alone would have taken it 0.4 m forward in this time; instead it must be at least 0.4
  // m behind.
  f.frames(12);  // 0.2 s
  EXPECT_LT(npc.transform().position().z, z0 - 0.4f) << "driven back against its walk";
  // 12 + 48 = 60 frames, one second since the shove.
  f.frames(48);
  EXPECT_LT(glm::length(motor->knock()), 0.05f) << "spent within a second";
  const float z1 = npc.transform().position().z;
  // Half a second at 2 m/s is 1.0 m.
  f.frames(30);
  EXPECT_NEAR(npc.transform().position().z - z1, 1.0f, 0.1f) << "walking on at 2 m/s";
}

TEST(CharacterMotor, CrouchShrinksTheCapsuleAndStaysCrouchedUnderALowCeiling) {
  Fixture f;
  f.ground();
  SceneObject& hero = f.character({0, 0.02f, 0});
  auto* motor = hero.getComponent<CharacterMotor>();
  auto* capsule = hero.getComponent<engine::CapsuleCollider>();
  f.frames(10);

  // The second argument asks for a crouch, the third for a jump.
  motor->move(Vec3(0), true, false);
  f.frames(2);
  ASSERT_TRUE(motor->crouching());
  EXPECT_LT(capsule->height(), 1.2f);
  // Centre less half the height is the capsule's bottom. Shrinking the height without lowering the
  // centre would leave the feet in the air and drop the character.
  EXPECT_NEAR(capsule->center().y - capsule->height() / 2, 0, 1e-4f) << "the feet stay where they were";
  f.frames(30);
  EXPECT_NEAR(hero.transform().position().y, 0, 0.05f);

  // A slab 1.3 m up: no room to stand.
  auto& slab = f.world().create("Slab");
  // Centred at 1.4 and 0.2 thick, its underside is at 1.3 m: above the crouched capsule, which is
  // under 1.2, and below the standing one at 1.8.
  slab.transform().setPosition({0, 1.4f, 0});
  slab.addComponent<engine::BoxCollider>().setSize({3, 0.2f, 3});
  // Asks to stand up; the motor has to refuse while the slab is overhead.
  motor->move(Vec3(0), false, false);
  f.frames(10);
  EXPECT_TRUE(motor->crouching());

  // No further move() follows: the motor itself tries again to stand, and does so once the room is
  // there.
  f.world().destroy(slab);
  f.frames(3);
  EXPECT_FALSE(motor->crouching());
  EXPECT_NEAR(capsule->height(), 1.8f, 1e-4f);
}

// Only solid colliders on the listed layers hold the character up; triggers are looked through.
TEST(CharacterMotor, GroundCheckSeesSolidGroundOnItsLayers) {
  // The pad is the same in each case; only its layer and its trigger flag differ.
  struct Case {
    const char* name;
    int groundLayer;
    bool trigger;
    bool grounded;
  } cases[] = {
      {"solid ground on a listed layer", 11, false, true},
      {"ground on a layer not listed", 12, false, false},
      {"a trigger pad, nothing below", 11, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Fixture f;
    auto& pad = f.world().create("Pad");
    pad.setLayer(k.groundLayer);
    pad.transform().setPosition({0, -0.5f, 0});
    auto& box = pad.addComponent<engine::BoxCollider>();
    box.setSize({10, 1, 10});
    box.setTrigger(k.trigger);
    SceneObject& hero = f.character({0, 0.02f, 0});
    // Without this the character would fall through the trigger pad, and the check would fail for
    // distance alone. Hovering just above it, only the trigger flag can make it ungrounded.
    hero.getComponent<engine::RigidBody>()->setUseGravity(false);  // hovers over the trigger
    auto* motor = hero.getComponent<CharacterMotor>();
    // Built from the layer's name, so the mask holds Ground (11) and leaves out Props (12).
    motor->groundLayers = f.t.rt->content().project().layerMask({"Ground"});
    f.frames(5);
    EXPECT_EQ(motor->grounded(), k.grounded);
  }
}

// A road with a kerb slab from x = 2 on; the character walks onto it and back off.
TEST(CharacterMotor, WalksUpAndOffAKerbWithoutLeavingTheGround) {
  // The third case is too high to step onto and must stop the character like a wall.
  struct Case {
    float kerb;
    bool climbs;
  } cases[] = {{0.15f, true}, {0.3f, true}, {0.5f, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.kerb);
    Fixture f;
    f.ground();
    auto& kerb = f.world().create("Kerb");
    // Centred at x = 7 and 10 m long, so its edge is at x = 2. Raised by half its height, it
    // stands on the road with its top at y = kerb.
    kerb.transform().setPosition({7, k.kerb / 2, 0});
    kerb.addComponent<engine::BoxCollider>().setSize({10, k.kerb, 10});
    SceneObject& hero = f.character({0, 0.02f, 0});
    auto* motor = hero.getComponent<CharacterMotor>();
    motor->walkSpeed = 1.4f;  // a civilian's stroll
    f.frames(10);
    int airborne = 0;
    // Counts the frames off the ground over both directions, as a single one would be enough to
    // start a fall pose.
    auto walk = [&](const Vec3& dir, int frames) {
      for (int i = 0; i < frames; ++i) {
        motor->move(dir, false, false);
        f.frames(1);
        if (!motor->grounded()) ++airborne;
      }
    };
    // 4 s at 1.4 m/s is 5.6 m, so a character not slowed by the kerb ends past x = 5. The same
    // time back brings it near 0, well clear of the edge at 2.
    walk({1, 0, 0}, 4 * 60);
    const Vec3 up = hero.transform().position();
    if (k.climbs) {
      EXPECT_GT(up.x, 5.0f);
      EXPECT_NEAR(up.y, k.kerb, 0.05f);
      walk({-1, 0, 0}, 4 * 60);  // and back down onto the road
      EXPECT_LT(hero.transform().position().x, 1.0f);
      EXPECT_NEAR(hero.transform().position().y, 0, 0.05f);
    } else {
      // The kerb's face is at x = 2 and the capsule's radius is 0.3, so it is held at about 1.7.
      EXPECT_LT(up.x, 2.0f) << "a wall is no step";
      EXPECT_NEAR(up.y, 0, 0.05f);
    }
    EXPECT_EQ(airborne, 0) << "the fall pose would show on the kerb";
  }
}

TEST(CharacterMotor, GroundCheckLooksThroughTheCharactersOwnParts) {
  // A ragdoll's worth of limb colliders under the hips must not hide the ground.
  Fixture f;
  f.ground();
  SceneObject& hero = f.character({0, 0.02f, 0});
  // Six thin boxes stacked from 0.02 to 0.12 m above the feet, between the character and the
  // ground. As children of the hero they are its own parts, however many the check meets first.
  for (int i = 0; i < 6; ++i) {
    auto& part = f.world().create("Part " + std::to_string(i));
    part.setParent(&hero, false);
    part.transform().setLocalPosition({0, 0.02f + 0.02f * static_cast<float>(i), 0});
    part.addComponent<engine::BoxCollider>().setSize({0.1f, 0.01f, 0.1f});
  }
  f.frames(10);
  EXPECT_TRUE(hero.getComponent<CharacterMotor>()->grounded());
}

// A wall the navigation mesh never saw (put up after the bake) blocks the way.
TEST(CharacterAI, AWalkerThatMakesNoProgressPlansAgainThenGivesThePointUp) {
  Fixture f(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]}]})");
  ASSERT_TRUE(f.t.rt->scenes().loadNow("a"));
  // Added after loadNow, so the mesh knows nothing of it and the agent keeps planning straight
  // through.
  auto& wall = f.world().create("Wall");
  // Its near face is at x = -8.25, so the walker, starting at -10, is stopped after about 1.45 m,
  // roughly a second at 1.4 m/s. At 30 m long it can't be passed by accident.
  wall.transform().setPosition({-8, 1.5f, 0});
  wall.addComponent<engine::BoxCollider>().setSize({0.5f, 3, 30});
  SceneObject& c = f.character({-10, 0.02f, 0});
  auto& agent = c.addComponent<engine::NavAgent>();
  agent.speed = 1.4f;
  auto& ai = c.addComponent<CharacterAI>();
  f.frames(1);
  agent.setDestination({10, 0, 0});
  // Of these 2 s about one goes on the walk up to the wall, so it has not been stuck for long
  // enough to plan again. By 4 s it has done so once, and by 7 s twice.
  f.frames(60 * 2);
  EXPECT_EQ(ai.replans(), 0);
  f.frames(60 * 2);
  EXPECT_EQ(ai.replans(), 1);
  // The first time stuck keeps the destination; only the second gives it up.
  EXPECT_TRUE(agent.hasDestination());
  f.frames(60 * 3);
  EXPECT_EQ(ai.replans(), 2);
  EXPECT_FALSE(agent.hasDestination()) << "stuck again: the point is given up";
  EXPECT_LT(c.transform().position().x, -8.0f);
}

TEST(KillHeight, PutsAFallenCharacterBackWhereItLastStoodSafely) {
  Fixture f;
  f.t.registry.add<kits::KillHeight>("KillHeight");
  auto& pad = f.world().create("Pad");
  pad.transform().setPosition({0, -0.5f, 0});
  pad.addComponent<engine::BoxCollider>().setSize({6, 1, 6});  // edges at x = +-3
  SceneObject& hero = f.character({0, 0.02f, 0});
  auto& kill = hero.addComponent<kits::KillHeight>();
  kill.killHeight = -5;
  auto* motor = hero.getComponent<CharacterMotor>();
  auto* body = hero.getComponent<engine::RigidBody>();

  // Off the edge, falling, and caught.
  int frames = 0;
  // Walks on until caught. The limit of 10 s ends the loop if that never happens, and the check
  // below then tells where the character went.
  while (kill.catches() == 0 && frames < 60 * 10) {
    motor->move({1, 0, 0}, false, false);
    f.frames(1);
    ++frames;
  }
  ASSERT_EQ(kill.catches(), 1) << "never caught; at y " << hero.transform().position().y;
  // The last request stays in force, so without this it would walk straight off the edge again.
  motor->move(Vec3(0.0f), false, false);
  // Read before another frame runs, so this is the place where it was put back and not where it
  // went from there.
  const Vec3 back = hero.transform().position();
  EXPECT_GT(back.x, 1.0f) << "the last safe point, not the start";
  EXPECT_LT(back.x, 3.0f) << "on the pad, not over the edge";
  EXPECT_NEAR(back.y, 0, 0.1f);
  EXPECT_LT(glm::length(body->velocity()), 0.05f) << "its fall speed is gone";
  f.frames(30);
  EXPECT_TRUE(motor->grounded());
  EXPECT_NEAR(hero.transform().position().y, 0, 0.1f);
  EXPECT_NE(f.log().find("KillHeight on 'Hero': fell below the kill height -5 m at ("), std::string::npos) << f.log();

  // Never on ground yet: back to where it started.
  SceneObject& diver = f.character({20, 3, 0});
  auto& k2 = diver.addComponent<kits::KillHeight>();
  k2.killHeight = -5;
  // From y = 3 to -5 is a fall of 8 m, about 1.3 s at a gravity near 9.8 m/s². The 1.5 s run here
  // leaves time for one catch and only a short fall after it, so y is still above 0.
  f.frames(90);
  EXPECT_EQ(k2.catches(), 1);
  EXPECT_GT(diver.transform().position().y, 0.0f);
}

TEST(CharacterController, MissingPartsAreNamed) {
  Fixture f;
  auto& bare = f.world().create("Bare");
  bare.addComponent<CharacterMotor>();
  bare.addComponent<CharacterAI>();
  // Has no motor, so the input component has nothing to steer.
  f.world().create("Lonely").addComponent<CharacterPlayerInput>();
  // Lets the components start and report before the log is read.
  f.frames(2);
  const std::string log = f.log();
  for (const char* line : {
           "CharacterMotor on 'Bare': needs a RigidBody and a CapsuleCollider on the same object",
           "CharacterAI on 'Bare': needs a NavAgent on the same object",  // its motor is there
           "CharacterPlayerInput on 'Lonely': needs a CharacterMotor on the same object",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace
