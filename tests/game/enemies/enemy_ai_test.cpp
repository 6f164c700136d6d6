// Soldiers: the reaction's wait and the first ray, hits in every frame of a burst, the
// ray's length, the chase after a burst at a hero who left, a robot-type soldier's fixed
// facing, and the super soldier's attack.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/enemies/enemies_fixture.h"

namespace {

using enemies_test::Field;
using game::enemyAI;
using Kind = enemyAI::enemyTypes;

TEST(EnemyAI, WaitsTheDecisionDelayThenHitsInEveryFrameUntilTheBurstEnds) {
  Field t;
  t.start();
  auto& hero = t.standingHero({0, 0, 4});
  auto& ai = t.soldier();
  ai.enemyParameter.damage = 2;
  t.frames(1);
  ASSERT_EQ(ai.enemyParameter.playerTarget.get(), &hero.object()) << "the hero is found by tag at creation";

  t.enter(ai, hero.object());
  auto* agent = ai.getComponent<engine::NavAgent>();
  t.frames(1);
  const double reacted = t.now();  // the first reaction in range
  EXPECT_TRUE(agent->isStopped());
  EXPECT_FLOAT_EQ(ai.curDistance, 4);

  // Firing mode begins in the first frame at or after 5 s; the first ray in the next frame.
  int frame = 1;
  while (!ai.shooting) {
    t.frames(1);
    ++frame;
    ASSERT_LT(frame, 400);
  }
  EXPECT_GE(t.now() - reacted, 5.0 - 1e-6);
  EXPECT_LT(t.now() - reacted - 1.0 / 60, 5.0 - 1e-6);
  EXPECT_EQ(Field::lost(hero), 0);
  const std::size_t since = t.rt->log().size();
  t.frames(1);
  EXPECT_FLOAT_EQ(Field::lost(hero), 2);
  const double firstHit = t.now();
  auto* anim = ai.enemyParameter.anim.get();
  EXPECT_TRUE(anim->getBool("fire"));
  EXPECT_TRUE(ai.enemyParameter.muzzle->isPlaying());

  // One hit per frame until the first hitting shot's fireDelay (2 s) ends the burst: the
  // frame that ends it starts (and lands) one more shot first, so 121 frames from 0 to 2 s.
  int hits = 1;
  while (ai.shooting) {
    const float before = Field::lost(hero);
    t.frames(1);
    if (Field::lost(hero) > before) ++hits;
    ASSERT_LT(hits, 400);
  }
  EXPECT_NEAR(t.now() - firstHit, 2.0, 1.0 / 60 + 1e-6);
  EXPECT_EQ(hits, 121);
  EXPECT_FALSE(anim->getBool("fire"));
  EXPECT_FALSE(ai.enemyParameter.muzzle->isPlaying());
  EXPECT_EQ(Field::count(t.logSince(since), "shooting stopped."), 1);
}

TEST(EnemyAI, DefaultDamageKillsTheHeroOnTheSecondFrameOfHits) {
  Field t;
  t.start();
  auto& h = t.hero();
  h.transform().setPosition({0, 0, 4});
  h.getComponent<engine::RigidBody>()->setKinematic(true);
  auto& health = *h.getComponent<game::playerHealth>();
  auto& ai = t.soldier();
  t.frames(1);
  t.enter(ai, h);
  while (!ai.shooting) t.frames(1);
  t.frames(1);
  EXPECT_FLOAT_EQ(health.currentHealth, 50);
  EXPECT_FALSE(health.dead);
  t.frames(1);
  EXPECT_TRUE(health.dead);
}

// A hit lands in every frame, so the damage must follow the frame time: the same burst
// costs the hero the same at a phone's 30 fps, at 60 and at 144.
TEST(EnemyAI, ABurstCostsTheSameAtAnyFrameRate) {
  float lostAt60 = 0;
  for (const double fps : {60.0, 30.0, 144.0}) {
    Field t;
    t.start();
    auto& hero = t.standingHero({0, 0, 4});
    auto& ai = t.soldier();
    ai.enemyParameter.damage = 2;
    t.frames(1, 1.0 / fps);
    t.enter(ai, hero.object());
    for (int i = 0; !ai.shooting; ++i) {
      t.frames(1, 1.0 / fps);
      ASSERT_LT(i, 2000);
    }
    hero.currentHealth = 1000;  // fine enough a float for the fractions of a hit
    for (int i = 0; ai.shooting; ++i) {
      t.frames(1, 1.0 / fps);
      ASSERT_LT(i, 2000);
    }
    const float lost = 1000 - hero.currentHealth;
    if (fps == 60.0) lostAt60 = lost;
    EXPECT_NEAR(lost, lostAt60, lostAt60 * 0.02) << "at " << fps << " fps";
  }
  EXPECT_NEAR(lostAt60, 2 * 121, 1) << "one burst at 60 fps is 121 hits of 2";
}

TEST(EnemyAI, TheRayIsAsLongAsTheLastReactionMeasuredAndAMissSendsItBackToReact) {
  Field t;
  t.start();
  auto& hero = t.standingHero({0, 0, 4});
  auto& ai = t.soldier();
  t.frames(1);
  t.enter(ai, hero.object());
  while (!ai.shooting) t.frames(1);
  // Stepped back along the line of fire: the 4 m ray falls short, so there is no burst
  // and firing mode ends at the next shot.
  hero.object().transform().setPosition({0, 0, 6});
  t.frames(2);
  EXPECT_EQ(Field::lost(hero), 0);
  EXPECT_FALSE(ai.shooting) << "no firing at nothing";
  // The next reaction measures again and, after its wait, hits him where he stands.
  t.frames(1);
  EXPECT_FLOAT_EQ(ai.curDistance, 6);
  for (int i = 0; Field::lost(hero) == 0; ++i) {
    t.frames(1);
    ASSERT_LT(i, 400);
  }
}

TEST(EnemyAI, AHeroWhoLeavesTheRangeIsChasedAfterTheBurst) {
  struct Case {
    const char* when;
    bool midBurst;  // left after the first hit, or as firing mode began
  } cases[] = {{"mid-burst", true}, {"before the first hit", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    Field t;
    t.start();
    auto& hero = t.standingHero({0, 0, 4});
    auto& ai = t.soldier();
    auto* agent = ai.getComponent<engine::NavAgent>();
    t.frames(1);
    t.enter(ai, hero.object());
    while (!ai.shooting) t.frames(1);
    if (c.midBurst) {
      t.frames(10);
      ASSERT_GT(Field::lost(hero), 0);
    }
    hero.object().transform().setPosition({0, 0, 30});
    ai.onTriggerExit(*hero.object().getComponent<engine::Collider>());
    t.frames(1);
    EXPECT_EQ(ai.shooting, c.midBurst) << "a burst plays out";
    t.frames(3 * 60);
    EXPECT_FALSE(ai.shooting);
    EXPECT_FALSE(agent->isStopped()) << "chasing again";
  }
}

TEST(EnemyAI, TurnsTowardTheHeroUnlessItIsOfTheRobotType) {
  for (Kind kind : {Kind::humanoid, Kind::robot}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Field t;
    t.start();
    auto& hero = t.standingHero({4, 0, 0});  // to the soldier's right
    auto& ai = t.soldier(kind);
    t.frames(1);
    t.enter(ai, hero.object());
    t.frames(2);
    const float yawAfterTwo = ai.transform().forward().x;
    t.frames(398);
    const engine::Vec3 f = ai.transform().forward();
    if (kind == Kind::robot) {
      EXPECT_NEAR(f.z, 1, 1e-5);
      EXPECT_EQ(Field::lost(hero), 0) << "its ray follows the facing it has";
    } else {
      EXPECT_GT(yawAfterTwo, 0);
      EXPECT_LT(yawAfterTwo, 0.5) << "a step per frame, not a snap";
      EXPECT_NEAR(f.x, 1, 1e-3);
      EXPECT_GT(Field::lost(hero), 0);
    }
  }
}

TEST(EnemyAI, HitsAHeroWhoHugsIt) {
  // The shipped soldier's shape: its rifle's muzzle 0.9 m ahead of its axis, 0.22 m to the
  // right, at chest height; both capsules as in the templates (0.32 and 0.35 m).
  struct Case {
    float distance;
  } cases[] = {{0.5f}, {0.67f}, {0.9f}, {1.2f}, {4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    Field t;
    t.start();
    auto& hero = t.standingHero({0, 0, c.distance});
    auto* heroCapsule = hero.object().getComponent<engine::CapsuleCollider>();
    heroCapsule->setRadius(0.35f);
    heroCapsule->setHeight(1.8f);
    heroCapsule->setCenter({0, 0.9f, 0});
    auto& ai = t.soldier();
    auto* own = ai.getComponent<engine::CapsuleCollider>();
    own->setRadius(0.32f);
    own->setHeight(1.8f);
    own->setCenter({0, 0.9f, 0});
    ai.getComponent<engine::RigidBody>()->setFreezePosition(true, true, true);
    ai.enemyParameter.bulletPosition->transform().setLocalPosition({0.22f, 0.95f, 0.9f});
    ai.enemyParameter.decisionDelay = 0.1f;
    t.frames(1);
    t.enter(ai, hero.object());
    t.frames(30);
    EXPECT_GT(Field::lost(hero), 0) << "a hero pressed against the soldier is in its line of fire";
  }
}

TEST(EnemyAI, WithoutAHeroItWaitsForTheTriggerToBringOne) {
  Field t;
  t.start();
  auto& ai = t.soldier();
  t.frames(30);
  EXPECT_FALSE(ai.enemyParameter.playerTarget);
  EXPECT_FALSE(ai.shooting);
  auto& hero = t.standingHero({0, 0, 3});
  t.enter(ai, hero.object());
  EXPECT_EQ(ai.enemyParameter.playerTarget.get(), &hero.object());
  t.frames(1);
  EXPECT_FLOAT_EQ(ai.curDistance, 3);
}

// The super soldier: which attack starts by distance, its log line, its spacing.
TEST(SuperSoldier, ChoosesItsAttackByDistanceAndSpacesThem) {
  // Close means below attackDistance (2 here), where the hero is also in the line of fire:
  // a super soldier whose bursts never end never chooses again.
  // An attack is chosen only by a reaction, and reactions wait for the end of a burst (up
  // to fireDelay, 2 s), so the spacing is at least the minimum and at most about a burst more.
  struct Case {
    float distance;
    bool byDefault;
    const char* line;
    int attacks;  // within 45 s of meeting the hero
    double minGap;
  } cases[] = {
      {1.5f, true, "starting super attack.", 5, 10},
      {3, true, "starting Default super attack.", 3, 20},
      {3, false, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    Field t;
    t.start();
    auto& hero = t.standingHero({0, 0, c.distance});
    auto& ai = t.soldier(Kind::superSoldier);
    ai.superSoldierParameters.attackByDefault = c.byDefault;
    ai.superSoldierParameters.attackDistance = 2;
    ai.superSoldierParameters.radius = 0.1f;  // keep the blows off the hero here
    ai.getComponent<engine::RigidBody>()->setFreezePosition(true, true, true);  // the capsules overlap
    t.frames(1);
    t.enter(ai, hero.object());
    const double met = t.now();
    std::vector<double> starts;
    while (t.now() - met < 45) {
      const std::size_t since = t.rt->log().size();
      t.frames(1);
      const auto lines = t.logSince(since);
      const int n = Field::count(lines, "starting super attack.") + Field::count(lines, "starting Default super attack.");
      if (n) {
        EXPECT_EQ(n, 1);
        if (c.line) {
          EXPECT_EQ(Field::count(lines, c.line), 1);
        }
        starts.push_back(t.now() - met);
        EXPECT_TRUE(ai.enemyHealth->invincible) << "invulnerable from the frame the attack is chosen";
      }
    }
    ASSERT_EQ(static_cast<int>(starts.size()), c.attacks);
    if (!starts.empty()) {
      EXPECT_NEAR(starts[0], 1.0 / 60, 1e-6) << "at once: the timers start full";
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
      EXPECT_GE(starts[i] - starts[i - 1], c.minGap - 1e-6) << i;
      EXPECT_LT(starts[i] - starts[i - 1], c.minGap + 2.5) << i;
    }
  }
}

TEST(SuperSoldier, CannotBeHurtFromTheChoiceUntilTheFrameAfterTheAttackEnds) {
  Field t;
  t.start();
  auto& hero = t.standingHero({0, 0, 3});
  auto& ai = t.soldier(Kind::superSoldier);
  ai.superSoldierParameters.radius = 0.1f;
  auto& health = *ai.enemyHealth;
  health.maxHealth = health.currentHealth = 1e6f;
  t.frames(1);
  t.enter(ai, hero.object());
  t.frames(1);
  ASSERT_TRUE(ai.superSoldierParameters.initiateAttack);
  // Each frame a blow of 1; it lands only outside the window.
  int hurtWhileAttacking = 0, framesAttacking = 0, clearFrame = -1;
  for (int f = 0; f < 600; ++f) {
    const bool attacking = ai.superSoldierParameters.initiateAttack;
    const float before = health.currentHealth;
    health.decreaseHealth(1);
    if (attacking) {
      ++framesAttacking;
      if (health.currentHealth < before) ++hurtWhileAttacking;
    } else if (clearFrame < 0) {
      clearFrame = f;
      EXPECT_EQ(health.currentHealth, before) << "still invulnerable in the frame the attack ends";
    } else if (f == clearFrame + 1) {
      EXPECT_LT(health.currentHealth, before) << "the frame update clears invincible a frame later";
    }
    t.frames(1);
  }
  EXPECT_GT(framesAttacking, 60);
  EXPECT_EQ(hurtWhileAttacking, 0);
  EXPECT_GT(clearFrame, 0);
}

TEST(SuperSoldier, AreaDamageReachesTheHeroTwicePerColliderAndAnNpcOnce) {
  Field t;
  t.start();
  auto& hero = t.standingHero({0, 0, 2});
  hero.object().addComponent<engine::BoxCollider>();  // a second collider on the hero
  auto& ai = t.soldier(Kind::superSoldier);
  ai.superSoldierParameters.tags = {"Player", "Enemy"};
  auto& npc = t.npc(game::CharHealth::type::Enemy, {2, 0, 0}, "Bystander");
  auto& npcHealth = *npc.getComponent<game::CharHealth>();
  npcHealth.maxHealth = npcHealth.currentHealth = 1000;
  auto& crate = t.world().create("Crate");  // a body whose tag the filter refuses
  crate.transform().setPosition({-2, 0, 0});
  crate.addComponent<engine::RigidBody>().setUseGravity(false);
  crate.addComponent<engine::BoxCollider>();
  t.frames(1);
  ai.enemyHealth->invincible = true;  // its own capsule is in range and tagged "Enemy"
  ai.shooting = true;
  ai.ExplosionDamage({0, 0, 0}, 5, 50);
  EXPECT_FLOAT_EQ(Field::lost(hero), 400);
  EXPECT_FLOAT_EQ(npcHealth.currentHealth, 900);
  EXPECT_FALSE(ai.shooting);
  t.frames(2);
  EXPECT_GT(npc.getComponent<engine::RigidBody>()->velocity().x, 0) << "pushed away from the centre";
  EXPECT_EQ(crate.getComponent<engine::RigidBody>()->velocity(), engine::Vec3(0));
  EXPECT_EQ(hero.object().transform().position(), engine::Vec3(0, 0, 2)) << "kinematic bodies stay put";

  ai.superSoldierParameters.tags.clear();
  ai.ExplosionDamage({0, 0, 0}, 5, 50);
  EXPECT_FLOAT_EQ(Field::lost(hero), 400) << "an empty tag list hits nothing";
}

TEST(SuperSoldier, ItsAttackHitsTheHeroOnceForEveryInstanceThatReachesTheBlow) {
  // The blow lands in one frame for every instance waiting on the charge, two calls per
  // collider each: the second collider doubles the loss exactly.
  float loss[2] = {0, 0};
  for (int colliders = 1; colliders <= 2; ++colliders) {
    Field t;
    t.start();
    auto& hero = t.standingHero({0, 0, 3});
    if (colliders == 2) hero.object().addComponent<engine::BoxCollider>();
    auto& ai = t.soldier(Kind::superSoldier);
    ai.superSoldierParameters.radius = 5;
    t.frames(1);
    t.enter(ai, hero.object());
    int framesWithLoss = 0;
    for (int f = 0; f < 300; ++f) {
      const float before = Field::lost(hero);
      t.frames(1);
      if (Field::lost(hero) > before) ++framesWithLoss;
    }
    EXPECT_EQ(framesWithLoss, 1);
    loss[colliders - 1] = Field::lost(hero);
    EXPECT_EQ(std::fmod(loss[colliders - 1], 200.0f * colliders), 0);
  }
  EXPECT_GT(loss[0], 200);
  EXPECT_FLOAT_EQ(loss[1], 2 * loss[0]);
}

// The lion takes the hero off his layer while a charge is running and brings him back:
// afterwards the soldier must see him again through its sense zone and be hurt again.
TEST(SuperSoldier, AHeroBackFromTheInvisibleLayerDuringAChargeIsSeenAndCanHurtIt) {
  for (const bool kinematicHero : {false, true}) {
    SCOPED_TRACE(kinematicHero ? "kinematic hero" : "dynamic hero");
    // The game's layers: the lion's layer meets neither NPCs nor limbs, the sense zones' does.
    Field t(R"({"scenes": ["a", "b"], "tags": ["Player", "Enemy"],
                "layers": {"0": "Default", "2": "IgnoreRaycast", "8": "Player", "9": "NPC", "10": "Ragdoll",
                           "13": "invisible"},
                "collisions": {"ignore": [["Ragdoll", "Player"], ["invisible", "NPC"], ["invisible", "Ragdoll"]]}})");
    t.start();
    auto& hero = t.hero();
    hero.transform().setPosition({0, 0, 3});
    hero.getComponent<engine::RigidBody>()->setKinematic(kinematicHero);
    auto& heroHealth = *hero.getComponent<game::playerHealth>();
    heroHealth.damageMultiplier = 0;
    auto& ai = t.soldier(Kind::superSoldier);
    ai.superSoldierParameters.radius = 0.1f;  // its blows stay off the hero
    auto& sense = t.world().create("Sense", &ai.object());
    sense.setLayer(2);
    auto& zone = sense.addComponent<engine::SphereCollider>();
    zone.setTrigger(true);
    zone.setRadius(5);
    auto& health = *ai.enemyHealth;
    health.maxHealth = health.currentHealth = 1e6f;
    t.frames(2);
    ASSERT_TRUE(ai.inRange);
    ASSERT_TRUE(ai.superSoldierParameters.initiateAttack);

    hero.setLayer(13);
    t.frames(300);
    hero.setLayer(8);
    for (int f = 0; f < 600 && ai.superSoldierParameters.initiateAttack; ++f) t.frames(1);
    ASSERT_FALSE(ai.superSoldierParameters.initiateAttack) << "the charge never ended";
    t.frames(200);
    EXPECT_TRUE(ai.inRange) << "the hero stands in its sense zone";
    EXPECT_FALSE(health.invincible);
    auto& combat = *hero.getComponent<game::charCombat>();
    combat.ExplosionDamage(hero.transform().localPosition(), 5, 0);
    EXPECT_LT(health.currentHealth, 1e6f) << "the hero's area attack must hurt it again";
  }
}

TEST(EnemyAI, WaypointBookkeepingAdvancesAndWraps) {
  Field t;
  t.start();
  auto& route = t.world().create("Route").addComponent<game::waypointCircuit>();
  route.points = {{0, 0, 0}, {5, 0, 0}};
  auto& ai = t.soldier();
  EXPECT_EQ(ai.waypointParameters.waypointContainer.get(), &route) << "found in the scene";
  ai.waypointParameters.waypoints = route.route();
  ai.waypointParameters.agent->setDestination({1, 0, 0});
  const std::size_t since = t.rt->log().size();
  for (int i = 0; i < 2; ++i) {
    ai.assignWaypoint();
    t.frames(121);
  }
  EXPECT_EQ(ai.waypointParameters.waypointIndex, 0);
  const auto lines = t.logSince(since);
  EXPECT_EQ(Field::count(lines, "checkpoint reached."), 2);
  EXPECT_EQ(Field::count(lines, "waypoints completed."), 1);
}

}  // namespace
