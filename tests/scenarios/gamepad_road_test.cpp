// A player with only a gamepad: SDL's own virtual joystick (--pad) drives a headless
// session from the consent screen through the hero shop and a level, won with the bot's
// moves played on the pad, and back to the main menu. The script holds no key, click,
// axis or named-button step: everything reaches the game as SDL controller events.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

using nlohmann::json;

namespace {

// The button with the focus in a controls dump.
std::string focused(const json& dump) {
  for (const auto& c : dump["controls"])
    if (c.value("focused", false)) return c["name"];
  return "(none)";
}

struct Road {
  json steps = json::array();
  std::vector<std::string> expected;  // the focus at each look, in order

  void pad(const std::string& control) {
    steps.push_back({{"pad", control}});
    steps.push_back({{"frames", 3}});
  }
  // The focus is on `name` now.
  void look(const std::string& name) {
    steps.push_back({{"dump", {{"controls", true}, {"scene", true}}}});
    expected.push_back(name);
  }
};

TEST(GamepadRoad, FromTheConsentThroughTheShopToAWonLevelAndBack) {
  testing_support::TempDir dir;
  dir.write("data/prefs.json", json{{"format", 1}, {"values", {{"coins", 1800}}}}.dump());
  Road r;
  r.steps.push_back({{"frames", 10}});
  r.look("ConsentAccept");  // a screen's first button has the focus when it opens
  r.pad("a");
  r.steps.push_back({{"until", {{"scene", "mainMenu"}}}, {"max", 20}});
  r.steps.push_back({{"frames", 5}});
  r.look("showLevelSelection");
  r.pad("dpdown");
  r.look("showCharSelection");
  r.pad("a");
  r.look("showCharSelection Back");  // the shop's first button that can be pressed: Buy and Select are off
  r.pad("dpright");
  r.look("prev");
  r.pad("dpright");
  r.look("next");
  r.pad("a");  // Tessa Vale, 500 coins
  r.pad("dpleft");
  r.pad("dpleft");
  r.pad("dpup");
  r.look("purchase");
  r.pad("a");  // bought and selected: Buy and Select go off, the focus to the nearest
  r.look("showCharSelection Back");
  r.pad("b");  // back, as escape: the shop closes and the button that opened it has the focus
  r.look("showCharSelection");
  r.pad("dpup");
  r.pad("a");
  r.look("Level 1");
  r.pad("a");
  r.look("(none)");  // the loading screen has no button until the city is loaded
  r.steps.push_back({{"wait", 3600}});  // game time runs fast headless; the load finishes meanwhile
  r.look("continueLoadingScreen");
  r.pad("a");
  r.steps.push_back({{"until", {{"scene", "env"}}}, {"max", 20}});
  r.steps.push_back({{"wait", 2}});
  r.look("showObjectiveDialogue");
  r.pad("a");
  r.look("(none)");  // in play the pad is the hero's: no button has the focus
  // The bot joins the level and plays it on the pad.
  r.steps.push_back({{"add", {{"object", "Bot"}, {"component", "AutoPlayer"}}}});
  r.steps.push_back({{"wait", 95}});  // longer than the level's clock: won or lost by now
  r.steps.push_back({{"dump", {{"active", {"winMenu", "loseMenu"}}, {"prefs", true}}}});
  r.look("nextButton");
  r.pad("dpdown");
  r.look("backToMainmenu");
  r.pad("a");
  r.steps.push_back({{"until", {{"scene", "mainMenu"}}}, {"max", 20}});
  r.steps.push_back({{"frames", 5}});
  r.look("showLevelSelection");
  r.steps.push_back({{"dump", {{"log", true}}}});

  for (const auto& s : r.steps)
    for (const char* device : {"press", "hold", "axis", "button", "click", "call", "set"})
      ASSERT_FALSE(s.contains(device)) << "a gamepad-only road: " << s.dump();
  dir.write("steps.json", json{{"steps", r.steps}}.dump());
  ASSERT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, dir.path(), "ROARSTRIKE_ADS_ENABLED=false", "--pad"), 0)
      << std::string(std::istreambuf_iterator<char>(std::ifstream(dir.path() / "log.txt").rdbuf()), {});
  const json out = json::parse(std::ifstream(dir.path() / "out.json"));
  EXPECT_EQ(out["errors"], json::array()) << out["errors"].dump(2);

  std::vector<std::string> seen;
  json outcome, log;
  for (const auto& d : out["dumps"]) {
    if (d.contains("controls")) seen.push_back(focused(d));
    if (d.contains("active")) outcome = d;
    if (d.contains("log")) log = d["log"];
  }
  EXPECT_EQ(seen, r.expected);
  EXPECT_EQ(outcome["active"]["winMenu"], true) << outcome.dump();
  EXPECT_EQ(outcome["prefs"]["selectedHero"], 1) << "Tessa Vale, bought on the pad";
  EXPECT_EQ(outcome["prefs"]["level"], 1) << "the next level is unlocked";
  const auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  EXPECT_TRUE(has("Tessa Vale has been purchased."));
  EXPECT_TRUE(has("autoplay: the level was started; playing on"));
  EXPECT_TRUE(has("autoplay: the level is won"));
  for (const auto& line : log)
    EXPECT_EQ(line.get<std::string>().rfind("pad: ", 0), std::string::npos) << "a move the pad could not play: " << line;
}

}  // namespace
