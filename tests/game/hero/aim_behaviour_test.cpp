// Aiming: the toggle timings, taps and quick re-aims, the lock, the shoulder swap and the
// crosshair, the turn toward the camera's heading and the look point.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/ui/immediate.h"
#include "game/hero/aim_behaviour_basic.h"
#include "kits/camera/orbit_camera.h"
#include "kits/locomotion/ground_behaviour.h"
#include "kits/locomotion/locomotion_manager.h"
#include "tests/game/hero/fighting_fixture.h"

namespace {

using game::AimBehaviourBasic;

// Drives the aim through the input axis and buttons, frame by frame, and measures in game time
// when each stage follows. A press raises the aim flag after about 0.05 s, and the locomotion
// override follows 0.1 s later. The camera offsets change at the next physics step, and the
// crosshair waits for the camera to settle. A release lowers the flag at once, resets the camera
// after 0.3 s and ends the override 0.05 s after that. The hero, manager, aim and camera of one
// arena are shared by these checks.
const char* kHumanoid = R"({
  "parameters": [{"name": "Aim", "type": "bool"}, {"name": "Speed", "type": "float"}],
  "layers": [{"name": "Base", "defaultState": "idle", "states": [{"name": "idle", "length": 1}]}]
})";

// An 8 × 6 picture: small enough to write by hand, odd enough to show the centring.
std::string crosshairImage() {
  // A binary PPM: the header gives 8 by 6 pixels with a top value of 255, then come 8 × 6 × 3 =
  // 144 bytes of white.
  std::string s = "P6\n8 6\n255\n";
  s.append(8 * 6 * 3, '\xff');
  return s;
}

struct AimArena : fighting_test::Arena {
  AimArena() {
    content.write("humanoid.controller.json", kHumanoid);
    content.write("crosshair.ppm", crosshairImage());
    start();
    auto& h = world().create("Hero");
    // There is no floor in this arena, so gravity would make the hero fall during the timings.
    h.addComponent<engine::RigidBody>().setUseGravity(false);
    h.addComponent<engine::CapsuleCollider>();
    h.addComponent<engine::Animator>().controller = {"humanoid.controller.json"};
    manager = &h.addComponent<kits::LocomotionManager>();
    h.addComponent<kits::GroundBehaviour>();
    aim = &h.addComponent<AimBehaviourBasic>();
    aim->crosshair = {"crosshair.ppm"};
    auto& cam = world().create("Main Camera");
    cam.setTag("MainCamera");
    camera = &cam.addComponent<kits::OrbitCamera>();
    camera->target = &h;
    hero = &h;
    // Lets the new components run before the first input, so the timings do not include their
    // start.
    frames(2);
  }

  void hold(bool on) { input().setAxis("Aim", on ? 1.0f : 0.0f); }
  // Runs frames until `done` holds or `seconds` pass; the time it took.
  template <class F>
  double until(F done, double seconds = 2) {
    // Returns 0 without running a frame if the condition already holds. On a timeout the result is
    // about the full limit, so a check for a short time fails instead of hanging.
    const double from = rt->time().time();
    while (!done() && rt->time().time() - from < seconds) frames(1);
    return rt->time().time() - from;
  }
  // Looks through the recorded draw calls for the crosshair's texture, so the answer holds for the
  // frames run so far and needs a new frame after a change.
  bool crosshairDrawn() {
    for (const auto& c : engine::ui::recordedDrawCalls())
      if (c.kind == engine::ui::DrawCall::Kind::Texture && c.texture == "crosshair.ppm") return true;
    return false;
  }

  engine::SceneObject* hero = nullptr;
  kits::LocomotionManager* manager = nullptr;
  AimBehaviourBasic* aim = nullptr;
  kits::OrbitCamera* camera = nullptr;
};

// Events fall on whole frames, so most timings allow 1.5 frames, or 0.025 s, either way.
constexpr double kFrame = 1.0 / 60;

