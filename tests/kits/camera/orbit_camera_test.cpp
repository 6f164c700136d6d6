// The orbit camera on a headless runtime with physics: easing to new offsets at any
// frame rate, switching targets, input and limits, and walls between hero and camera.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "kits/camera/orbit_camera.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using kits::OrbitCamera;

constexpr int kPlayerLayer = 8;
const Vec3 kAimPivot{0.5f, 1.2f, 0.0f}, kAimCam{0.0f, 0.4f, -0.7f};

struct Fixture {
  Fixture()
      : t(R"({"scenes": ["a", "b"], "tags": ["Player", "MainCamera"],
              "layers": {"0": "Default", "8": "Player"}})") {
    t.start();
    hero = &world().create("Hero");
    hero->setLayer(kPlayerLayer);
    camObject = &world().create("Main Camera");
    camObject->setTag("MainCamera");
    cam = &camObject->addComponent<OrbitCamera>();
    cam->target = hero;
    frames(1);
  }
  engine::World& world() { return t.rt->world(); }
  void frames(int n, double dt = 1.0 / 60.0) { t.frames(n, dt); }
  Vec3 camPos() const { return camObject->transform().position(); }
  SceneObject& wall(float z, int layer) {
    auto& w = world().create("Wall");
    w.setLayer(layer);
    w.transform().setPosition({0, 1.5f, z});
    w.addComponent<engine::BoxCollider>().setSize({6, 4, 0.2f});
    return w;
  }

  testing_support::TempRuntime t;
  SceneObject* hero = nullptr;
  SceneObject* camObject = nullptr;
  OrbitCamera* cam = nullptr;
};

void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(OrbitCamera, EasesToNewOffsetsAndReportsPivotMagnitude) {
  Fixture f;
  // Defaults: pivot 1.7 m above the hero, camera 3 m behind it, looking along +Z.
  expectNear(f.camPos(), {0, 1.7f, -3});
  expectNear(f.camObject->transform().forward(), {0, 0, 1});

  f.cam->setTargetOffsets(kAimPivot, kAimCam);
  EXPECT_GT(f.cam->currentPivotMagnitude(kAimPivot), 0.05f);
  f.frames(6);
  EXPECT_GT(f.cam->currentPivotMagnitude(kAimPivot), 0.05f) << "eases, does not jump";
  f.frames(60);
  EXPECT_LT(f.cam->currentPivotMagnitude(kAimPivot), 0.05f);
  expectNear(f.camPos(), kAimPivot + kAimCam, 0.02f);

  f.cam->resetTargetOffsets();
  EXPECT_EQ(f.cam->targetPivotOffset(), f.cam->defaultPivotOffset());
  EXPECT_EQ(f.cam->targetCamOffset(), f.cam->defaultCamOffset());
  f.frames(90);
  expectNear(f.camPos(), {0, 1.7f, -3}, 0.02f);
}

TEST(OrbitCamera, EasingCoversTheSameGroundAtAnyFrameRate) {
  // A quarter second in 10 and in 30 frames: exp(-rate * 0.25) of the way left either way.
  for (int n : {10, 30}) {
    SCOPED_TRACE(n);
    Fixture f;
    f.cam->setTargetOffsets(kAimPivot, kAimCam);
    f.frames(n, 0.25 / n);
    const float start = glm::length(kAimPivot - f.cam->defaultPivotOffset());
    EXPECT_NEAR(f.cam->currentPivotMagnitude(kAimPivot), start * std::exp(-f.cam->smoothing * 0.25f), 1e-3f);
  }
}

TEST(OrbitCamera, SwitchingTheFollowTargetMovesTheCamera) {
  Fixture f;
  auto& lion = f.world().create("Lion");
  lion.transform().setPosition({20, 0, 5});
  f.cam->setFollowTarget(lion.transform());
  f.frames(1);
  EXPECT_EQ(f.cam->followTarget(), &lion);
  expectNear(f.camPos(), {20, 1.7f, 2});

  // It keeps up with a target that moves.
  lion.transform().setPosition({24, 0, 9});
  f.frames(1);
  expectNear(f.camPos(), {24, 1.7f, 6});

  f.cam->setFollowTarget(f.hero->transform());
  f.frames(1);
  expectNear(f.camPos(), {0, 1.7f, -3});
}

