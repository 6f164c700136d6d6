// The level's controls where a player sees them: at each screen size, with the ad banner
// shown, no two visible controls overlap and each lies on the screen; the touch buttons
// and the hints offer the placed hero's own moves. Read through the "controls" dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

const std::string NB = "\u00a0";

struct Screen {
  int width, height;
};

// A level started straight away with this hero, played for a few seconds past its
// objective dialogue; the banner always fills, so it is on screen.
json playLevel(int hero, const Screen& screen, bool touch, const json& extraDump = json::object()) {
  TempDir dir;
  const char* names[] = {"Grimhold", "Tessa Vale", "Skyforge", "Nightreed"};
  json prefs = {{"selectedHero", hero}, {"consent", 1}};
  for (int i = 0; i < 4; ++i) prefs[names[i]] = i == 0 || i == hero ? "purchased" : "false";
  dir.write("data/prefs.json", json{{"format", 1}, {"values", prefs}}.dump());
  json dump = extraDump;
  dump["controls"] = true;
  const json steps = {{{"load", "env"}},
                      {{"wait", 1.0}},
                      {{"click", "showObjectiveDialogue"}},
                      {{"wait", 3.0}},
                      {{"dump", dump}}};
  dir.write("steps.json", json{{"steps", steps}}.dump());
  const std::string args = "--size " + std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                           (touch ? " --touch" : "");
  EXPECT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, dir.path(), "ROARSTRIKE_ADS_HOUSEFILLRATE=1", args), 0);
  json out = json::parse(std::ifstream(dir.path() / "out.json"));
  EXPECT_EQ(out["errors"], json::array()) << out["errors"].dump(2);
  return out["dumps"].at(0);
}

std::set<std::string> named(const json& controls, const std::string& kind) {
  std::set<std::string> out;
  for (const auto& c : controls)
    if (c["kind"] == kind) out.insert(c["name"].get<std::string>());
  return out;
}

struct Box {
  float x, y, w, h;
};
Box box(const json& control) {
  const auto& r = control["rect"];
  return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
}

bool overlap(const json& a, const json& b) {
  const Box r = box(a), s = box(b);
  const float w = std::min(r.x + r.w, s.x + s.w) - std::max(r.x, s.x);
  const float h = std::min(r.y + r.h, s.y + s.h) - std::max(r.y, s.y);
  return w > 0.5f && h > 0.5f;  // sharing an edge is not covering
}

TEST(TouchLayout, NoVisibleControlsOverlapAtAnySizeWithTheBannerShown) {
  // Skyforge has every move, so every touch button is out.
  for (const Screen screen : {Screen{1280, 720}, Screen{1920, 1080}, Screen{800, 600}, Screen{2400, 1080}}) {
    const std::string at = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    const json controls = playLevel(2, screen, true)["controls"];
    EXPECT_EQ(named(controls, "ad"), std::set<std::string>{"banner"}) << at;
    EXPECT_EQ(named(controls, "minimap"), std::set<std::string>{"Minimap"}) << at;
    EXPECT_EQ(named(controls, "stick"), std::set<std::string>{"stick"}) << at;
    EXPECT_EQ(named(controls, "touchButton"),
              (std::set<std::string>{"attack", "jump", "attackX", "attackR", "attackL", "aim", "fly", "shoulder",
                                     "sprint"}))
        << at;
    EXPECT_EQ(named(controls, "button"), std::set<std::string>{"showPauseMenu"}) << at;
    // The hint bar is away in touch mode: the buttons say what they do.
    EXPECT_EQ(named(controls, "box"), (std::set<std::string>{"Score Box", "Time Box", "Health Back", "Lion Gauge Back",
                                                             "Roar Gauge Back", "Punch Gauge Back", "Jump Gauge Back"}))
        << at;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const Box r = box(controls[i]);
      EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= screen.width + 0.5f && r.y + r.h <= screen.height + 0.5f)
          << at << ": " << controls[i].dump() << " is off the screen";
      for (std::size_t j = i + 1; j < controls.size(); ++j)
        EXPECT_FALSE(overlap(controls[i], controls[j])) << at << ": " << controls[i].dump() << " and "
                                                        << controls[j].dump() << " overlap";
    }
  }
}

json text(const std::string& object) { return {{"object", object}, {"component", "Text"}, {"field", "text"}}; }

TEST(TouchLayout, HintsAndButtonsOfferOnlyTheHerosOwnMoves) {
  struct Case {
    int hero;
    bool aims, flies;
  };
  for (const Case c : {Case{0, false, false}, Case{3, true, false}, Case{2, true, true}}) {
    const std::string who = "hero " + std::to_string(c.hero);
    const json keyboard = playLevel(c.hero, {1280, 720}, false,
                                    {{"fields", {text("Controls Hint"), text("Help Text")}}, {"active", {"Controls Hint Back"}}});
    const std::string hint = keyboard["fields"][0]["value"], help = keyboard["fields"][1]["value"];
    EXPECT_TRUE(keyboard["active"]["Controls Hint Back"]) << who;
    // The roar fires while its key is held.
    EXPECT_NE(hint.find("hold" + NB + "R" + NB + "roar"), std::string::npos) << who << ": " << hint;
    EXPECT_NE(help.find("Roar: hold R."), std::string::npos) << who << ": " << help;
    EXPECT_EQ(hint.find("Right" + NB + "mouse" + NB + "aim") != std::string::npos, c.aims) << who << ": " << hint;
    EXPECT_EQ(hint.find("Q" + NB + "shoulder") != std::string::npos, c.aims) << who << ": " << hint;
    EXPECT_EQ(help.find("right mouse button") != std::string::npos, c.aims) << who << ": " << help;
    EXPECT_EQ(hint.find("F" + NB + "fly") != std::string::npos, c.flies) << who << ": " << hint;
    EXPECT_EQ(named(keyboard["controls"], "touchButton"), std::set<std::string>{}) << who;

    const json touch = playLevel(c.hero, {1280, 720}, true, {{"active", {"Controls Hint Back"}}});
    EXPECT_FALSE(touch["active"]["Controls Hint Back"]) << who;
    std::set<std::string> want = {"attack", "jump", "attackX", "attackR", "attackL", "sprint"};
    if (c.aims) want.insert({std::string("aim"), std::string("shoulder")});
    if (c.flies) want.insert("fly");
    EXPECT_EQ(named(touch["controls"], "touchButton"), want) << who;
  }
}

}  // namespace
