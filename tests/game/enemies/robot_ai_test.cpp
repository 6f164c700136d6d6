// Robots: the 3-second wait for the hero, the stop at exactly attackDist, the bursts with
// one frame without a shot, the damage sphere of about the hero's size around the ray's
// hit, damage that follows the frame time, destroySelf.
#include <gtest/gtest.h>

#include "game/menus/hero_manager.h"
#include "tests/game/enemies/enemies_fixture.h"

namespace {

using enemies_test::Field;

struct Robot {
  game::robotAI* ai;
  game::robotWeapon* gun;
  engine::ParticleSystem* flash;
};

// A robot at the origin; its gun 2 m up with its muzzle point looking along the gun.
Robot robot(Field& t, float attackDist = 10) {
  auto& r = t.world().create("Robot");
  r.setActive(false);
  r.setTag("Enemy");
  r.addComponent<engine::NavAgent>().speed = 2.5f;
  auto& rig = t.world().create("Rig", &r);
  rig.addComponent<engine::Animator>().controller = {"soldier.controller.json"};
  auto& upper = t.world().create("Upper", &rig);
  auto& ai = r.addComponent<game::robotAI>();
  ai.attackDist = attackDist;
  ai.upperBody = &upper;
  auto& gunObject = t.world().create("Gun", &upper);
  gunObject.transform().setLocalPosition({0, 2, 0});
  auto& muzzle = t.world().create("Muzzle", &gunObject);
  auto& flash = t.world().create("Flash", &gunObject).addComponent<engine::ParticleSystem>();
  flash.playOnStart = false;
  auto& gun = gunObject.addComponent<game::robotWeapon>();
  gun.roboAI = &ai;
  gun.bulletPosition = &muzzle;
  gun.muzzle = &flash;
  gun.aimLayer = t.rt->content().project().layerMask({"Default", "Player"});
  gun.damage = 1;
  gun.clampRotations = {10, 10, 10};
  r.setActive(true);
  return {&ai, &gun, &flash};
}

game::heroManager& roster(Field& t, engine::SceneObject& hero) {
  auto& m = t.world().create("heroManager").addComponent<game::heroManager>();
  m.selectedCharacter = &hero;
  return m;
}

TEST(RobotAI, LearnsTheHeroAfterThreeSecondsAndStopsAtExactlyAttackDist) {
  Field t;
  t.start();
  auto& hero = t.standingHero({10, 0, 0});
  roster(t, hero.object());
  Robot r = robot(t);
  auto* anim = r.ai->anim.get();
  ASSERT_NE(anim, nullptr);
  t.frames(179);
  EXPECT_FALSE(r.ai->initialized);
  EXPECT_FALSE(r.ai->closeEnough);
  EXPECT_FALSE(r.gun->muzzle->isPlaying()) << "no shot while waiting";
  t.frames(2);
  ASSERT_TRUE(r.ai->initialized);
  EXPECT_EQ(r.ai->playerTarget.get(), &hero.object());

  struct Case {
    float x;
    bool close;
  } cases[] = {{10, true}, {10.01f, false}, {4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    hero.object().transform().setPosition({c.x, 0, 0});
    t.frames(1);
    EXPECT_EQ(r.ai->closeEnough, c.close);
    EXPECT_EQ(r.ai->navigationAgent->isStopped(), c.close);
    EXPECT_FLOAT_EQ(anim->getFloat("movement"), c.close ? 0 : 2.5f);
  }
  // The upper body turns toward the hero, a step at a time.
  t.frames(120);
  EXPECT_NEAR(r.ai->upperBody->transform().forward().x, 1, 1e-3);
}

TEST(RobotAI, WaitsQuietlyForAHeroAndTakesTheOneThatIsPlacedLater) {
  // A level scene with no hero is legal (a benchmark, a content check): one line per
  // robot, then the first hero the roster places is chased.
  Field t;
  t.start();
  auto& hero = t.standingHero({30, 0, 0});
  auto& m = roster(t, hero.object());
  m.selectedCharacter.reset();
  Robot r = robot(t);
  const std::size_t since = t.rt->log().size();
  t.frames(600);
  EXPECT_FALSE(r.ai->initialized);
  EXPECT_FALSE(r.ai->closeEnough);
  const auto lines = t.logSince(since);
  const auto aboutTheHero = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("no hero to chase") != std::string::npos;
  });
  EXPECT_EQ(aboutTheHero, 1);

