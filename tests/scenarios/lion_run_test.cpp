// The lion run played headless: launched from the hero, it charges at the same speed at
// 30 and 60 frames per second, strikes the first soldier it meets (the direct hit and the
// blast, which also reaches the soldier beside it), ends once and hands the camera back.
// Then the hero aims and swaps the shoulder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/run_binary.h"
#include "tests/support/temp_runtime.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

json play(const TempDir& dir, const char* dt) {
  const std::string health = R"("component": "CharHealth", "field": "currentHealth"})";
  const std::string aim = R"({"object": "Skyforge", "component": "AimBehaviourBasic", "field": "aimPivotOffset"})";
  dir.write("steps.json", R"({"steps": [
    {"load": "lionrun"},
    {"wait": 5.3},
    {"press": "l"},
    {"wait": 0.9},
    {"dump": {"positions": ["Lion"], "time": true}},
    {"wait": 0.3},
    {"dump": {"positions": ["Lion"], "time": true}},
    {"wait": 3.0},
    {"dump": {"log": true, "active": ["Lion"], "positions": ["Skyforge", "Lion"],
              "fields": [{"object": "Soldier", )" + health + R"(, {"object": "Soldier 2", )" + health + R"(]}},
    {"axis": "Aim", "value": 1, "for": 0.5},
    {"button": "Aim Shoulder"},
    {"axis": "Aim", "value": 1, "for": 0.2},
    {"dump": {"fields": [)" + aim + R"(]}},
    {"wait": 1.0},
    {"axis": "Aim", "value": 1, "for": 0.5},
    {"dump": {"fields": [)" + aim + R"(]}}
  ]})");
  EXPECT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, dir.path(), "", std::string("--dt ") + dt), 0);
  return json::parse(std::ifstream(dir.path() / "out.json"));
}

TEST(LionRun, ChargesAtOneSpeedAtAnyFrameRateStrikesOnceAndTheHeroAims) {
  for (const char* dt : {"0.0333333", "0.0166667"}) {
    SCOPED_TRACE(dt);
    TempDir dir;
    const json out = play(dir, dt);
    const json& d = out["dumps"];
    ASSERT_EQ(d.size(), 5u) << out.dump(2);
    EXPECT_TRUE(out["errors"].empty()) << out["errors"].dump(2);

    // vel (0, 0, 0.03) on the template: 0.3 units per 1/60 s, 18 per second.
    const double dz = d[1]["positions"]["Lion"][2].get<double>() - d[0]["positions"]["Lion"][2].get<double>();
    const double dtime = d[1]["time"].get<double>() - d[0]["time"].get<double>();
    EXPECT_NEAR(dz / dtime, 18, 0.2);

    const json& log = d[2]["log"];
    EXPECT_EQ(std::count(log.begin(), log.end(), "Exploding."), 1);
    EXPECT_FALSE(d[2]["active"]["Lion"].get<bool>());
    EXPECT_EQ(d[2]["fields"][0]["value"], 100.0) << "300 less the direct hit and the blast";
    EXPECT_EQ(d[2]["fields"][1]["value"], 200.0) << "the soldier beside it: the blast only";
    EXPECT_NEAR(d[2]["positions"]["Skyforge"][2].get<double>(), d[2]["positions"]["Lion"][2].get<double>(), 1e-3)
        << "the hero comes back where the lion stopped";

    EXPECT_LT(d[3]["fields"][0]["value"][0].get<double>(), 0) << "the shoulder swapped";
    EXPECT_GT(d[4]["fields"][0]["value"][0].get<double>(), 0) << "a new aim starts on the right";
  }
}

}  // namespace