TEST(OrbitCamera, InputTurnsItAndPitchStaysWithinLimits) {
  Fixture f;
  auto& in = f.t.rt->input();
  in.setAxis("Mouse X", 0.5f);
  f.frames(3);
  EXPECT_NEAR(f.cam->horizontalAngle(), 3 * 0.5f * f.cam->horizontalSpeed, 1e-3f);
  in.setAxis("Mouse X", 0);

  // Half a turn: the camera now sits on +Z looking back along -Z.
  f.cam->setHorizontalAngle(180);
  f.frames(1);
  expectNear(f.camPos(), {0, 1.7f, 3});
  expectNear(f.camObject->transform().forward(), {0, 0, -1});

  in.setAxis("Mouse Y", 1);
  f.frames(30);
  EXPECT_FLOAT_EQ(f.cam->verticalAngle(), f.cam->maxVerticalAngle);
  EXPECT_GT(f.camObject->transform().forward().y, 0) << "positive pitch looks up";
  in.setAxis("Mouse Y", -1);
  f.frames(60);
  EXPECT_FLOAT_EQ(f.cam->verticalAngle(), f.cam->minVerticalAngle);

  // A lower upper limit is eased to and holds the pitch under it; reset restores it.
  in.setAxis("Mouse Y", 1);
  f.cam->setMaxVerticalAngle(5);
  f.frames(120);
  EXPECT_NEAR(f.cam->verticalAngle(), 5, 0.05f);
  f.cam->resetMaxVerticalAngle();
  EXPECT_EQ(f.cam->targetMaxVerticalAngle(), f.cam->defaultMaxVerticalAngle());
  f.frames(120);
  EXPECT_NEAR(f.cam->verticalAngle(), f.cam->maxVerticalAngle, 0.05f);
}

TEST(OrbitCamera, WallBetweenTargetAndCameraPullsItIn) {
  Fixture f;
  SceneObject& w = f.wall(-1.5f, 0);
  f.frames(1);
  // In front of the wall's near face (z = -1.4), with the margin kept, at once.
  EXPECT_GE(f.camPos().z, -1.4f + f.cam->wallMargin - 1e-3f);
  EXPECT_LT(f.cam->currentDistance(), 1.5f);

  // Back out gently once the view is clear.
  w.setActive(false);
  f.frames(1);
  EXPECT_LT(f.cam->currentDistance(), 2.0f);
  f.frames(180);
  EXPECT_NEAR(f.cam->currentDistance(), 3.0f, 0.01f);
}

TEST(OrbitCamera, HeldCloseByAWallItRisesOverTheShoulderAndBacksOutWithinHalfASecond) {
  Fixture f;
  const Vec3 pivot{0, 1.7f, 0};
  SceneObject& w = f.wall(-1.5f, 0);
  f.frames(1);
  ASSERT_LT(f.cam->currentDistance(), f.cam->riseBelow);
  EXPECT_GT(f.cam->currentRise(), 0.5f);
  EXPECT_NEAR(f.camPos().y, pivot.y + f.cam->currentRise(), 1e-3f) << "straight up from where the wall holds it";
  // Looking down, the pivot low in the view but in it (a 60° view).
  const Vec3 forward = f.camObject->transform().forward();
  const Vec3 toPivot = glm::normalize(pivot - f.camPos());
  EXPECT_LT(forward.y, -0.2f);
  EXPECT_GT(glm::dot(toPivot, forward), std::cos(glm::radians(28.0f)));
  EXPECT_LT(toPivot.y, forward.y) << "below the centre of the view";
  EXPECT_GT(glm::length(f.camPos() - pivot), 1.5f);

  // The way clear, nearly all the way back in half a second, and down with it.
  w.setActive(false);
  f.frames(30);
  EXPECT_GT(f.cam->currentDistance(), 2.85f);
  EXPECT_EQ(f.cam->currentRise(), 0.0f);
  EXPECT_NEAR(f.camObject->transform().forward().y, 0, 1e-4f);
}

TEST(OrbitCamera, ARiseStopsUnderACeiling) {
  Fixture f;
  f.wall(-1.5f, 0);
  auto& roof = f.world().create("Roof");
  roof.transform().setPosition({0, 2.5f, 0});
  roof.addComponent<engine::BoxCollider>().setSize({6, 0.2f, 6});
  f.frames(1);
  EXPECT_LE(f.camPos().y, 2.4f - f.cam->wallMargin + 1e-3f);
}

// Posts and parked cars: seen through, they fade while in the way but never pull it in.
TEST(OrbitCamera, FadeLayersFadeWithoutPullingIn) {
  Fixture f;
  constexpr int kProps = 12;
  f.cam->fadeLayers.bits = 1u << kProps;
  SceneObject& post = f.wall(-1.5f, kProps);
  auto& look = post.addComponent<engine::MeshRenderer>();
  f.frames(60);
  EXPECT_NEAR(f.cam->currentDistance(), 3.0f, 1e-4f);
  EXPECT_EQ(f.cam->currentRise(), 0.0f);
  EXPECT_NEAR(look.material.baseColour.a, f.cam->occluderAlpha, 0.01f);
}

TEST(OrbitCamera, TargetsOwnLayerNeverBlocks) {
  Fixture f;
  f.wall(-1.5f, kPlayerLayer);
  f.frames(1);
  EXPECT_NEAR(f.cam->currentDistance(), 3.0f, 1e-4f);
}

