// The arena played headless through the scripted door: the hero walks up to a soldier and
// punches it; the first blow hurts, the second kills, a third lands by the corpse; the score follows once and the
// soldier's minimap marker goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/run_binary.h"
#include "tests/support/temp_runtime.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

// Writes a script of key presses, waits and dumps, runs the game binary on it, and reads the six
// dumps back from out.json. The soldier's health should go from 200 to 100 on the first press,
// stay there on a second press that comes too early, and end in death on the third. The checks
// address dumps and fields by position, so a change to the script's order must be carried into the
// indexes below.
TEST(ArenaFight, PunchesKillASoldierAndTheScoreAndMarkerFollow) {
  TempDir dir;
  // Deliberately unfinished JSON: each use appends a field name and the closing brace.
  const std::string soldier = R"({"object": "Soldier", "component": "CharHealth", "field": )";
  // The order sets the second argument of value(): 0 is health, 1 dead, 2 the score, 3 the
  // marker's kind.
  const std::string fields = R"([)" + soldier + R"("currentHealth"}, )" + soldier + R"("dead"},
      {"object": "objectiveController", "component": "objectiveController", "field": "scores"},
      {"object": "Soldier", "component": "MinimapMarker", "field": "kind"}])";
  // The second press comes about 1 s after the first, inside the punch's recharge; the waits of 9
  // and 9.5 s let it finish before the later ones.
  dir.write("steps.json", R"({"steps": [
    {"load": "arena"},
    {"wait": 1.0},
    {"dump": {"positions": ["Grimhold", "Soldier"], "fields": )" + fields + R"(}},
    {"axis": "Vertical", "value": 1, "for": 1.3},
    {"wait": 0.5},
    {"dump": {"positions": ["Grimhold", "Soldier"]}},
    {"press": "x"},
    {"wait": 1.0},
    {"dump": {"fields": )" + fields + R"(}},
    {"press": "x"},
    {"wait": 1.0},
    {"dump": {"fields": )" + fields + R"(}},
    {"wait": 9.0},
    {"press": "x"},
    {"wait": 1.0},
    {"dump": {"fields": )" + fields + R"(, "positions": ["Rifle"]}},
    {"wait": 9.5},
    {"press": "x"},
    {"wait": 1.0},
    {"dump": {"fields": [{"object": "objectiveController", "component": "objectiveController", "field": "scores"}]}}
  ]})");
  ASSERT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, dir.path()), 0);
  json out = json::parse(std::ifstream(dir.path() / "out.json"));
  const json& d = out["dumps"];
  ASSERT_EQ(d.size(), 6u) << out.dump(2);
  auto value = [&](int dump, int field) { return d[dump]["fields"][field]["value"]; };

  EXPECT_EQ(value(0, 0), 200.0);
  EXPECT_EQ(value(0, 3), "enemy") << "the soldier is on the minimap";
  // Index 2 is z, the axis the hero walks along.
  const double gap = d[1]["positions"]["Soldier"][2].get<double>() - d[1]["positions"]["Grimhold"][2].get<double>();
  EXPECT_LT(gap, 2.5) << "the hero walked into reach";

  EXPECT_EQ(value(2, 0), 100.0) << "the first punch hurts";
  EXPECT_EQ(value(2, 2), 0);
  EXPECT_EQ(value(3, 0), 100.0) << "a press while the punch recharges is lost";
  EXPECT_EQ(value(4, 1), true) << "the second punch kills";
  EXPECT_EQ(value(4, 2), 20) << "and the score follows";
  EXPECT_TRUE(value(4, 3).is_null()) << "the marker is gone";
  EXPECT_LT(d[4]["positions"]["Rifle"][1].get<double>(), 0.3) << "the rifle dropped";
  // The last dump asks for the score alone, so here it is field 0 rather than 2.
  EXPECT_EQ(value(5, 0), 20) << "a punch at the corpse adds nothing";

  // Only the removed marker fails to resolve.
  ASSERT_EQ(out["errors"].size(), 1u) << out["errors"].dump(2);
  EXPECT_NE(out["errors"][0]["message"].get<std::string>().find("MinimapMarker"), std::string::npos);
}

}  // namespace
