// The sandbox played headless through the scripted door, as a player would: walk the
// first hero, switch with Tab, walk the second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/run_binary.h"
#include "tests/support/temp_runtime.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

// Reads elements 0 and 2, x and z, so settling or bobbing in height never counts as walking.
// Moving from (0, 5, 0) to (3, 1, 4) gives 5.
double planarDistance(const json& a, const json& b) {
  return std::hypot(a[0].get<double>() - b[0].get<double>(), a[2].get<double>() - b[2].get<double>());
}

// The three dumps bracket two equal holds of the same axis, with Tab between them. Both characters
// are measured across both holds, so the case fails if the axis moves the two together as well as
// if Tab changes nothing.
TEST(SandboxPlay, WalkSwitchHeroesAndWalkAgain) {
  TempDir dir;
  dir.write("steps.json", R"({"steps": [
    {"load": "sandbox"},
    {"wait": 1.0},
    {"dump": {"positions": ["Hero", "Soldier"]}},
    {"axis": "Vertical", "value": 1, "for": 2.0},
    {"dump": {"positions": ["Hero", "Soldier"]}},
    {"press": "tab"},
    {"frames": 2},
    {"axis": "Vertical", "value": 1, "for": 2.0},
    {"dump": {"positions": ["Hero", "Soldier"]}}
  ]})");
  ASSERT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, dir.path()), 0);
  json out = json::parse(std::ifstream(dir.path() / "out.json"));
  ASSERT_TRUE(out["errors"].empty()) << out["errors"].dump(2);
  const json& d = out["dumps"];
  // Has to stop the test here: d is const, and indexing a const json array past its end is
  // undefined.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_GT(planarDistance(d[0]["positions"]["Hero"], d[1]["positions"]["Hero"]), 3.0) << "the first hero walks";
  EXPECT_LT(planarDistance(d[0]["positions"]["Soldier"], d[1]["positions"]["Soldier"]), 0.5) << "the other stands";
  EXPECT_LT(planarDistance(d[1]["positions"]["Hero"], d[2]["positions"]["Hero"]), 0.5) << "after Tab the first stands";
  EXPECT_GT(planarDistance(d[1]["positions"]["Soldier"], d[2]["positions"]["Soldier"]), 3.0) << "and the second walks";
}

}  // namespace
