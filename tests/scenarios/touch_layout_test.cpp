// The level's controls where a player sees them: at each screen size, with the ad banner
// shown, no two visible controls overlap and each lies on the screen; the touch buttons
// and the hints offer the placed hero's own moves. Read through the "controls" dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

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
  for (const Screen screen : {Screen{1280, 720}, Screen{1920, 1080}, Screen{800, 600}, Screen{1600, 720}, Screen{2400, 1080},
                              Screen{3200, 1440}}) {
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

// The main menu with the banner shown, from 4:3 to 20:9: the banner covers neither the
// game's title (a label inside the column, so read from its watch line) nor a button.
TEST(MenuLayout, TheBannerKeepsClearOfTheTitleAndTheButtons) {
  for (const Screen screen : {Screen{1280, 720}, Screen{1920, 1080}, Screen{800, 600}, Screen{1600, 720}, Screen{2400, 1080},
                              Screen{3200, 1440}}) {
    const std::string at = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    TempDir dir;
    dir.write("data/prefs.json", json{{"format", 1}, {"values", {{"consent", 1}}}}.dump());
    // The banner comes once the ads have started, which takes the wall clock's time.
    const json steps = {{{"load", "mainMenu"}},
                        {{"until", {{"log", "Banner ad loaded"}}}, {"maxReal", 15}},
                        {{"frames", 3}},
                        {{"dump", {{"controls", true}, {"log", true}}}}};
    dir.write("steps.json", json{{"steps", steps}}.dump());
    ASSERT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, dir.path(), "ROARSTRIKE_ADS_HOUSEFILLRATE=1",
                                         "--size " + at + " --watch 'Game Title'"),
              0);
    const json dump = json::parse(std::ifstream(dir.path() / "out.json"))["dumps"].at(0);
    json title;
    const std::string shown = "watch: Game Title shown at ";
    for (const auto& line : dump["log"])
      if (line.get<std::string>().rfind(shown, 0) == 0) {
        Box b{};
        std::sscanf(line.get<std::string>().c_str() + shown.size(), "%f %f %f %f", &b.x, &b.y, &b.w, &b.h);
        title = {{"name", "Game Title"}, {"rect", {b.x, b.y, b.w, b.h}}};
      }
    ASSERT_FALSE(title.is_null()) << at << ": the title was not shown";
    json banner;
    for (const auto& c : dump["controls"])
      if (c["name"] == "banner") banner = c;
    ASSERT_FALSE(banner.is_null()) << at << ": no banner";
    EXPECT_FALSE(overlap(banner, title)) << at << ": " << banner.dump() << " covers " << title.dump();
    for (const auto& c : dump["controls"])
      if (c["kind"] == "button") EXPECT_FALSE(overlap(banner, c)) << at << ": " << banner.dump() << " covers " << c.dump();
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

// --- Phones ---------------------------------------------------------------------------
// Landscape phones from HD+ to QHD+, each with the density of a typical 6.5" to 6.8"
// screen of that many pixels (their landscape height is about 68 to 71 mm).
struct Phone {
  Screen screen;
  float dpi;
};
const Phone kPhones[] = {{{1600, 720}, 270}, {{2400, 1080}, 400}, {{3200, 1440}, 515}};
constexpr float kSideInset = 48;  // screen pixels kept free at each side (notch, rounded corners)
constexpr float kMinButtonMm = 9;

// Every screen a player meets, in one session per phone: each dump is one screen.
struct Shown {
  std::string name;
  json controls;
  json cutText;  // windowed only: labels whose text did not fit
};

// Headless by default; `windowed` draws each frame (SDL's offscreen driver) so that the
// labels are measured with the real font.
std::vector<Shown> everyScreen(const Phone& phone, bool windowed = false) {
  TempDir dir;
  dir.write("data/prefs.json", json{{"format", 1}, {"values", {{"coins", 1800}, {"Grimhold", "purchased"},
                                                               {"Skyforge", "purchased"}, {"selectedHero", 2}}}}
                                   .dump());
  std::vector<std::string> names;
  json steps = json::array();
  const auto look = [&](const std::string& name) {
    steps.push_back({{"frames", 2}});
    json dump = {{"controls", true}};
    if (windowed) dump["cutText"] = true;
    steps.push_back({{"dump", dump}});
    names.push_back(name);
  };
  const auto click = [&](const std::string& object) { steps.push_back({{"click", object}}); };
  const auto objective = [](const std::string& field, const json& value) {
    return json{{"set", {{"object", "objectiveController"}, {"component", "objectiveController"}, {"field", field},
                         {"value", value}}}};
  };
  steps.push_back({{"frames", 5}});
  look("consent");
  click("ConsentAccept");
  steps.push_back({{"until", {{"scene", "mainMenu"}}}, {"max", 20}});
  look("menu");
  for (const auto& [open, name, close] : std::vector<std::array<std::string, 3>>{
           {"showCharSelection", "shop", "showCharSelection Back"},
           {"showOptions", "options", "hideOptions"},
           {"showAboutPanel", "about", "showAboutPanel Close"},
           {"showHelpDialogue", "menu help", "showHelpDialogue Close"},
           {"showWatchVideoPanel", "free coins", "closeWatchVideoPanel"},
           {"returnExit", "menu exit", "returnExit Stay"}}) {
    click(open);
    look(name);
    click(close);
  }
  click("showLevelSelection");
  look("levels");
  click("Level 1");
  look("loading");
  // The city loads meanwhile: headless game time runs far faster than the load.
  steps.push_back({{"wait", windowed ? 5 : 3600}});
  look("loading, ready");
  click("continueLoadingScreen");
  steps.push_back({{"until", {{"scene", "env"}}}, {"max", 20}});
  steps.push_back({{"wait", 2}});
  look("objective");
  click("showObjectiveDialogue");
  steps.push_back({{"wait", 2}});
  look("play, with the touch controls");
  click("showPauseMenu");
  look("pause");
  click("showHelpDialogue");
  look("level help");
  click("showHelpDialogue Close");
  click("showExitMenu Pause");
  look("level exit");
  click("showExitMenu");
  click("showPauseMenu Resume");
  steps.push_back(objective("objClass/0/timeRemaining", 0.5));
  steps.push_back({{"wait", 2}});
  look("lose");
  click("restartNormal");
  steps.push_back({{"until", {{"scene", "env"}}}, {"max", 20}});
  steps.push_back({{"wait", 2}});
  click("showObjectiveDialogue");
  steps.push_back({{"wait", 1}});
  steps.push_back(objective("scores", 60));
  steps.push_back({{"wait", 3}});
  look("win");
  dir.write("steps.json", json{{"steps", steps}}.dump());
  const std::string size = std::to_string(phone.screen.width) + "x" + std::to_string(phone.screen.height);
  if (windowed) {
    const auto p = dir.path();
    // Mesa keeps a few allocations of its driver until exit: no leak report for them under the sanitizer.
    const auto r = testing_support::runBinary(
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ROARSTRIKE_ADS_ENABLED=false ASAN_OPTIONS=detect_leaks=0 " +
            std::string(ROARSTRIKE_BINARY),
        "--touch --size " + size + " --script " + (p / "steps.json").string() + " --out " + (p / "out.json").string() +
            " --data-dir " + (p / "data").string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
  } else {
    EXPECT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, dir.path(), "ROARSTRIKE_ADS_ENABLED=false",
                                         "--touch --size " + size),
              0);
  }
  const json out = json::parse(std::ifstream(dir.path() / "out.json"));
  EXPECT_EQ(out["errors"], json::array()) << size << ": " << out["errors"].dump(2);
  std::vector<Shown> shown;
  for (std::size_t i = 0; i < names.size() && i < out["dumps"].size(); ++i)
    shown.push_back({names[i], out["dumps"][i]["controls"], out["dumps"][i].value("cutText", json::array())});
  EXPECT_EQ(shown.size(), names.size()) << size;
  return shown;
}