  m.selectedCharacter = &hero.object();
  t.frames(31);
  ASSERT_TRUE(r.ai->initialized) << "picked up within the half-second retry";
  EXPECT_EQ(r.ai->playerTarget.get(), &hero.object());
  t.frames(1);
  EXPECT_FALSE(r.ai->navigationAgent->isStopped()) << "and chased";

  // A hero that goes away leaves the robot standing with its guns idle until the next one.
  hero.object().transform().setPosition({4, 0, 0});
  t.frames(2);
  ASSERT_TRUE(r.ai->closeEnough);
  t.world().destroy(hero.object());
  t.frames(2);
  EXPECT_FALSE(r.ai->closeEnough);
  EXPECT_FALSE(r.ai->initialized);
  const float delay = r.gun->delay;
  t.frames(30);
  EXPECT_FLOAT_EQ(r.gun->delay, delay) << "no shots at nothing";
  EXPECT_EQ(Field::count(t.logSince(since), "robotAI on 'Robot': no hero to chase yet; it waits until the hero roster places one"), 1);
}

TEST(RobotWeapon, FiresInBurstsOfMaxDelayWithOneFrameWithoutAShot) {
  Field t;
  t.start();
  auto& hero = t.standingHero({6, 0, 0});
  roster(t, hero.object());
  Robot r = robot(t);
  r.gun->maxDelay = r.gun->delay = 0.5f;
  r.gun->aimLayer = engine::LayerMask::nothing();  // every ray misses: the bursts still count down
  t.frames(181);
  ASSERT_TRUE(r.ai->closeEnough);
  // A frame with a shot takes its time off delay; a frame without refills it.
  std::vector<int> runs;
  int run = 0;
  for (int f = 0; f < 200; ++f) {
    const float before = r.gun->delay;
    t.frames(1);
    if (r.gun->delay < before) {
      ++run;
    } else {
      EXPECT_FLOAT_EQ(r.gun->delay, 0.5f);
      if (run) runs.push_back(run);
      run = 0;
    }
    EXPECT_TRUE(r.flash->isPlaying());
  }
  ASSERT_GE(runs.size(), 5u);
  for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_NEAR(runs[i], 30, 1) << i;
}

TEST(RobotWeapon, OnlyARayThatLandsBesideTheHeroHurtsHim) {
  // clampRotations of zero: the aim is rotOffset alone, here straight down at the ground
  // below the gun, whatever the hero does. His capsule has a radius of 0.5: at 1.2 m its
  // side is 0.7 m from the impact; at 2 m, 1.5 m off, he has stepped clear.
  struct Case {
    float heroX;
    bool hurt;
  } cases[] = {{0.3f, true}, {1.2f, true}, {2, false}, {4.6f, false}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heroX);
    Field t;
    t.start();
    auto& ground = t.world().create("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<engine::BoxCollider>().setSize({40, 1, 40});
    auto& hero = t.standingHero({c.heroX, 0, 0});
    roster(t, hero.object());
    Robot r = robot(t, 20);
    r.gun->clampRotations = {0, 0, 0};
    r.gun->rotOffset = {0, -1, 0.001f};
    r.gun->fireDelay = 0.1f;
    t.frames(240);
    EXPECT_NEAR(r.gun->transform().forward().y, -1, 1e-3);
    EXPECT_EQ(Field::lost(hero) > 0, c.hurt) << Field::lost(hero);
  }
}