// Neither blocks nor fades: a trigger volume, and the target's own colliders on another
// layer (hit boxes, ragdoll parts).
TEST(OrbitCamera, TriggersAndTheTargetsOwnCollidersAreSeenThrough) {
  Fixture f;
  SceneObject& zone = f.wall(-1.5f, 0);
  zone.getComponent<engine::BoxCollider>()->setTrigger(true);
  zone.addComponent<engine::MeshRenderer>();
  SceneObject& part = f.wall(0, 0);
  part.setParent(f.hero, false);
  part.transform().setLocalPosition({0, 1.5f, -1.0f});
  part.addComponent<engine::MeshRenderer>();
  f.frames(30);
  EXPECT_NEAR(f.cam->currentDistance(), 3.0f, 1e-4f);
  EXPECT_EQ(f.cam->fadedCount(), 0u);
}

TEST(OrbitCamera, ShoulderPivotStaysOutOfASideWall) {
  Fixture f;
  // A wall 0.4 m to the right of the hero, where a 0.5 m shoulder pivot would go.
  auto& w = f.world().create("Side wall");
  w.transform().setPosition({0.5f, 1.5f, 0});
  w.addComponent<engine::BoxCollider>().setSize({0.2f, 4, 6});
  f.cam->setTargetOffsets(kAimPivot, kAimCam);
  f.frames(120);
  EXPECT_LE(f.cam->pivotPosition().x, 0.4f - f.cam->wallMargin + 1e-3f);
  EXPECT_LE(f.camPos().x, 0.4f);
}

TEST(OrbitCamera, InANarrowGapKeepsItsDistanceAndFadesWhatIsInTheWay) {
  Fixture f;
  // A wall just behind the hero: pulled in all the way, the camera would sit on its back.
  SceneObject& w = f.wall(-0.6f, 0);
  auto& look = w.addComponent<engine::MeshRenderer>();
  look.material.baseColour.a = 0.9f;
  f.frames(1);
  EXPECT_NEAR(f.cam->currentDistance(), f.cam->minDistance, 1e-3f);
  f.frames(60);
  EXPECT_NEAR(look.material.baseColour.a, f.cam->occluderAlpha, 0.01f) << "faded while it stands in the way";
  EXPECT_EQ(f.cam->fadedCount(), 1u);

  // Out of the gap: the wall is behind the camera no more, and comes back as it was.
  f.hero->transform().setPosition({0, 0, 6});
  f.frames(120);
  EXPECT_NEAR(f.cam->currentDistance(), 3.0f, 0.01f);
  EXPECT_FLOAT_EQ(look.material.baseColour.a, 0.9f);
  EXPECT_EQ(f.cam->fadedCount(), 0u);

  // Disabled while fading: nothing stays see-through.
  f.hero->transform().setPosition({0, 0, 0});
  f.frames(5);
  EXPECT_LT(look.material.baseColour.a, 0.9f);
  f.cam->setEnabled(false);
  EXPECT_FLOAT_EQ(look.material.baseColour.a, 0.9f);
}

// A shake jolts the placed camera around its spot and settles by itself, in real time, so
// a hit-stop's held clock does not freeze it mid-jolt; the placement underneath is untouched.
TEST(OrbitCamera, AShakeJoltsAroundThePlacementAndSettles) {
  Fixture f;
  const Vec3 still = f.camPos();
  f.cam->shake(0.4f);
  f.cam->shake(0.9f);
  EXPECT_FLOAT_EQ(f.cam->trauma(), 1) << "shakes add up to full, no further";
  float widest = 0;
  for (int i = 0; i < 20; ++i) {
    f.frames(1);
    widest = std::max(widest, glm::length(f.camPos() - still));
    EXPECT_NEAR(glm::length(f.camPos() - still), f.cam->shakeOffset(), 1e-4f);
  }
  EXPECT_GT(widest, 0.05f) << "a full shake shows";
  EXPECT_LE(widest, f.cam->shakeDistance * 1.01f);
  f.t.rt->time().stopFor(0.5f);
  f.frames(30);
  EXPECT_EQ(f.cam->trauma(), 0) << "settled within a second, a stopped clock or not";
  f.frames(1);
  expectNear(f.camPos(), still);
  EXPECT_EQ(f.cam->shakeOffset(), 0);

  f.cam->shake(1);
  f.frames(1);
  f.cam->shakeEnabled = false;
  f.frames(1);
  expectNear(f.camPos(), still);
  f.cam->shake(1);
  f.frames(5);
  EXPECT_EQ(f.cam->trauma(), 0) << "switched off, a shake stops at once and a new one never starts";
  expectNear(f.camPos(), still);
}

}  // namespace