TEST(AimBehaviour, HoldingAimsAfterAFewFramesAndReleasingRestoresTheCamera) {
  AimArena t;
  t.hold(true);
  EXPECT_NEAR(t.until([&] { return t.aim->aim(); }), 0.05, 1.5 * kFrame);
  // The flag rises before the override, and the two are timed apart.
  EXPECT_FALSE(t.manager->isOverriding(*t.aim));
  t.frames(1);  // the frame update after the rise
  EXPECT_FALSE(t.aim->allowsSprint());
  EXPECT_TRUE(t.hero->getComponent<engine::Animator>()->getBool("Aim"));
  // The override comes 0.1 s after the flag. One frame has already passed, which leaves about
  // 0.083 s.
  EXPECT_NEAR(t.until([&] { return t.manager->isOverriding(*t.aim); }), 0.1 - kFrame, 1.5 * kFrame);
  t.frames(1);  // the next physics step takes the aim offsets
  EXPECT_EQ(t.camera->targetPivotOffset(), engine::Vec3(0.5f, 1.2f, 0));
  EXPECT_EQ(t.camera->targetCamOffset(), engine::Vec3(0, 0.4f, -0.7f));

  EXPECT_GT(t.until([&] { return t.crosshairDrawn(); }), 0.05) << "only once the camera has settled";
  const auto& calls = engine::ui::recordedDrawCalls();
  for (const auto& c : calls)
    if (c.kind == engine::ui::DrawCall::Kind::Texture) {
      // The image is centred on (960, 540): half of 8 by 6 is taken off, so its corner is at (956,
      // 537).
      EXPECT_EQ(c.pixels.pos, engine::Vec2(960 - 4, 540 - 3));
      EXPECT_EQ(c.pixels.size, engine::Vec2(8, 6));
    }

  t.hold(false);
  t.frames(1);
  EXPECT_FALSE(t.aim->aim());
  EXPECT_TRUE(t.aim->allowsSprint());
  EXPECT_NEAR(t.until([&] { return t.camera->targetPivotOffset() == t.camera->defaultPivotOffset(); }), 0.3,
              1.5 * kFrame);
  EXPECT_EQ(t.camera->targetCamOffset(), t.camera->defaultCamOffset());
  EXPECT_EQ(t.camera->targetMaxVerticalAngle(), t.camera->defaultMaxVerticalAngle());
  // Counted from the camera's reset: 0.3 s and then 0.05 s make the 0.35 s from release to revoke
  // that the re-aim check relies on.
  EXPECT_NEAR(t.until([&] { return !t.manager->isOverriding(*t.aim); }), 0.05, 1.5 * kFrame);
}

TEST(AimBehaviour, TheCrosshairStaysOffWhileTheGameIsStopped) {
  AimArena t;
  t.hold(true);
  t.until([&] { return t.crosshairDrawn(); });
  ASSERT_TRUE(t.crosshairDrawn());
  t.rt->time().setTimeScale(0);  // the pause menu
  t.frames(1);
  EXPECT_FALSE(t.crosshairDrawn());
  // The scale goes back to 1 first, so that the hold alone must hide the crosshair.
  t.rt->time().setTimeScale(1);
  t.rt->time().setHeld(true);  // a full-screen ad
  t.frames(1);
  EXPECT_FALSE(t.crosshairDrawn());
  t.rt->time().setHeld(false);
  t.frames(1);
  EXPECT_TRUE(t.crosshairDrawn()) << "back once the game goes on";
}

TEST(AimBehaviour, ATapStillAimsBriefly) {
  AimArena t;
  t.hold(true);
  t.frames(1);
  t.hold(false);
  // One frame of the 0.05 s went by while the axis was held. The release does not cancel the
  // pending rise.
  EXPECT_NEAR(t.until([&] { return t.aim->aim(); }), 0.05 - kFrame, 1.5 * kFrame);
  t.frames(1);
  EXPECT_FALSE(t.aim->aim()) << "lowered in the next frame";
  const double start = t.until([&] { return t.manager->isOverriding(*t.aim); });
  const double lasted = t.until([&] { return !t.manager->isOverriding(*t.aim); });
  // The override is due 0.15 s after the press. The flag took 0.05 s of that and one more frame
  // has run, leaving about 0.083 s.
  EXPECT_NEAR(start, 0.15 - 0.05 - kFrame, 1.5 * kFrame);
  // Both ends are rounded to frames, hence the wider tolerance of 2.5 frames.
  EXPECT_NEAR(lasted, 0.25, 2.5 * kFrame) << "from about 0.15 s to about 0.4 s";
}

TEST(AimBehaviour, AimingAgainBeforeTheRevokeWaitsForIt) {
  AimArena t;
  t.hold(true);
  t.until([&] { return t.manager->isOverriding(*t.aim); });
  t.hold(false);
  t.frames(1);
  t.frames(6);  // 0.1 s after the release
  t.hold(true);
  bool aimedEarly = false;
  const double revokedAfter = t.until([&] {
    // The override is tested before the flag, so an aim that rises in the very frame of the revoke
    // does not count as early.
    if (!t.manager->isOverriding(*t.aim)) return true;
    aimedEarly = aimedEarly || t.aim->aim();
    return false;
  });
  EXPECT_FALSE(aimedEarly) << "each toggle-on that checked before the revoke ended";
  // Of the 0.35 s to the revoke, 1 + 6 = 7 frames have passed, which leaves about 0.233 s.
  EXPECT_NEAR(revokedAfter, 0.35 - 7 * kFrame, 1.5 * kFrame);
  // The toggle-on checking in the revoke's frame (or the next) succeeds.
  EXPECT_LE(t.until([&] { return t.aim->aim(); }), 1.5 * kFrame);
  EXPECT_NEAR(t.until([&] { return t.manager->isOverriding(*t.aim); }), 0.1, 1.5 * kFrame);
}

