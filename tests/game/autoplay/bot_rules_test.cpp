#include "game/autoplay/bot_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/glm.hpp>

using engine::Vec2;
using game::autoplay::Disc;
namespace ap = game::autoplay;

namespace {

constexpr float kOpen = 1000;

// Outside every disc after running `run` metres along `d`.
bool clearOf(Vec2 from, Vec2 d, float run, const std::vector<Disc>& discs, float margin) {
  const Vec2 p = from + d * run;
  for (const Disc& c : discs)
    if (glm::distance(p, c.centre) < c.radius + margin - 1e-3f) return false;
  return true;
}

}  // namespace

TEST(BotRules, TheTargetIsTheNearestEnemyOutsideTheDiscs) {
  const std::vector<Vec2> enemies{{10, 0}, {3, 0}, {-6, 0}};
  EXPECT_EQ(ap::chooseTarget({0, 0}, enemies, {}, 1), 1);
  // The nearest stands in a disc: the next one.
  EXPECT_EQ(ap::chooseTarget({0, 0}, enemies, {{{3, 0}, 6}}, 1), 2);
  // All of them do: the nearest after all.
  EXPECT_EQ(ap::chooseTarget({0, 0}, enemies, {{{0, 0}, 20}}, 1), 1);
  EXPECT_EQ(ap::chooseTarget({0, 0}, {}, {}, 1), -1);
}

TEST(BotRules, TheWayOutOfADiscLeadsAwayFromItsCentre) {
  const std::vector<Disc> disc{{{0, 0}, 6}};
  EXPECT_FALSE(ap::stepOutOf({7.7f, 0}, disc, 1.5f)) << "outside the margin: stay";
  auto out = ap::stepOutOf({7.0f, 0}, disc, 1.5f);  // within the margin
  ASSERT_TRUE(out);
  EXPECT_NEAR(out->x, 1, 1e-5);
  out = ap::stepOutOf({0, 0}, disc, 1.5f, {0, -2});  // on the centre: the fallback way
  ASSERT_TRUE(out);
  EXPECT_NEAR(out->y, -1, 1e-5);
  // Two overlapping discs push the hero out of both, not back into one.
  out = ap::stepOutOf({0, 1}, {{{-2, 0}, 6}, {{2, 0}, 6}}, 0);
  ASSERT_TRUE(out);
  EXPECT_NEAR(out->x, 0, 1e-5);
  EXPECT_GT(out->y, 0.99f);

  EXPECT_FALSE(ap::escapeRoute({9, 0}, disc, 1.5f, [](Vec2) { return kOpen; }));
  out = ap::escapeRoute({-4, 0}, disc, 1.5f, [](Vec2) { return kOpen; });
  ASSERT_TRUE(out);
  EXPECT_LT(out->x, -0.95f) << "the shortest run, straight away from the centre";
}

TEST(BotRules, TheEscapeAvoidsAWallAndStillLeavesTheDisc) {
  const std::vector<Disc> disc{{{0, 0}, 6}};
  const Vec2 hero(-4, 0);
  // A wall 1 m to the hero's -x side, as beside a building: the straight way is shut.
  const ap::Clearance wall = [](Vec2 d) { return d.x < -0.2f ? 1.0f : kOpen; };
  const auto out = ap::escapeRoute(hero, disc, 1.5f, wall);
  ASSERT_TRUE(out);
  EXPECT_GE(out->x, -0.2f);
  // Along the way chosen the hero comes out of the disc before meeting anything.
  float run = 0;
  while (run < 20 && !clearOf(hero, *out, run, disc, 1.5f)) run += 0.05f;
  EXPECT_LE(run, wall(*out));
  EXPECT_LT(run, 12.0f);

  // Boxed in on every side: the way that comes nearest the rim.
  const auto boxed = ap::escapeRoute(hero, disc, 1.5f, [](Vec2 d) { return d.x < -0.9f ? 2.0f : 0.5f; });
  ASSERT_TRUE(boxed);
  EXPECT_LT(boxed->x, -0.9f);
}

TEST(BotRules, TheWalkGoesRoundWhatStandsInTheWay) {
  const Vec2 ahead(0, 1);
  EXPECT_EQ(ap::openWay(ahead, 2, [](Vec2) { return kOpen; }), ahead);
  // A car straight ahead and 40° either side: the nearest way past it, not a turn back.
  const ap::Clearance car = [](Vec2 d) { return d.y > 0.77f ? 0.8f : kOpen; };
  const Vec2 way = ap::openWay(ahead, 2, car);
  EXPECT_LE(way.y, 0.77f);
  EXPECT_GT(way.y, 0.6f);
  EXPECT_EQ(ap::openWay(ahead, 2, [](Vec2) { return 0.5f; }), ahead) << "shut in: keep pushing on";
}

TEST(BotRules, AWantedDirectionBecomesTheCameraRelativeAxes) {
  struct Case {
    float yaw;
    Vec2 dir, axes;  // axes: (Horizontal, Vertical)
  } cases[] = {
      {0, {0, 1}, {0, 1}},    {0, {1, 0}, {1, 0}},   {0, {0, -3}, {0, -1}},
      {90, {1, 0}, {0, 1}},   {90, {0, -1}, {1, 0}}, {180, {0, 1}, {0, -1}},
      {-90, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    const Vec2 a = ap::moveAxes(c.dir, c.yaw);
    EXPECT_NEAR(a.x, c.axes.x, 1e-5) << "yaw " << c.yaw;
    EXPECT_NEAR(a.y, c.axes.y, 1e-5) << "yaw " << c.yaw;
  }
}

TEST(BotRules, TheLookTurnsTheShortWayAndNoFasterThanAHand) {
  EXPECT_NEAR(ap::yawTowards({0, 0}, {0, 5}), 0, 1e-4);
  EXPECT_NEAR(ap::yawTowards({0, 0}, {5, 0}), 90, 1e-4);
  EXPECT_NEAR(ap::yawDifference(170, -170), 20, 1e-4);
  EXPECT_NEAR(ap::yawDifference(-170, 170), -20, 1e-4);
  EXPECT_NEAR(ap::lookAxis(170, -170, 4, 3), 3, 1e-5) << "20° across the seam: right, at most 3 units";
  EXPECT_NEAR(ap::lookAxis(10, 6, 4, 3), -1, 1e-5);
  EXPECT_EQ(ap::lookAxis(10, 50, 0, 3), 0);
}