// What the player sees of a dump: a control drawn wholly under a later box (a dialogue's
// backdrop, the shop's column over the menu's) is hidden by it.
json visible(const json& controls) {
  json out = json::array();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Box c = box(controls[i]);
    bool hidden = false;
    for (std::size_t j = i + 1; j < controls.size() && !hidden; ++j) {
      const Box b = box(controls[j]);
      hidden = controls[j]["kind"] == "box" && b.x <= c.x + 0.5f && b.y <= c.y + 0.5f &&
               b.x + b.w >= c.x + c.w - 0.5f && b.y + b.h >= c.y + c.h - 0.5f;
    }
    if (!hidden) out.push_back(controls[i]);
  }
  return out;
}

TEST(PhoneLayout, EveryScreenFitsKeepsItsControlsOutOfTheInsetAndItsButtonsAFingerTall) {
  for (const Phone& phone : kPhones) {
    const Screen s = phone.screen;
    const float minPx = kMinButtonMm / 25.4f * phone.dpi;
    for (const Shown& screen : everyScreen(phone)) {
      const std::string at = std::to_string(s.width) + "x" + std::to_string(s.height) + " " + screen.name;
      const json controls = visible(screen.controls);
      EXPECT_FALSE(controls.empty()) << at;
      for (std::size_t i = 0; i < controls.size(); ++i) {
        const json& c = controls[i];
        const Box r = box(c);
        const std::string kind = c["kind"];
        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= s.width + 0.5f && r.y + r.h <= s.height + 0.5f)
            << at << ": " << c.dump() << " is cut off by the screen's edge";
        if (kind != "box")
          EXPECT_TRUE(r.x >= kSideInset - 0.5f && r.x + r.w <= s.width - kSideInset + 0.5f)
              << at << ": " << c.dump() << " reaches into the " << kSideInset << " px side inset";
        if (kind == "button" || kind == "touchButton")
          EXPECT_GE(r.h, minPx - 0.5f) << at << ": " << c.dump() << " is " << r.h / phone.dpi * 25.4f
                                        << " mm tall at " << phone.dpi << " dpi";
        for (std::size_t j = i + 1; j < controls.size(); ++j)
          if (kind != "box" && controls[j]["kind"] != "box")
            EXPECT_FALSE(overlap(c, controls[j])) << at << ": " << c.dump() << " and " << controls[j].dump() << " overlap";
      }
    }
  }
}

// Drawn with the real font at the smallest phone, where the fitted layout is smallest: every
// label's text fits its place (the other sizes scale the same layout and font alike).
TEST(PhoneLayout, NoLabelIsCutOff) {
  const Phone& phone = kPhones[0];
  for (const Shown& screen : everyScreen(phone, true))
    EXPECT_EQ(screen.cutText, json::array()) << "1600x720 " << screen.name << ": " << screen.cutText.dump();
}