TEST(AimBehaviour, AForeignLockHoldsTheAimOff) {
  AimArena t;
  // The key is a number that belongs to no behaviour here, so the aim sees a lock that is not its
  // own.
  ASSERT_TRUE(t.manager->lockTemporarily(12345));
  t.hold(true);
  // Half a second, ten times the usual wait for the flag.
  t.frames(30);
  EXPECT_FALSE(t.aim->aim());
  EXPECT_FALSE(t.manager->isOverriding(*t.aim));
  t.manager->unlockTemporarily(12345);
  // The axis stayed held throughout, so the aim must rise without a new press.
  EXPECT_LE(t.until([&] { return t.aim->aim(); }), 0.05 + 1.5 * kFrame);
}

TEST(AimBehaviour, TheShoulderSwapMirrorsTheCameraAndANewAimStartsRight) {
  AimArena t;
  t.input().setButton("Aim Shoulder", true);  // held while not aiming: nothing
  t.frames(1);
  t.input().setButton("Aim Shoulder", false);
  EXPECT_FLOAT_EQ(t.aim->aimPivotOffset.x, 0.5f);

  t.hold(true);
  t.until([&] { return t.crosshairDrawn(); });
  ASSERT_TRUE(t.crosshairDrawn());
  t.input().setButton("Aim Shoulder", true);
  t.frames(1);
  t.input().setButton("Aim Shoulder", false);
  // The swap negates x on both offsets: 0.5 becomes -0.5, and the camera offset's 0 becomes -0,
  // which compares equal to 0.
  EXPECT_FLOAT_EQ(t.aim->aimPivotOffset.x, -0.5f);
  EXPECT_FLOAT_EQ(t.aim->aimCamOffset.x, -0.0f);
  t.frames(1);
  EXPECT_FLOAT_EQ(t.camera->targetPivotOffset().x, -0.5f) << "at the next physics step";
  EXPECT_FALSE(t.crosshairDrawn()) << "hidden while the camera crosses over";
  EXPECT_GT(t.until([&] { return t.crosshairDrawn(); }), 0.1);
  EXPECT_LT(t.camera->currentPivotMagnitude(t.aim->aimPivotOffset), 0.05f);

  t.hold(false);
  // A new aim cannot rise while the old override lasts, so its end is awaited first.
  t.until([&] { return !t.manager->isOverriding(*t.aim); });
  t.hold(true);
  t.until([&] { return t.aim->aim(); });
  EXPECT_FLOAT_EQ(t.aim->aimPivotOffset.x, 0.5f) << "every aim starts on the right shoulder";
}

TEST(AimBehaviour, TurnsTowardTheCameraFasterTheFurtherAwayAndLooksWhereTheViewPoints) {
  AimArena t;
  t.hold(true);
  t.until([&] { return t.manager->isOverriding(*t.aim); });
  // The identity rotation faces 0°, which makes the gap to the camera's 90° exactly 90.
  t.hero->transform().setRotation(engine::Quat(1, 0, 0, 0));
  t.camera->setHorizontalAngle(90);
  t.frames(1);
  // A 90° gap closes by 90 × 0.15 / 60 = 22.5 % in one frame.
  EXPECT_NEAR(t.hero->transform().eulerAngles().y, 90 * 0.225, 0.3);

  // Nothing in the view: the world origin. A wall ahead: the point on it.
  t.camera->setVerticalAngle(20);
  t.frames(2);
  EXPECT_EQ(t.aim->direction(), engine::Vec3(0.0f));
  auto& wall = t.world().create("Wall");
  wall.addComponent<engine::BoxCollider>().setSize({40, 40, 1});
  // Centred 10 units ahead on the camera's line of view and turned with it, so the near face meets
  // that line squarely.
  wall.transform().setPosition(t.camera->transform().position() + t.camera->transform().forward() * 10.0f);
  wall.transform().setRotation(t.camera->transform().rotation());
  t.frames(1);
  const engine::Vec3 p = t.aim->direction();
  // The wall is 1 thick, so its near face is 0.5 before its centre. The dot product measures only
  // along the view and ignores sideways offsets.
  EXPECT_NEAR(glm::dot(p - wall.transform().position(), wall.transform().forward()), -0.5f, 1e-3)
      << "on the wall's near face";
}

}  // namespace
