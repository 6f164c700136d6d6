// The shipped level scene, loaded as the game loads it: every level can be won with the
// group it puts out, and the people in it stand where the city leaves them room.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/input/input.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/runtime.h"
#include "game/enemies/char_health.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/robot_ai.h"
#include "game/flow/enemy_groups.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"
#include "game/hero/char_combat.h"
#include "game/menus/hero_manager.h"
#include "game/records/game_records.h"
#include "kits/effects/hit_tint.h"
#include "tests/game/flow/shipped_game.h"

namespace {

using engine::SceneObject;

// Loads the shipped level scene through the real runtime and checks it against the game's records
// and rules. Two tests read the scene as placed: scores against thresholds, then distances and the
// surface under each figure, found by a ray from above. One compares each hero's parts with its
// menu preview as text. The last two play: they choose hero and level in the prefs before loading,
// close the objective dialogue, press an attack key and count frames until its effect.
struct ShippedLevel {
  ShippedLevel() : rt(game.start()) { loaded = rt->scenes().loadNow("env"); }
  SceneObject* find(const std::string& name) const { return rt->world().find(name, true); }

  game_test::ShippedGame game;
  std::unique_ptr<engine::Runtime> rt;
  bool loaded = false;
};

// Height is left out: points 3 apart in x, 4 in z and 5 in y are 5 apart here, so a kerb or a
// slope does not add to the distance.
float flatDistance(const SceneObject& a, const SceneObject& b) {
  const engine::Vec3 d = a.transform().position() - b.transform().position();
  return std::hypot(d.x, d.z);
}

// What stands under a point: the first static surface a ray from high above meets.
const SceneObject* ground(engine::Runtime& rt, const SceneObject& o) {
  // The ray starts at a height of 60 and runs 80 down, so it finds surfaces between 60 and -20.
  // Only the Default and Ground layers count and triggers are ignored; with nothing hit the result
  // is null, which callers must test.
  const engine::Vec3 p = o.transform().position();
  engine::RaycastHit hit;
  const auto mask = rt.content().project().layerMask({"Default", "Ground"});
  if (!rt.service<engine::Physics>()->raycast({p.x, 60, p.z}, {0, -1, 0}, 80, mask.bits, hit,
                                              engine::QueryTriggers::Ignore))
    return nullptr;
  return &hit.collider->object();
}

// Compares three sources by index: the level records of the game, the objective's own records and
// the enemy groups in the scene. A group without its super soldier must be worth at least
// maxScores.
TEST(ShippedLevel, EveryLevelsGroupCoversItsThresholdAndOnlyTheBossLevelsHaveTheirSuperSoldier) {
  ShippedLevel t;
  ASSERT_TRUE(t.loaded);
  auto* objective = t.find("objectiveController")->getComponent<game::objectiveController>();
  SceneObject* container = t.find("enemyContainer");
  const auto& levels = game::gameRecords(*t.rt)->levels();
  ASSERT_FALSE(levels.empty());
  // The loop below uses one index for all three lists, so unequal lengths have to stop the test
  // here.
  ASSERT_EQ(objective->objClass.size(), levels.size());
  ASSERT_EQ(container->children().size(), levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const auto& record = objective->objClass[i];
    SceneObject& group = *container->children()[i];
    SCOPED_TRACE(group.name());
    EXPECT_EQ(group.name(), "Group " + std::to_string(i + 1));
    SceneObject* boss = record.superSoldier.get();
    // Whether a level has a boss is written twice, in the game's level records and in the scene,
    // and the two must agree.
    EXPECT_EQ(record.hasSuperSoldier, !levels[i].boss.empty());
    EXPECT_EQ(boss != nullptr, record.hasSuperSoldier);
    int scoreBeforeBoss = 0, bosses = 0;
    for (SceneObject* m : group.children()) {
      auto* health = m->getComponent<game::CharHealth>();
      ASSERT_NE(health, nullptr) << m->name();
      auto* ai = m->getComponent<game::enemyAI>();
      // A member without enemyAI has a null ai and counts as an ordinary enemy.
      const bool isBoss = ai && ai->enemyType == game::enemyAI::enemyTypes::superSoldier;
      bosses += isBoss;
      if (isBoss) {
        EXPECT_EQ(m, boss) << "the record brings in its own group's super soldier";
        EXPECT_FALSE(m->activeSelf()) << "held back until the threshold";
      } else {
        // The boss is left out of the sum because it stays inactive until the threshold is
        // reached. With members worth 300, a boss worth 500 and a threshold of 400, the sum is 300
        // and the check fails, since the boss would never come.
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
      // Starting at a + 1 looks at each pair once and never compares a member with itself.
      for (std::size_t b = a + 1; b < members.size(); ++b) {
        const bool otherRobot = members[b]->getComponent<game::robotAI>() != nullptr;
        // Two robots need 6 between them; a robot and a soldier, or two soldiers, need 3.
        EXPECT_GE(flatDistance(m, *members[b]), robot && otherRobot ? 6.0f : 3.0f) << members[b]->name();
      }
    }
  }
  // Civilians belong to no single group, so they are checked against the start points of all
  // levels.
  std::vector<SceneObject*> starts;
  for (std::size_t i = 1; i <= game::gameRecords(*t.rt)->levels().size(); ++i)
    starts.push_back(t.find("Start Point " + std::to_string(i)));
  SceneObject* civilians = t.find("Civilians");
  ASSERT_FALSE(civilians->children().empty());
  for (SceneObject* c : civilians->children()) {
    SCOPED_TRACE(c->name());
    for (SceneObject* s : starts) EXPECT_GE(flatDistance(*c, *s), 8.0f) << s->name();
    const SceneObject* under = ground(*t.rt, *c);
    ASSERT_NE(under, nullptr);
    // rfind with position 0 can match only at the very start, so this asks whether the name begins
    // with "Block ".
    EXPECT_EQ(under->name().rfind("Block ", 0), 0u) << "stands on " << under->name();
  }
  SceneObject* props = t.find("Props");
  ASSERT_FALSE(props->children().empty());
  for (SceneObject* car : props->children()) {
    const SceneObject* under = ground(*t.rt, *car);
    ASSERT_NE(under, nullptr) << car->name();
    EXPECT_EQ(under->tag(), "road") << car->name() << " stands on " << under->name();
  }
}

// The hero on the menu's plinth is the same figure as in the level: the same rig, parts,
// colours and size.
TEST(ShippedLevel, EachHeroLooksAsOnTheMenusPlinth) {
  ShippedLevel t;
  ASSERT_TRUE(t.loaded);
  // Every part of a figure in order: shape, model, size, colours, and the figure's scale.
  auto look = [](const SceneObject& figure, engine::Vec3 scale) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "scale %.3f %.3f %.3f", scale.x, scale.y, scale.z);
    // The scale takes the first entry, so a figure with no mesh at all still gives a list of one.
    std::vector<std::string> parts{buf};
    for (const auto* m : figure.getComponentsInChildren<engine::MeshRenderer>(true)) {
      const auto& c = m->material.baseColour;
      // Rounding to three decimals lets the lists be compared as text: 1.00004 and 1.0 both become
      // 1.000, while a difference of 0.01 shows.
      std::snprintf(buf, sizeof buf, "%d %s %.3f %.3f %.3f | %.3f %.3f %.3f %.3f | hue %.1f", static_cast<int>(m->shape),
                    m->model.path.c_str(), m->size.x, m->size.y, m->size.z, c.r, c.g, c.b, c.a, m->material.hueShift);
      parts.emplace_back(buf);
    }
    return parts;
  };
  const char* names[] = {"Grimhold", "Tessa Vale", "Skyforge", "Nightreed"};
  std::vector<std::vector<std::string>> inLevel;
  for (const char* name : names) {
    SceneObject* hero = t.find(name);
    ASSERT_TRUE(hero) << name;
    SceneObject* rig = nullptr;
    for (SceneObject* c : hero->children())
      if (c->name() == "Rig") rig = c;
    ASSERT_TRUE(rig) << name;
    // In the level the figure is a rig below the hero, so both scales apply: a hero at 1.2 with a
    // rig at 0.5 appears at 0.6. The menu's preview has to carry that product as its own scale.
    inLevel.push_back(look(*rig, hero->transform().localScale() * rig->transform().localScale()));
    // More than one entry means at least one mesh was found; without this, two empty figures would
    // count as alike.
    EXPECT_GT(inLevel.back().size(), 1u) << name;
  }
  // What is kept from the level is text only, so nothing below points into the scene being left.
  ASSERT_TRUE(t.rt->scenes().loadNow("mainMenu"));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    SceneObject* preview = t.find(std::string(names[i]) + " Preview");
    ASSERT_TRUE(preview) << names[i];
    EXPECT_EQ(look(*preview, preview->transform().localScale()), inLevel[i]) << names[i];
  }
}

