// Civilians: destinations while calm and none while threatened, the doubled pace and its
// 10 s tail, a culled civilian restarting, and the destination kept off the mesh.
#include <gtest/gtest.h>

#include "tests/game/enemies/enemies_fixture.h"

namespace {

using enemies_test::Field;

// The object stays inactive while it is put together, so the AI is first enabled with its radius
// and timer already set. No mesh is baked here: a test that needs destinations calls bakeFloor
// itself.
game::WanderingAI& civilian(Field& t, float wanderTimer = 2) {
  auto& c = t.world().create("Civilian");
  c.setActive(false);
  c.setTag("Enemy");
  auto& agent = c.addComponent<engine::NavAgent>();
  agent.speed = 0.5f;
  auto& ai = c.addComponent<game::WanderingAI>();
  ai.wanderRadius = 8;
  ai.wanderTimer = wanderTimer;
  c.setActive(true);
  return ai;
}

TEST(WanderingAI, PicksADestinationEveryTimerButNoneWhileThreatened) {
  Field t;
  t.start();
  t.bakeFloor();
  auto& ai = civilian(t);
  auto* agent = ai.getComponent<engine::NavAgent>();
  t.frames(1);
  ASSERT_TRUE(agent->hasDestination()) << "the first frame after enabling picks one";
  int changes = 0;
  engine::Vec3 last = agent->destination();
  for (int f = 0; f < 600; ++f) {
    t.frames(1);
    if (agent->destination() != last) ++changes;
    last = agent->destination();
    // The limit is twice the wanderRadius of 8 plus half a metre of slack, 16.5 m, measured from
    // where the civilian stands now.
    EXPECT_LE(glm::length(last - ai.transform().position()), 2 * 8 + 0.5f);
  }
  EXPECT_GE(changes, 4);  // every 2 s over 10 s (a random pick may repeat a point)
  // 600 frames are 10 s, which hold five timers of 2 s, so a sixth change would mean a pick came
  // early.
  EXPECT_LE(changes, 5);

  ai.threat = true;
  const engine::Vec3 kept = agent->destination();
  // 20 s is ten timer periods, long enough that an unchanged destination cannot be a matter of
  // timing.
  t.frames(1200);
  EXPECT_EQ(agent->destination(), kept);
  EXPECT_FLOAT_EQ(agent->speed, 1);
}

TEST(WanderingAI, KeepsTheDoubledPaceForTenSecondsAfterTheThreatLeaves) {
  Field t;
  t.start();
  t.bakeFloor();
  auto& ai = civilian(t);
  auto* agent = ai.getComponent<engine::NavAgent>();
  auto& hero = t.standingHero({0, 0, 0});
  // The civilian built here has no collider of its own, so the trigger handlers are called by
  // hand.
  ai.onTriggerEnter(*hero.object().getComponent<engine::Collider>());
  t.frames(1);
  EXPECT_FLOAT_EQ(agent->speed, 1);
  t.frames(60);
  const std::size_t since = t.rt->log().size();
  ai.onTriggerExit(*hero.object().getComponent<engine::Collider>());
  const double left = t.now();
  while (agent->speed != 0.5f) {
    t.frames(1);
    ASSERT_LT(t.now() - left, 12);
  }
  // The tolerance is one frame around 10 s plus one frame: a return to walking pace passes from 10
  // s to about 10.03 s, but not earlier.
  EXPECT_NEAR(t.now() - left, 10 + 1.0 / 60, 1.0 / 60 + 1e-6);
  t.frames(60);
  EXPECT_EQ(Field::count(t.logSince(since), "being normal."), 1);
  EXPECT_EQ(ai.runningSequences("fleeBehavior"), 0);
}

TEST(WanderingAI, AStartingSpeedOtherThanWalkingIsNormalisedOnceAfterFleeDuration) {
  Field t;
  t.start();
  auto& ai = civilian(t);
  ai.getComponent<engine::NavAgent>()->speed = 2;
  const std::size_t since = t.rt->log().size();
  // 599 frames end at 9.98 s, just short of the wait; the two after them reach 10.02 s.
  t.frames(599);
  EXPECT_FLOAT_EQ(ai.getComponent<engine::NavAgent>()->speed, 2);
  t.frames(2);
  EXPECT_FLOAT_EQ(ai.getComponent<engine::NavAgent>()->speed, 0.5f);
  t.frames(600);
  EXPECT_EQ(Field::count(t.logSince(since), "being normal."), 1);
}

TEST(WanderingAI, ACulledCivilianRestartsWithANewDestinationAndAFreshWait) {
  Field t;
  t.start();
  t.bakeFloor();
  // The run lasts about 17 s, so a timer of 100 s cannot come due and a new destination must come
  // from the reactivation.
  auto& ai = civilian(t, 100);
  auto* agent = ai.getComponent<engine::NavAgent>();
  t.frames(1);
  const engine::Vec3 first = agent->destination();
  agent->speed = 1;  // calming down after a scare
  t.frames(300);     // 5 s into the 10 s wait
  ai.object().setActive(false);
  t.frames(60);
  ai.object().setActive(true);
  EXPECT_EQ(ai.runningSequences("fleeBehavior"), 0) << "deactivation dropped the waits";
  t.frames(1);
  EXPECT_NE(agent->destination(), first);
  t.frames(420);  // 12 s after the scare, 7 s after the restart
  EXPECT_FLOAT_EQ(agent->speed, 1);
  // This makes 661 frames, about 11 s, since the restart, so a full new wait of 10 s has passed.
  t.frames(240);
  EXPECT_FLOAT_EQ(agent->speed, 0.5f);
}

TEST(WanderingAI, KeepsItsDestinationWhenNoMeshIsNear) {
  Field t;
  t.start();
  t.bakeFloor();
  auto& ai = civilian(t, 0);
  auto* agent = ai.getComponent<engine::NavAgent>();
  t.frames(1);
  ASSERT_TRUE(agent->hasDestination());
  t.nav().clear();
  const engine::Vec3 kept = agent->destination();
  t.frames(30);
  EXPECT_EQ(agent->destination(), kept);

  t.bakeFloor();
  bool found = true;
  engine::Random random(3);
  // The point {9, 9, 9} is about 15.6 m from the origin, so getting it back unchanged would fail
  // the length check below, whose limit is twice the radius of 5 plus a little slack.
  const engine::Vec3 p = game::WanderingAI::RandomNavSphere(t.nav(), random, {0, 0, 0}, 5, -1, {9, 9, 9}, &found);
  EXPECT_TRUE(found);
  EXPECT_LE(glm::length(p), 10.01f);
}

}  // namespace
