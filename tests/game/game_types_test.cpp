// The game's component types against the project's names: their defaults load back, and
// a file naming a tag the project does not list is refused where it says so.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/content.h"
#include "engine/scene/field_json.h"
#include "engine/scene/project.h"
#include "engine/scene/registry.h"
#include "engine/standard/engine_types.h"
#include "game/game_types.h"
#include "kits/kit_types.h"
#include "tests/support/declared_defaults.h"
#include "tests/support/temp_dir.h"

namespace {

// The same three sets in the same order as the shipped game's start, so a scene file in these
// tests can name the types of each layer.
void registerAll(engine::Registry& reg) {
  engine::registerEngineTypes(reg);
  kits::registerKitTypes(reg);
  game::registerGameTypes(reg);
}

// Puts each line on its own indented row for a failure message; an empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += "\n  " + l;
  return s;
}


// A default tag the project does not list would make a file that restates it fail.
TEST(GameTypes, DefaultsPassTheirDeclarationsInTheGamesProject) {
  engine::Registry reg;
  registerAll(reg);
  engine::Project project;
  std::vector<std::string> errors;
  // Stops the test on failure, since without the project's tag list there is nothing to check the
  // defaults against.
  ASSERT_TRUE(project.load(ROARSTRIKE_CONTENT_DIR "/project.json", "content/project.json", errors)) << joined(errors);
  errors = testing_support::defaultsFaults(reg, project);
  EXPECT_TRUE(errors.empty()) << joined(errors);
}

TEST(GameTypes, AnUnknownTagInAComponentIsRefusedWithFileAndPath) {
  // Each case becomes one object of a single scene, so its index here is also its index in the
  // error path. The wrong tags are near misses: "Pickable" against "pickable", "Player " with a
  // trailing space, "player" in lower case. Tags must therefore match exactly.
  struct Case {
    const char* type;
    const char* fields;
    const char* at;  // below the component's fields
  } cases[] = {
      {"applyForce", R"({"npcTags": ["Enemy", "enemy"]})", "npcTags/1"},
      {"applyForce", R"({"pickableTags": ["Pickable"]})", "pickableTags/0"},
      {"RaycastCollision", R"({"tags": ["Player", "Robots"]})", "tags/1"},
      {"lionController", R"({"tags": ["npc"]})", "tags/0"},
      {"charCombat", R"({"tags": ["Enemy", "Civilian", "Robot", "rigidbody"]})", "tags/3"},
      {"CharHealth", R"({"tags": ["Player "]})", "tags/0"},
      {"enemyAI", R"({"superSoldierParameters": {"tags": ["player"]}})", "superSoldierParameters/tags/0"},
  };
  // The component under test comes first, at index 0. CharHealth and NavAgent follow it so that
  // the missing-neighbour check stays quiet and the tag is the one fault of the object.
  std::string objects;
  for (const auto& c : cases)
    objects += std::string(objects.empty() ? "" : ", ") + R"({"components": [{"type": ")" + c.type +
               R"(", "fields": )" + c.fields + "}, " + R"({"type": "CharHealth"}, {"type": "NavAgent"}]})";  // what a soldier needs

  engine::Registry reg;
  registerAll(reg);
  testing_support::TempDir dir;
  dir.write("project.json", R"({"scenes": ["bad"], "tags": ["Player", "Enemy", "Robot", "Civilian", "pickable"]})");
  dir.write("scenes/bad.json", R"({"objects": [)" + objects + "]}");
  engine::Log log;
  log.setEcho(false);
  engine::Content content(log, reg);
  std::vector<std::string> errors;
  // Opening succeeds although the scene is bad: its faults are reported when the scene is
  // prepared.
  ASSERT_TRUE(content.open(dir.path(), errors)) << joined(errors);

  EXPECT_EQ(content.prepareScene("bad", errors), nullptr);
  // One error for each case, no more and no fewer. This shows that loading goes on past the first
  // fault and that the valid tags beside a wrong one raise nothing.
  EXPECT_EQ(errors.size(), std::size(cases)) << joined(errors);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // For the first case this ends in "/objects/0/components/0/fields/npcTags/1: unknown tag"; the
    // index 1 picks out "enemy", the second entry of its list.
    const std::string want = content.shown("scenes/bad.json") + ": /objects/" + std::to_string(i) +
                             "/components/0/fields/" + cases[i].at + ": unknown tag";
    bool found = false;
    for (auto& e : errors) found = found || e.find(want) != std::string::npos;
    EXPECT_TRUE(found) << cases[i].type << ": " << want << "\nin:" << joined(errors);
  }
}

