// Our house ads over a scripted level: full-screen ads are paced, hold the game while
// they show, and nothing secret reaches the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

using nlohmann::json;

namespace {

TEST(HouseAdsPlay, FullScreenAdsArePacedOverALevelAndTheKeyStaysSecret) {
  testing_support::TempDir dir;
  json steps = json::array({json{{"load", "env"}}, json{{"frames", 2}},
                            json{{"click", "showObjectiveDialogue"}}, json{{"frames", 2}}});
  // 85 s of play (inside level 1's countdown), the pause opened and closed every five
  // seconds: each opening asks for an interstitial, 17 asks in all.
  for (int i = 0; i < 17; ++i) {
    steps.push_back({{"click", "showPauseMenu"}});
    steps.push_back({{"frames", 1}});
    steps.push_back({{"click", "showPauseMenu"}});
    steps.push_back({{"wait", 5}});
  }
  steps.push_back({{"dump", {{"log", true}, {"time", true}}}});
  std::ofstream(dir.path() / "steps.json") << json{{"steps", steps}}.dump();
  const auto p = dir.path();
  // At most one full-screen ad every 30 s.
  ASSERT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, p, "ROARSTRIKE_ADS_MINSECONDSBETWEENFULLSCREEN=30"), 0);
  const json out = json::parse(std::ifstream(p / "out.json"));
  const auto& lines = out["dumps"][0]["log"];
  int shown = 0;
  for (const auto& l : lines) {
    const std::string s = l.get<std::string>();
    shown += s == "Interstitial dismissed" || s == "Rewarded ad dismissed" || s == "Rewarded interstitial ad dismissed";
    EXPECT_EQ(s.find("test-app-key"), std::string::npos) << "the SDK key is a secret: " << s;
  }
  // The first once an ad has loaded, then one per 30 s: three, not seventeen.
  EXPECT_GE(shown, 2);
  EXPECT_LE(shown, 3);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "house ads: ready (non-personalised ads)"), lines.end())
      << "no consent was given in this run";
}

}  // namespace