TEST(RobotWeapon, ACarBetweenTheRobotAndTheHeroShieldsHim) {
  for (const bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "behind the car" : "in the open");
    Field t;
    t.start();
    auto& hero = t.standingHero({6, 0, 0});
    roster(t, hero.object());
    if (covered) {
      // A car-sized block 1.8 m through, the hero close behind it.
      auto& car = t.world().create("Car");
      car.transform().setPosition({4.6f, 0.75f, 0});
      car.addComponent<engine::BoxCollider>().setSize({1.8f, 1.5f, 4.2f});
    }
    Robot r = robot(t);
    r.gun->clampRotations = {0, 0, 0};
    r.gun->rotOffset = {1, -2.0f / 6, 0};  // from 2 m up down to the hero's feet
    t.frames(300);
    ASSERT_TRUE(r.ai->closeEnough);
    EXPECT_EQ(Field::lost(hero) > 0, !covered) << Field::lost(hero);
  }
}

// The guns hit in every frame of a burst, so their damage follows the frame time: 10 s
// under fire cost the hero the same at a phone's 30 fps, at 60 and at 144.
TEST(RobotWeapon, TenSecondsUnderFireCostTheSameAtAnyFrameRate) {
  float lostAt60 = 0;
  for (const double fps : {60.0, 30.0, 144.0}) {
    SCOPED_TRACE(fps);
    Field t;
    t.start();
    auto& hero = t.standingHero({4, 0, 0});
    roster(t, hero.object());
    Robot r = robot(t);
    for (int i = 0; !r.ai->closeEnough; ++i) {
      t.frames(1, 1.0 / fps);
      ASSERT_LT(i, 2000);
    }
    t.frames(static_cast<int>(fps), 1.0 / fps);  // the gun has turned onto him
    hero.currentHealth = 1000;  // fine enough a float for the fractions of a hit
    t.frames(static_cast<int>(10 * fps), 1.0 / fps);
    const float lost = 1000 - hero.currentHealth;
    if (fps == 60.0) lostAt60 = lost;
    EXPECT_GT(lost, 0);
    EXPECT_NEAR(lost, lostAt60, lostAt60 * 0.03) << "at " << fps << " fps";
  }
  // Bursts of 5 s with one frame off: 599 hits of 1 in 600 frames.
  EXPECT_NEAR(lostAt60, 599, 2);
}

TEST(RobotWeapon, StepsOutOfRangeStopNewShotsAndDestroySelfShutsTheGunDown) {
  Field t;
  t.start();
  auto& hero = t.standingHero({5, 0, 0});
  roster(t, hero.object());
  Robot r = robot(t);
  t.frames(200);
  ASSERT_TRUE(r.ai->closeEnough);
  hero.object().transform().setPosition({15, 0, 0});
  t.frames(1);
  const float delay = r.gun->delay;
  t.frames(30);
  EXPECT_FLOAT_EQ(r.gun->delay, delay) << "no new shots while the robot chases";

  engine::SceneObject& gun = r.gun->object();
  r.gun->destroySelf();
  t.frames(1);
  EXPECT_EQ(gun.getComponent<game::robotWeapon>(), nullptr);
  EXPECT_EQ(t.world().find("Flash")->getComponent<engine::ParticleSystem>(), nullptr);
}

TEST(RobotWeapon, NpcHealthShutsBothGunsDownAtTheRobotsDeath) {
  Field t;
  t.start();
  auto& hero = t.standingHero({5, 0, 0});
  roster(t, hero.object());
  Robot r = robot(t);
  engine::SceneObject& root = r.ai->object();
  root.setActive(false);
  auto& health = root.addComponent<game::CharHealth>();
  health.charType = game::CharHealth::type::Robot;
  health.gunLeft = &r.gun->object();
  root.setActive(true);
  t.frames(1);
  health.decreaseHealth(500);
  t.frames(1);
  EXPECT_EQ(t.world().find("Gun")->getComponent<game::robotWeapon>(), nullptr);
  EXPECT_EQ(root.getComponent<game::robotAI>(), nullptr);
}

}  // namespace
