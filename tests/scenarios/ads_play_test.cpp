// Our house ads over scripted play: full-screen ads are paced across scenes and formats,
// hold the game while they show, pay no reward nobody asked for, and nothing secret
// reaches the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>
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
  ASSERT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, p,
                                       "ROARSTRIKE_ADS_MINSECONDSBETWEENFULLSCREEN=30 ROARSTRIKE_ADS_FULLSCREENGRACESECONDS=0"),
            0);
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

json set(const std::string& object, const std::string& component, const std::string& field, const json& value) {
  return {{"set", {{"object", object}, {"component", component}, {"field", field}, {"value", value}}}};
}

// Ten minutes of a player who wins, loses, pauses and presses Escape again and again, every
// one of them a placement that asks for a full-screen ad, with the shipped pacing (none in
// the first 120 s, then at least 90 s between them).
TEST(HouseAdsPlay, TenMinutesOfWinsLossesAndPausesShowFewAdsAndNoneEarly) {
  testing_support::TempDir dir;
  json steps = json::array({json{{"load", "env"}}, json{{"frames", 2}}});
  auto everyObjective = [&](const std::string& field, const json& value) {
    for (int level = 0; level < 8; ++level)
      steps.push_back(set("objectiveController", "objectiveController",
                          "objClass/" + std::to_string(level) + "/" + field, value));
  };
  // Each wait outlasts an ad that may come up (6 s): an ad takes the input, so a press
  // during it would not reach the game.
  for (int round = 0; round < 12; ++round) {
    steps.push_back({{"click", "showObjectiveDialogue"}});
    // The hero stands still: only the clock or the score ends a level here.
    steps.push_back(set("Grimhold", "playerHealth", "invincible", true));
    everyObjective("timeRemaining", 600);  // some countdowns are shorter than a round
    steps.push_back({{"wait", 25}});
    // The pause button twice, then escape twice (it pauses and resumes too): the clock
    // stands still under both, so the rounds' play makes up the ten minutes.
    for (json step : {json{{"click", "showPauseMenu"}}, json{{"click", "showPauseMenu"}}, json{{"press", "escape"}},
                      json{{"press", "escape"}}}) {
      steps.push_back(step);
      steps.push_back({{"wait", 7}});
    }
    if (round % 2 == 0) {  // a win (the score alone, no boss), then the next level
      everyObjective("hasSuperSoldier", false);
      steps.push_back(set("objectiveController", "objectiveController", "scores", 100000));
      steps.push_back({{"wait", 14}});
      steps.push_back({{"click", "nextButton"}});
    } else {  // the clock runs out, then "Try again"
      everyObjective("timeRemaining", 1);
      steps.push_back({{"wait", 10}});
      steps.push_back({{"click", "restartNormal"}});
    }
    steps.push_back({{"wait", 3}});
    steps.push_back({{"dump", {{"active", {"winMenu", "loseMenu"}}}}});
  }
  steps.push_back({{"dump", {{"log", true}, {"time", true}}}});
  std::ofstream(dir.path() / "steps.json") << json{{"steps", steps}}.dump();
  const auto p = dir.path();
  ASSERT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, p, "", "--dt 0.1"), 0);
  const json out = json::parse(std::ifstream(p / "out.json"));
  EXPECT_EQ(out["errors"], json::array()) << "every click found its button";
  const json& dumps = out["dumps"];
  ASSERT_EQ(dumps.size(), 13u);
  const json& last = dumps.back();
  ASSERT_GE(last["time"].get<double>(), 600) << "ten minutes of play";
  for (std::size_t i = 0; i + 1 < dumps.size(); ++i)
    EXPECT_EQ(dumps[i]["active"], (json{{"winMenu", false}, {"loseMenu", false}})) << "round " << i << " went on";

  const std::regex shownAt(R"(house ads: full-screen (.+) shown at ([0-9.]+) s(.*))");
  std::vector<double> at;
  int wins = 0;
  for (const auto& l : last["log"]) {
    const std::string s = l.get<std::string>();
    std::smatch m;
    if (std::regex_match(s, m, shownAt)) {
      at.push_back(std::stod(m[2]));
      EXPECT_EQ(m[3], "") << "no placement here pays a reward: " << s;
    }
    EXPECT_EQ(s.find("received reward"), std::string::npos) << s;
    wins += s == "Level incremented.";
  }
  EXPECT_EQ(wins, 6);
  // Six wins, six losses, twelve pauses and 24 Escapes asked for ads; a handful showed,
  // the first after the grace period, then at least 90 s apart.
  ASSERT_GE(at.size(), 4u);
  EXPECT_GE(at.front(), 120);
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 90) << "ad " << i;
  std::string when;
  for (double t : at) when += std::to_string(static_cast<int>(t)) + " ";
  std::cout << "full-screen ads shown at (s): " << when << "in " << last["time"] << " s of play\n";
}

}  // namespace