// The roar's fire answers a press at once, on every hero's own animation: a player who
// taps R sees fire, not only one who holds it.
TEST(ShippedLevel, ThePressOfTheRoarKeyShowsFireWithinAFifthOfASecond) {
  for (const char* name : {"Grimhold", "Tessa Vale", "Skyforge", "Nightreed"}) {
    SCOPED_TRACE(name);
    game_test::ShippedGame game;
    auto rt = game.start();
    // The index must follow the order of the roster; the name check after loading catches a
    // mismatch.
    const int index = std::string(name) == "Grimhold" ? 0 : std::string(name) == "Tessa Vale" ? 1
                      : std::string(name) == "Skyforge"  ? 2 : 3;
    rt->prefs().setString(name, "purchased");
    rt->prefs().setInt("selectedHero", index);
    ASSERT_TRUE(rt->scenes().loadNow("env"));
    for (int f = 0; f < 3; ++f) rt->frame(1.0 / 60);
    rt->world().findFirst<game::uiController>()->showObjectiveDialogue();  // Start
    for (int f = 0; f < 30; ++f) rt->frame(1.0 / 60);
    SceneObject* hero = rt->world().findFirst<game::heroManager>()->selectedCharacter.get();
    ASSERT_TRUE(hero);
    ASSERT_EQ(hero->name(), name);
    auto* combat = hero->getComponent<game::charCombat>();
    engine::ParticleSystem* fire = combat->fireBreathing.get();
    ASSERT_TRUE(fire);
    rt->input().setKey(combat->roarAttackKey, true);
    int frames = 0;
    // Stops at the first frame with fire, or after 60. At 60 frames a second, 12 frames make 0.2 s
    // and pass the upper bound while 13 fail; 3 frames make 0.05 s and pass the lower one while 2
    // fail.
    for (; frames < 60 && !fire->isPlaying(); ++frames) rt->frame(1.0 / 60);
    EXPECT_LE(frames / 60.0, 0.2) << "frames from the press to the fire: " << frames;
    EXPECT_GE(frames / 60.0, 0.05) << "the roar's opening still comes first";
  }
}

