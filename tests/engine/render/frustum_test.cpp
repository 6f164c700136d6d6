// Culling and the shadow map's placement: plain math, no GL context needed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"
#include "engine/render/shadow_fit.h"

namespace {

using namespace engine;

// A camera at the origin looking down +Z with a 90° view at aspect 1: the side planes are
// x = ±z and y = ±z, so distances to them are easy to state.
FrustumPlanes squareView() {
  Log log;
  log.setEcho(false);
  Time time;
  World world(log, time);
  Camera& cam = world.create("Camera").addComponent<Camera>();
  cam.fieldOfView = 90;
  cam.nearClip = 0.5f;
  cam.farClip = 100;
  return frustumPlanes(cam.projection(1.0f) * cam.view());
}

TEST(Frustum, SpheresAreKeptUnlessWhollyOutsideOnePlane) {
  const FrustumPlanes planes = squareView();
  const float r2 = std::sqrt(2.0f);
  struct Case {
    const char* what;
    Vec3 centre;
    float radius;
    bool inside;
  } cases[] = {
      {"straight ahead", {0, 0, 10}, 0.5f, true},
      {"behind the camera", {0, 0, -3}, 1, false},
      {"behind, but reaching past the near plane", {0, 0, -1}, 2, true},
      {"beyond the far clip", {0, 0, 103}, 2, false},
      {"straddling the far clip", {0, 0, 101}, 2, true},
      // (12, 0, 10) lies 2/√2 = 1.414 m outside the right plane x = z.
      {"right of the view, reaching in", {12, 0, 10}, 1.5f, true},
      {"right of the view, short of it", {12, 0, 10}, 1.3f, false},
      {"left of the view, short of it", {-12, 0, 10}, 1.3f, false},
      {"above the view, short of it", {0, 12, 10}, 1.3f, false},
      {"below the view, reaching in", {0, -12, 10}, 1.5f, true},
      // Planes are normalised: a sphere 1 cm clear of one stays out, 1 cm into it is kept.
      {"1 cm clear of the right plane", Vec3(10, 0, 10) + Vec3(1, 0, -1) / r2 * 1.01f, 1.0f, false},
      {"1 cm into the right plane", Vec3(10, 0, 10) + Vec3(1, 0, -1) / r2 * 0.99f, 1.0f, true},
  };
  for (const auto& c : cases) EXPECT_EQ(sphereInside(planes, c.centre, c.radius), c.inside) << c.what;
}

// Map coordinates of a world point in texels (x, y) and depth (z in -1..1).
Vec3 inMap(const ShadowFit& fit, int size, const Vec3& p) {
  const Vec4 c = fit.lightViewProjection * Vec4(p, 1);
  return {(c.x / c.w * 0.5f + 0.5f) * static_cast<float>(size), (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(size), c.z / c.w};
}

ShadowView lookingNorth(const Vec3& at) {
  ShadowView v;
  v.position = at;
  v.fieldOfView = 55;
  v.aspect = 16.0f / 9.0f;
  v.nearClip = 0.3f;
  v.range = 60;
  return v;
}

TEST(ShadowFit, CoversWhatTheCameraSeesWithinRangeForAnyLight) {
  const Vec3 lights[] = {glm::normalize(Vec3(-0.4f, -1, 0.6f)), Vec3(0, -1, 0), glm::normalize(Vec3(1, -0.2f, 0))};
  for (const Vec3& dir : lights) {
    const ShadowView v = lookingNorth({5, 2, -9});
    const ShadowFit fit = fitShadow(v, dir, 1024);
    ASSERT_GT(fit.texelWorld, 0);
    const float ty = std::tan(glm::radians(v.fieldOfView) * 0.5f), tx = ty * v.aspect;
    for (float d : {v.nearClip, v.range * 0.5f, v.range})
      for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
          const Vec3 p = v.position + v.forward * d + v.right * (sx * tx * d) + v.up * (sy * ty * d);
          const Vec3 m = inMap(fit, 1024, p);
          EXPECT_TRUE(m.x >= 0 && m.x <= 1024 && m.y >= 0 && m.y <= 1024 && m.z >= -1 && m.z <= 1)
              << "light (" << dir.x << ", " << dir.y << ", " << dir.z << "), corner at " << d << " m lands at " << m.x << ", "
              << m.y << ", depth " << m.z;
        }
  }
}

// The map moves only in whole texels as the camera moves, so shadow edges stay put
// instead of crawling.
TEST(ShadowFit, FollowsTheCameraInWholeTexels) {
  const Vec3 dir = glm::normalize(Vec3(-0.4f, -1, 0.6f));
  const int size = 2048;
  const ShadowFit first = fitShadow(lookingNorth({0, 2, 0}), dir, size);
  const Vec3 mark{3, 0, 20};
  const Vec3 was = inMap(first, size, mark);
  bool moved = false;
  for (float step : {0.013f, 0.05f, 0.31f, 1.7f}) {
    const ShadowFit next = fitShadow(lookingNorth({step, 2, step * 0.5f}), dir, size);
    ASSERT_FLOAT_EQ(next.texelWorld, first.texelWorld);
    const Vec3 now = inMap(next, size, mark);
    for (float d : {now.x - was.x, now.y - was.y}) {
      EXPECT_NEAR(d, std::round(d), 0.02f) << "camera moved " << step << " m";
      moved = moved || std::abs(d) > 0.5f;
    }
  }
  EXPECT_TRUE(moved) << "the map never followed the camera";
}

}  // namespace