// A wrong number in the game's content (health, damage, timers, distances, prices) and a
// component without what it needs beside it are faults of the file, named with the path
// and the unit, before anything runs.
TEST(GameTypes, OutOfRangeNumbersAndMissingNeedsAreRefusedWithPathAndUnit) {
  // Here a case gives its whole component list, because the order and the neighbours matter. With
  // NavAgent first, enemyAI is component 1 and its error starts with "1:". The enemyAI with the
  // negative damage has both neighbours, so the range is its only fault.
  struct Case {
    const char* components;
    const char* want;  // after "/objects/<i>/components/"
  } cases[] = {
      {R"({"type": "CharHealth", "fields": {"maxHealth": 0}})", "0/fields/maxHealth: 0 hp is out of range (0.001 hp to"},
      {R"({"type": "playerHealth", "fields": {"damageMultiplier": -5}})", "0/fields/damageMultiplier: -5 is out of range"},
      {R"({"type": "enemyAI", "fields": {"enemyParameter": {"damage": -10}}}, {"type": "CharHealth"}, {"type": "NavAgent"})",
       "0/fields/enemyParameter/damage: -10 hp is out of range"},
      {R"({"type": "robotWeapon", "fields": {"fireDelay": -1}})", "0/fields/fireDelay: -1 s is out of range (0 s to 3600 s)"},
      {R"({"type": "charCombat", "fields": {"maxTimerLionAttack": 1e9}})", "0/fields/maxTimerLionAttack: 1000000000 s is out of range"},
      {R"({"type": "cullChilds", "fields": {"cullDistance": -50}})", "0/fields/cullDistance: -50 m is out of range"},
      {R"({"type": "heroManager", "fields": {"characters": [{"charCost": -100}]}})",
       "0/fields/characters/0/charCost: -100 coins is out of range"},
      {R"({"type": "NavAgent"}, {"type": "enemyAI"})", "1: enemyAI needs a CharHealth on the same object"},
      {R"({"type": "WanderingAI"})", "0: WanderingAI needs a NavAgent on the same object"},
  };
  std::string objects;
  for (const auto& c : cases) objects += std::string(objects.empty() ? "" : ", ") + R"({"components": [)" + c.components + "]}";

  engine::Registry reg;
  registerAll(reg);
  testing_support::TempDir dir;
  dir.write("project.json", R"({"scenes": ["bad"], "tags": ["Player", "Enemy", "Robot", "Civilian"]})");
  dir.write("scenes/bad.json", R"({"objects": [)" + objects + "]}");
  engine::Log log;
  log.setEcho(false);
  engine::Content content(log, reg);
  std::vector<std::string> errors;
  ASSERT_TRUE(content.open(dir.path(), errors)) << joined(errors);

  EXPECT_EQ(content.prepareScene("bad", errors), nullptr);
  // Range faults and missing neighbours are collected in one pass, again one for each object.
  EXPECT_EQ(errors.size(), std::size(cases)) << joined(errors);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string want = content.shown("scenes/bad.json") + ": /objects/" + std::to_string(i) + "/components/" + cases[i].want;
    bool found = false;
    // Searched as a substring in all errors, so neither their order nor the text after `want`
    // matters; the first case, for instance, stops before the upper limit.
    for (auto& e : errors) found = found || e.find(want) != std::string::npos;
    EXPECT_TRUE(found) << want << "\nin:" << joined(errors);
  }
}

}  // namespace