// Level 4's slam: the soldiers 2.5 m around the hero fall, while its robot (250 health)
// and its super soldier (600, and invincible while it charges) stand. They glow where
// the blow landed, so the player sees it did reach them.
TEST(ShippedLevel, InLevelFourTheSlamKillsTheSoldiersAroundAndShowsItReachedTheTougherOnes) {
  game_test::ShippedGame game;
  auto rt = game.start();
  // The pref counts from zero, so 3 selects the level whose group is named "Group 4".
  rt->prefs().setInt("level", 3);
  rt->prefs().setInt("totallevel", 3);
  rt->prefs().setString("Grimhold", "purchased");
  rt->prefs().setInt("selectedHero", 0);
  ASSERT_TRUE(rt->scenes().loadNow("env"));
  for (int f = 0; f < 3; ++f) rt->frame(1.0 / 60);
  rt->world().findFirst<game::uiController>()->showObjectiveDialogue();  // Start
  for (int f = 0; f < 60; ++f) rt->frame(1.0 / 60);
  SceneObject* hero = rt->world().findFirst<game::heroManager>()->selectedCharacter.get();
  ASSERT_TRUE(hero);
  const engine::Vec3 at = hero->transform().position();
  SceneObject* group = rt->world().find("Group 4", true);
  ASSERT_TRUE(group);
  std::vector<SceneObject*> ring;
  for (SceneObject* m : group->children()) {
    m->setActive(true);  // the super soldier too, as at the threshold
    // The size of the ring is the index of the next member. Six members stand at 0, 1.1 and so on
    // to 5.5 radians, short of a full turn of about 6.28, so none lands on another.
    const float a = static_cast<float>(ring.size()) * 1.1f;
    const engine::Vec3 p = at + engine::Vec3(2.5f * std::cos(a), 0, 2.5f * std::sin(a));
    m->transform().setPosition(p);
    // Agent and transform are put on the same point, so the two agree on where the member stands.
    if (auto* agent = m->getComponent<engine::NavAgent>()) agent->warp(p);
    ring.push_back(m);
  }
  ASSERT_EQ(ring.size(), 6u);
  for (int f = 0; f < 2; ++f) rt->frame(1.0 / 60);
  auto* combat = hero->getComponent<game::charCombat>();
  // Held for a single frame and then released: the slam must run to its impact from a tap.
  rt->input().setKey(combat->jumpAttackKey, true);
  rt->frame(1.0 / 60);
  rt->input().setKey(combat->jumpAttackKey, false);
  for (int f = 0; f < 50; ++f) rt->frame(1.0 / 60);  // the impact, with the glow still on
  for (SceneObject* m : ring) {
    SCOPED_TRACE(m->name());
    auto* health = m->getComponent<game::CharHealth>();
    // Health above 100 marks those who must survive the slam; the others must be dead, and the
    // glow is not checked on them.
    const bool tough = health->maxHealth > 100;
    EXPECT_EQ(health->dead, !tough);
    if (!tough) continue;
    // An invincible member keeps full health, while any other survivor must have lost at least
    // 100: the robot with 250 may have 150 left at most.
    if (health->invincible) EXPECT_FLOAT_EQ(health->currentHealth, health->maxHealth) << "charging: it took nothing";
    else EXPECT_LE(health->currentHealth, health->maxHealth - 100) << "it took the blow";
    auto* tint = m->getComponent<kits::HitTint>();
    ASSERT_TRUE(tint) << "the blow shows on it";
    // The colour tells the two outcomes apart, a blow that was blocked from one that wounded.
    EXPECT_EQ(tint->glow(), health->invincible ? game::CharHealth::kBlockedGlow : game::CharHealth::kWoundedGlow);
  }
}

}  // namespace
