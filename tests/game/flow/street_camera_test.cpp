// The orbit camera walked along every street of the shipped city, beside the parked cars
// and the lamp posts, walking and strafing: it keeps its distance from the hero's head.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "kits/camera/orbit_camera.h"
#include "tests/game/flow/shipped_game.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr float kRoads[] = {-64, -32, 0, 32, 64};
constexpr float kCityEdge = 66;
constexpr float kHeadHeight = 1.65f;  // the heroes' heads, above their feet
constexpr float kFloor = 1.2f;        // nearer the head than this the view is all hair

struct Walk {
  int frames = 0, near = 0;
  float nearest = 1e9f;
  std::string where;  // of the nearest frame
};

// A walker stands in for the hero, moved along the street at a running pace; the camera
// follows it looking along the street or across it, as a player walking or strafing sees it.
struct StreetWalk {
  StreetWalk() : rt(game.start()) {
    loaded = rt->scenes().loadNow("env");
    if (!loaded) return;
    // Only the city, its cars and the camera take part; the people would only slow it.
    for (const char* name : {"enemyContainer", "Civilians", "Heroes", "heroManager", "uiController", "objectiveController",
                             "Canvas", "Minimap", "Ads_Manager"})
      if (SceneObject* o = rt->world().find(name)) o->setActive(false);
    camera = rt->world().findFirst<kits::OrbitCamera>();
    walker = &rt->world().create("Walker");
    walker->setLayer(rt->content().project().layer("Player"));
    camera->setFollowTarget(walker);
    rt->frame(kDt);  // the city's colliders go live
  }

  // Walks from one end of a street to the other at `lateral` m from its centre line.
  void street(bool alongX, float road, float lateral, float yaw, float pitch, Walk& w) {
    auto at = [&](float u) {
      const float v = road + lateral;
      // The pavements stand above the road.
      const float y = std::abs(lateral) > 4 ? 0.2f : 0.05f;
      return alongX ? Vec3(u, y, v) : Vec3(v, y, u);
    };
    walker->transform().setPosition(at(-kCityEdge));
    camera->setHorizontalAngle(yaw);
    camera->setVerticalAngle(pitch);
    camera->snap();
    for (float u = -kCityEdge; u <= kCityEdge; u += kSpeed * kDt) {
      walker->transform().setPosition(at(u));
      rt->frame(kDt);
      const Vec3 head = walker->transform().position() + Vec3(0, kHeadHeight, 0);
      const float d = glm::length(camera->transform().position() - head);
      ++w.frames;
      if (d < kFloor) ++w.near;
      if (d < w.nearest) {
        w.nearest = d;
        char buf[120];
        std::snprintf(buf, sizeof buf, "%s %.0f, lane %.1f, yaw %.0f, pitch %.0f, at %.1f", alongX ? "z" : "x", road,
                      lateral, yaw, pitch, u);
        w.where = buf;
      }
    }
  }

  static constexpr double kDt = 1.0 / 20;
  static constexpr float kSpeed = 6;  // m/s, a run

  game_test::ShippedGame game;
  std::unique_ptr<engine::Runtime> rt;
  bool loaded = false;
  kits::OrbitCamera* camera = nullptr;
  SceneObject* walker = nullptr;
};

TEST(StreetCamera, StaysClearOfTheHerosHeadAlongEveryStreet) {
  StreetWalk t;
  ASSERT_TRUE(t.loaded);
  ASSERT_NE(t.camera, nullptr);
  Walk w;
  // Both lane middles beside the parked cars, both pavements beside the lamp posts and
  // along the building fronts; looking along the street (walking) and across it both ways
  // (strafing), looking down and up.
  for (bool alongX : {true, false})
    for (float road : kRoads)
      for (float lateral : {-6.6f, -5.2f, -1.5f, 1.5f, 5.2f, 6.6f}) {
        const float along = alongX ? 90.0f : 0.0f;
        // Down on one side of the street, up on the other: both, at half the frames.
        const float pitch = lateral < 0 ? -15.0f : 10.0f;
        for (float yaw : {along, along + 90, along - 90}) t.street(alongX, road, lateral, yaw, pitch, w);
      }
  const float share = 100.0f * static_cast<float>(w.frames - w.near) / static_cast<float>(w.frames);
  std::printf("street camera: %d frames, %.2f %% at least %.1f m from the head, nearest %.2f m (%s)\n", w.frames,
              share, kFloor, w.nearest, w.where.c_str());
  EXPECT_GE(share, 99.0f);
}

}  // namespace
