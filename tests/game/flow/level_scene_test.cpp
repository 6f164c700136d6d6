// The shipped level scene, loaded as the game loads it: every level can be won with the
// group it puts out, and the people in it stand where the city leaves them room.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/runtime/runtime.h"
#include "game/enemies/char_health.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/robot_ai.h"
#include "game/flow/enemy_groups.h"
#include "game/flow/objective_controller.h"
#include "tests/game/flow/shipped_game.h"

namespace {

using engine::SceneObject;

struct ShippedLevel {
  // The load result is kept in a field for each test to assert, because a fatal gtest assertion
  // cannot be used in a constructor.
  ShippedLevel() : rt(game.start()) { loaded = rt->scenes().loadNow("env"); }
  SceneObject* find(const std::string& name) const { return rt->world().find(name, true); }

  // game must be declared before rt: members are built in this order, so game exists when the
  // constructor calls game.start(), and the runtime is destroyed before it.
  game_test::ShippedGame game;
  std::unique_ptr<engine::Runtime> rt;
  bool loaded = false;
};

// Height is left out, so a difference of {3, 2, 4} counts as 5.
float flatDistance(const SceneObject& a, const SceneObject& b) {
  const engine::Vec3 d = a.transform().position() - b.transform().position();
  return std::hypot(d.x, d.z);
}

// What stands under a point: the first static surface a ray from high above meets.
const SceneObject* ground(engine::Runtime& rt, const SceneObject& o) {
  const engine::Vec3 p = o.transform().position();
  engine::RaycastHit hit;
  const auto mask = rt.content().project().layerMask({"Default", "Ground"});
  // The ray runs from y = 60 down to y = -20 and passes through triggers. A null result means no
  // surface within that span, and the callers assert on it before reading the tag or name.
  if (!rt.service<engine::Physics>()->raycast({p.x, 60, p.z}, {0, -1, 0}, 80, mask.bits, hit,
                                              engine::QueryTriggers::Ignore))
    return nullptr;
  return &hit.collider->object();
}

TEST(ShippedLevel, EveryLevelsGroupCoversItsThresholdAndOnlyTheBossLevelsHaveTheirSuperSoldier) {
  ShippedLevel t;
  ASSERT_TRUE(t.loaded);
  auto* objective = t.find("objectiveController")->getComponent<game::objectiveController>();
  SceneObject* container = t.find("enemyContainer");
  ASSERT_EQ(objective->objClass.size(), 8u);
  ASSERT_EQ(container->children().size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const auto& record = objective->objClass[i];
    SceneObject& group = *container->children()[i];
    SCOPED_TRACE(group.name());
    EXPECT_EQ(group.name(), "Group " + std::to_string(i + 1));
    SceneObject* boss = record.superSoldier.get();
    // Indices count from 0 while group names count from 1, so 3 and 7 are "Group 4" and "Group 8".
    EXPECT_EQ(record.hasSuperSoldier, i == 3 || i == 7);
    EXPECT_EQ(boss != nullptr, record.hasSuperSoldier);
    int scoreBeforeBoss = 0, bosses = 0;
    for (SceneObject* m : group.children()) {
      auto* health = m->getComponent<game::CharHealth>();
      ASSERT_NE(health, nullptr) << m->name();
      auto* ai = m->getComponent<game::enemyAI>();
      // The boss is recognised by its enemyType, independently of the record, so the two can be
      // checked against each other: a boss in a group whose record names none, or names another,
      // fails.
      const bool isBoss = ai && ai->enemyType == game::enemyAI::enemyTypes::superSoldier;
      bosses += isBoss;
      if (isBoss) {
        EXPECT_EQ(m, boss) << "the record brings in its own group's super soldier";
        EXPECT_FALSE(m->activeSelf()) << "held back until the threshold";
      } else {
        // The boss's own score is left out because it only appears once the threshold is reached.
        // With a threshold of 100, ordinary members worth 90 and a boss worth 50 would leave the
        // level stuck at 90.
        scoreBeforeBoss += health->score;
      }
    }
    EXPECT_EQ(bosses, record.hasSuperSoldier ? 1 : 0);
    EXPECT_GE(scoreBeforeBoss, record.maxScores) << "the level could not be won";
  }
}

TEST(ShippedLevel, FightersStandApartOnTheRoadsFarFromTheStartAndCiviliansOnThePavements) {
  ShippedLevel t;
  ASSERT_TRUE(t.loaded);
  // The ground rays below need this frame; before it they would have no live city colliders to
  // hit.
  t.rt->frame(1.0 / 60.0);  // the city's colliders go live
  SceneObject* container = t.find("enemyContainer");
  for (std::size_t i = 0; i < container->children().size(); ++i) {
    SceneObject& group = *container->children()[i];
    SceneObject* start = t.find("Start Point " + std::to_string(i + 1));
    ASSERT_NE(start, nullptr);
    const auto& members = group.children();
    for (std::size_t a = 0; a < members.size(); ++a) {
      const SceneObject& m = *members[a];
      SCOPED_TRACE(m.name());
      EXPECT_GE(flatDistance(m, *start), 25.0f) << "out of reach of the hero where he appears";
      const SceneObject* under = ground(*t.rt, m);
      ASSERT_NE(under, nullptr);
      EXPECT_EQ(under->tag(), "road") << "stands on " << under->name();
      const bool robot = m.getComponent<game::robotAI>() != nullptr;
      // Starting at a + 1 checks each pair once and never a member against itself. Two robots need
      // 6 units between them; a robot beside any other fighter needs 3.
      for (std::size_t b = a + 1; b < members.size(); ++b) {
        const bool otherRobot = members[b]->getComponent<game::robotAI>() != nullptr;
        EXPECT_GE(flatDistance(m, *members[b]), robot && otherRobot ? 6.0f : 3.0f) << members[b]->name();
      }
    }
  }
  // Fighters are measured against the start point of their own group only. The civilians belong to
  // no group, so each is measured against all eight starts.
  std::vector<SceneObject*> starts;
  for (int i = 1; i <= 8; ++i) starts.push_back(t.find("Start Point " + std::to_string(i)));
  SceneObject* civilians = t.find("Civilians");
  ASSERT_FALSE(civilians->children().empty());
  for (SceneObject* c : civilians->children()) {
    SCOPED_TRACE(c->name());
    for (SceneObject* s : starts) EXPECT_GE(flatDistance(*c, *s), 8.0f) << s->name();
    const SceneObject* under = ground(*t.rt, *c);
    ASSERT_NE(under, nullptr);
    // rfind with position 0 can only match at the very beginning, so this asks whether the name
    // starts with "Block ".
    EXPECT_EQ(under->name().rfind("Block ", 0), 0u) << "stands on " << under->name();
  }
  SceneObject* props = t.find("Props");
  // An empty container would let the loop below pass without checking a single car.
  ASSERT_FALSE(props->children().empty());
  for (SceneObject* car : props->children()) {
    const SceneObject* under = ground(*t.rt, *car);
    ASSERT_NE(under, nullptr) << car->name();
    EXPECT_EQ(under->tag(), "road") << car->name() << " stands on " << under->name();
  }
}

}  // namespace
