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

namespace {

// The street view of lookingNorth({0, 2, 0}): shadows within 60 m, things standing from
// the road (0) to the roofs (30 m).
ShadowReceivers streetReceivers() { return shadowReceivers(lookingNorth({0, 2, 0}), -0.5f, 30); }

TEST(ShadowCasters, OnlyThoseWhoseShadowCanFallInViewAreKept) {
  const ShadowReceivers r = streetReceivers();
  const Vec3 sunFromBehind = glm::normalize(Vec3(0, -1, 1));  // travels north and down
  const Vec3 sunAhead = glm::normalize(Vec3(0, -1, -1));      // travels south and down
  const float reach = 200;
  struct Case {
    const char* what;
    Vec3 light, centre;
    float radius;
    bool kept;
  } cases[] = {
      {"in view", sunFromBehind, {0, 1, 20}, 1, true},
      {"behind the camera, its shadow cast forward into view", sunFromBehind, {0, 10, -8}, 1, true},
      {"behind the camera, its shadow cast away from the view", sunAhead, {0, 10, -8}, 1, false},
      {"far to the side, its shadow cast along the side", sunFromBehind, {-150, 5, 20}, 2, false},
      {"beside the view, its shadow reaching in", glm::normalize(Vec3(1, -1, 0)), {-40, 20, 20}, 1, true},
      {"past the covered range, its shadow cast further", sunFromBehind, {0, 1, 75}, 1, false},
      {"past the covered range, its shadow cast back into it", sunAhead, {0, 20, 75}, 1, true},
      {"under everything in view", Vec3(0, -1, 0), {0, -5, 20}, 1, false},
      {"above the roofs, its shadow falling on them", Vec3(0, -1, 0), {0, 50, 20}, 1, true},
  };
  for (const auto& c : cases) EXPECT_EQ(shadowReachesView(r, c.light, reach, c.centre, c.radius), c.kept) << c.what;

  const ShadowReceivers none = shadowReceivers(lookingNorth({0, 2, 0}), 1, 0);
  EXPECT_FALSE(shadowReachesView(none, sunFromBehind, reach, {0, 1, 20}, 1)) << "nothing in view to shadow";
}

// Every point a receiver can sample lies in the footprint, and the footprint leaves out
// the part of the map the covering sphere wastes on nothing in view.
TEST(ShadowCasters, TheFootprintHoldsEveryReceiverAndLessThanTheMap) {
  const int size = 2048;
  const ShadowView v = lookingNorth({0, 2, 0});
  for (const Vec3& dir : {glm::normalize(Vec3(-0.4f, -1, 0.6f)), Vec3(0, -1, 0), glm::normalize(Vec3(1, -0.3f, 0.2f))}) {
    const ShadowFit fit = fitShadow(v, dir, size);
    const ShadowReceivers r = shadowReceivers(v, -0.5f, 30);
    const TexelRect rect = shadowFootprint(v, r, fit, size, 0);
    ASSERT_GT(rect.width, 0);
    ASSERT_GT(rect.height, 0);
    EXPECT_LT(static_cast<double>(rect.width) * rect.height, 0.8 * size * size) << "light " << dir.x << ", " << dir.y;
    const float ty = std::tan(glm::radians(v.fieldOfView) * 0.5f), tx = ty * v.aspect;
    int inside = 0;
    for (float d = v.nearClip; d <= v.range; d += 2.9f)
      for (float sx = -1; sx <= 1; sx += 0.125f)
        for (float sy = -1; sy <= 1; sy += 0.125f) {
          const Vec3 p = v.position + v.forward * d + v.right * (sx * tx * d) + v.up * (sy * ty * d);
          if (p.y < r.bottom || p.y > r.top) continue;
          ++inside;
          const Vec3 m = inMap(fit, size, p);
          EXPECT_TRUE(m.x >= rect.x - 0.01f && m.x <= rect.x + rect.width + 0.01f && m.y >= rect.y - 0.01f &&
                      m.y <= rect.y + rect.height + 0.01f)
              << "a receiver at " << p.x << ", " << p.y << ", " << p.z << " samples outside the footprint";
        }
    EXPECT_GT(inside, 100);
  }
  // A view wholly above everything that stands in it has nothing to shadow.
  const ShadowFit fit = fitShadow(v, Vec3(0, -1, 0), size);
  const TexelRect none = shadowFootprint(v, shadowReceivers(v, -100, -90), fit, size, 4);
  EXPECT_EQ(none.width * none.height, 0);
}

}  // namespace
