// The game's road played headless through the scripted door, with progress kept in a
// data folder between runs: entry screens, main menu, roster, loading screen, one level
// won or lost, and back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

// One player's machine: every run shares the data folder.
struct Player {
  // Lasts as long as the player, so a second play() finds the progress the first one left. A new
  // Player without a preset is a fresh store.
  TempDir dir;

  // Replaces the whole store, so keys not in `values` are absent rather than kept. Call it before
  // play(), since the game reads the file when it starts.
  void preset(const json& values) const {
    dir.write("data/prefs.json", json{{"format", 1}, {"values", values}}.dump());
  }
  // Runs the steps; returns the dumps, failing the test on any step error but the ones
  // the test expects.
  json play(const json& steps, const json& expectedErrors = json::array()) const {
    dir.write("steps.json", json{{"steps", steps}}.dump());
    // The run gets just the folder: the script is laid there as steps.json and the result is read
    // back from there as out.json.
    const auto p = dir.path();
    // Ads would hold the game for seconds at their placements; these runs are about the flow.
    EXPECT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, p, "ROARSTRIKE_ADS_ENABLED=false"), 0);
    // Throws if the run left no result, so a crashed session fails the test here.
    json out = json::parse(std::ifstream(p / "out.json"));
    json messages = json::array();
    // Messages are compared without their step numbers, so steps can be added to a script without
    // touching the expected errors; a failure prints the full entries.
    for (const auto& e : out["errors"]) messages.push_back(e["message"]);
    // The whole list must match, in order: an expected error that does not come fails the test
    // just as an unexpected one does. It does not stop the test, so callers check the number of
    // dumps before they index them.
    EXPECT_EQ(messages, expectedErrors) << out["errors"].dump(2);
    return out["dumps"];
  }
};

// Matches a whole log line exactly. The scripts' "until log" step is looser: it is given just a
// part of the line to wait for.
bool logged(const json& dump, const std::string& line) {
  const auto& lines = dump["log"];
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
// Finds a value by the object's name alone and returns the first match, so one dump should not ask
// for two fields of the same object.
json field(const json& dump, const std::string& object) {
  for (const auto& f : dump["fields"])
    if (f["object"] == object) return f["value"];
  // An object that was not asked for gives null, which equals none of the values the tests expect
  // and throws when read as a number or a string.
  return nullptr;
}
// One entry for a dump's "fields" list; field() later finds its value by the same object name.
json text(const std::string& object) { return {{"object", object}, {"component", "Text"}, {"field", "text"}}; }
json interactable(const std::string& object) {
  return {{"object", object}, {"component", "Button"}, {"field", "interactable"}};
}
// `f` can be a path into nested data as well as a plain name, as in "objClass/0/timeRemaining",
// and `value` can be of any JSON type. The tests use it to reach a state, such as a winning score,
// without playing for it.
json setField(const std::string& object, const std::string& component, const std::string& f, const json& value) {
  return {{"set", {{"object", object}, {"component", component}, {"field", f}, {"value", value}}}};
}
// Clicks go by the button object's name, and a click on a disabled button is recorded as a step
// error. That is why tests which expect a refusal pass that message to play().
json click(const std::string& name) { return {{"click", name}}; }

// A store as it stands after the first visit to the roster. It holds no "coins" and no "level"; a
// test that depends on either adds its own. Ownership is kept as the texts "purchased" and
// "false", not as booleans.
const json kOwnsTheFirstHero = {{"Grimhold", "purchased"}, {"Tessa Vale", "false"}, {"Skyforge", "false"},
                                {"Nightreed", "false"},    {"selectedHero", 0},     {"totallevel", 0}};

TEST(LevelRoad, FreshStoreToAWonLevelAndBackToTheMenu) {
  Player player;
  // The ten dumps are, by index: 0 the consent screen, 1 the menu, 2 loading begun, 3 loading
  // done, 4 the objective dialogue, 5 play, 6 the win just credited, 7 the wait for the win
  // screen, 8 the win screen, 9 the menu again. A dump added in between shifts every index after
  // it.
  const json d = player.play({
      {{"dump", {{"active", {"ConsentScreen", "loading_Main"}}}}},
      click("ConsentAccept"),
      {{"frames", 2}},
      {{"dump", {{"scene", true}, {"prefs", true}, {"log", true}, {"fields", {interactable("Level 1"), interactable("Level 2")}}}}},
      click("showLevelSelection"),
      {{"frames", 1}},
      click("Level 1"),
      {{"frames", 1}},
      {{"dump", {{"active", {"loadingScreen", "continueLoadingScreen", "loadingProgress"}},
                 {"fields", {{{"object", "loadingBar"}, {"component", "Image"}, {"field", "fillAmount"}}, text("loadingProgress"),
                             text("Loading Caption")}}}}},
      // The city loads on a worker thread: its time is the wall clock's, not the frames'.
      {{"until", {{"active", "continueLoadingScreen"}}}, {"maxReal", 60}},
      {{"dump", {{"scene", true}, {"active", {"continueLoadingScreen", "loadingProgress"}},
                 {"fields", {{{"object", "loadingBar"}, {"component", "Image"}, {"field", "fillAmount"}}, text("Loading Caption")}}}}},
      click("continueLoadingScreen"),
      {{"until", {{"scene", "env"}}}, {"max", 5}},
      {{"until", {{"active", "objectiveMenu"}}}, {"max", 1}},
      {{"dump", {{"prefs", true}, {"log", true}, {"active", {"objectiveMenu", "playerControls", "enemyContainer"}},
                 {"positions", {"Grimhold", "Start Point 1"}}}}},
      click("showObjectiveDialogue"),
      {{"frames", 2}},
      {{"dump", {{"active", {"objectiveMenu", "playerControls", "enemyContainer", "Group 1", "Group 2"}},
                 {"fields", {text("timeText")}}}}},
      setField("objectiveController", "objectiveController", "scores", 80),
      // The win is credited and saved at once; the win screen follows 5 s after the hero's
      // victory roar is under way (0.1 into it, about 0.4 s on), when the level advances.
      {{"until", {{"log", "Level incremented."}}}, {"max", 2}},
      {{"dump", {{"prefs", true}, {"log", true}}}},
      {{"wait", 4.5}},
      {{"dump", {{"active", {"winMenu"}}}}},
      {{"until", {{"active", "winMenu"}}}, {"max", 1}},
      {{"dump", {{"prefs", true}, {"active", {"winMenu"}}, {"fields", {text("winText")}}}}},
      click("backToMainmenu"),
      {{"frames", 3}},
      {{"dump", {{"scene", true}, {"prefs", true}, {"log", true}, {"fields", {interactable("Level 2"), interactable("Level 3")}}}}},
  });
  // An assert, because a session that broke off early would leave the indexes below out of range.
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d[0]["active"], (json{{"ConsentScreen", true}, {"loading_Main", false}}));

  // The menu's start and the roster's first start create the keys.
  EXPECT_EQ(d[1]["scene"]["name"], "mainMenu");
  // The whole store is compared, so a key created too early fails here. "coins" is missing on
  // purpose: the level creates it, as dump 4 shows. Consent is stored as 1 for yes.
  EXPECT_EQ(d[1]["prefs"], (json{{"ConsentDialouge", 1}, {"level", 0}, {"totallevel", 0}, {"selectedHero", 0},
                                 {"Grimhold", "purchased"}, {"Tessa Vale", "false"}, {"Skyforge", "false"},
                                 {"Nightreed", "false"}}));
  EXPECT_TRUE(logged(d[1], "Level String Generated.") && logged(d[1], "Main Level String Generated."));
  // "totallevel" is the highest unlocked level counted from 0, while the buttons count from 1: 0
  // opens "Level 1" only, and the 1 stored after the win opens "Level 2" but not "Level 3".
  EXPECT_EQ(field(d[1], "Level 1"), true);
  EXPECT_EQ(field(d[1], "Level 2"), false);

  // Loading: filling, then held at 0.9 with continue shown, then in after continue.
  EXPECT_EQ(d[2]["active"], (json{{"loadingScreen", true}, {"continueLoadingScreen", false}, {"loadingProgress", true}}));
  // One frame after the click the bar has only begun to fill.
  EXPECT_NEAR(field(d[2], "loadingBar").get<double>(), 0.1, 1e-6);
  EXPECT_EQ(d[3]["scene"]["name"], "mainMenu") << "held until the player continues";
  EXPECT_EQ(d[3]["active"], (json{{"continueLoadingScreen", true}, {"loadingProgress", false}}));
  // The bar reads full although the load itself is being held, so the player sees a finished bar
  // beside the continue button.
  EXPECT_NEAR(field(d[3], "loadingBar").get<double>(), 1.0, 1e-6);
  EXPECT_EQ(field(d[2], "Loading Caption"), "Loading the city");
  EXPECT_EQ(field(d[3], "Loading Caption"), "The city is ready") << "the caption no longer says loading";

  // The level: dialogue open, enemies held, coins created from the starting score.
  EXPECT_EQ(d[4]["active"], (json{{"objectiveMenu", true}, {"playerControls", false}, {"enemyContainer", false}}));
  EXPECT_EQ(d[4]["prefs"]["coins"], 0);
  EXPECT_TRUE(logged(d[4], "current scores are: 0"));
  // Positions are x, y, z. Only 0 and 2, the place on the ground, are compared; the hero's height
  // may differ from the marker's.
  EXPECT_EQ(d[4]["positions"]["Grimhold"][0], d[4]["positions"]["Start Point 1"][0]);
  EXPECT_EQ(d[4]["positions"]["Grimhold"][2], d[4]["positions"]["Start Point 1"][2]);
  // Closing the dialogue is what releases the enemies, and only the group of the level being
  // played is active.
  EXPECT_EQ(d[5]["active"], (json{{"objectiveMenu", false}, {"playerControls", true}, {"enemyContainer", true},
                                  {"Group 1", true}, {"Group 2", false}}));
  EXPECT_EQ(field(d[5], "timeText"), "150 / 150");

  // Won: coins credited, level advanced and unlocked in one save, win screen 5 s on.
  EXPECT_EQ(d[6]["prefs"]["coins"], 80);
  // Levels are stored counted from 0, so 1 is the second level.
  EXPECT_EQ(d[6]["prefs"]["level"], 1);
  EXPECT_EQ(d[6]["prefs"]["totallevel"], 1);
  EXPECT_TRUE(logged(d[6], "Level incremented."));
  // Dump 7 is taken 4.5 s after the level advanced, short of the 5 s delay. The next step allows 1
  // s more, so the screen has to open between about 4.5 and 5.5 s.
  EXPECT_EQ(d[7]["active"]["winMenu"], false);
  EXPECT_EQ(d[8]["active"]["winMenu"], true);
  // Still 80: opening the win screen must not credit the score a second time.
  EXPECT_EQ(d[8]["prefs"]["coins"], 80);
  EXPECT_EQ(field(d[8], "winText"), "The market is free. The stall keepers cheer your name!");

  // Back in the menu the next level is unlocked.
  EXPECT_EQ(d[9]["scene"]["name"], "mainMenu");
  EXPECT_EQ(d[9]["prefs"]["totallevel"], 1);
  EXPECT_FALSE(logged(d[9], "Main Level Incremented.")) << "the win unlocked it already";
  EXPECT_EQ(field(d[9], "Level 2"), true);
  EXPECT_EQ(field(d[9], "Level 3"), false);

  // The next start shows the splash instead of the consent screen, for four seconds.
  const json again = player.play({
      {{"dump", {{"active", {"ConsentScreen", "loading_Main"}}}}},
      {{"wait", 3.9}},
      {{"dump", {{"scene", true}}}},
      {{"wait", 0.2}},
      {{"frames", 1}},
      {{"dump", {{"scene", true}, {"log", true}, {"prefs", true}}}},
  });
  // The dumps bracket the splash's four seconds: at 3.9 s the entry scene is still up, and at 4.1
  // s plus a frame the menu has replaced it.
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0]["active"], (json{{"ConsentScreen", false}, {"loading_Main", true}}));
  EXPECT_EQ(again[1]["scene"]["name"], "entry");
  EXPECT_EQ(again[2]["scene"]["name"], "mainMenu");
  EXPECT_TRUE(logged(again[2], "Call the MainMenu in Loading"));
  EXPECT_EQ(again[2]["prefs"]["coins"], 80) << "progress is kept between runs";
}

// Killed the moment the win's coins are on disk: the unlock is on disk with them, so no
// crash after the win loses it.
TEST(LevelRoad, AWinReachesTheDiskWholeBeforeAKill) {
  Player player;
  player.preset(kOwnsTheFirstHero);
  // play() would wait for the session's end, so this test writes the script itself and runs the
  // binary in a child process. The long wait after the score is set keeps the session alive until
  // it is killed.
  player.dir.write("steps.json", json{{"steps",
                                       {{{"load", "env"}},
                                        {{"frames", 2}},
                                        click("showObjectiveDialogue"),
                                        {{"frames", 2}},
                                        setField("objectiveController", "objectiveController", "scores", 80),
                                        {{"wait", 80000}}}}}
                                     .dump());
  const auto p = player.dir.path();
  // exec hands the child's process over to the game, so the kill below hits the game and not a
  // shell around it.
  const std::string command = "exec env ROARSTRIKE_ADS_ENABLED=false " + std::string(ROARSTRIKE_BINARY) +
                              " --headless --script " + (p / "steps.json").string() + " --out " +
                              (p / "out.json").string() + " --data-dir " + (p / "data").string() + " > " +
                              (p / "log.txt").string() + " 2>&1";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    // Reached only when execl fails; it ends the forked copy without returning into the test.
    _exit(127);
  }
  // The store replaces its file whole, so every read sees one save or the one before.
  auto saved = [&] {
    // Parsing with exceptions off gives a discarded value while the file does not exist yet. That
    // becomes an empty object, so the loop simply keeps polling.
    std::ifstream in(p / "data" / "prefs.json");
    json j = json::parse(in, nullptr, false);
    return j.is_discarded() ? json::object() : j.value("values", json::object());
  };
  json values = json::object();
  // Real time, not game time, because another process is being watched. The limit keeps a win that
  // is never saved from hanging the test.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until && values.value("coins", 0) != 80) {
    // A short pause, so that the kill follows the save as closely as possible and leaves little
    // time for a second save to bring in a late unlock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    values = saved();
  }
  // SIGKILL cannot be handled, so no saving on the way out can add what the win's own save lacked.
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Proves the game was still running when it was killed. A session that had ended by itself could
  // have saved on quitting, and the checks below would show nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the session ended before the kill";
  ASSERT_EQ(values.value("coins", 0), 80) << "no win saved in 30 s: " << values.dump();
  // `values` is the first read that showed the 80 coins, so finding the level and the unlock in it
  // means that they were written in the same save.
  EXPECT_EQ(values["level"], 1) << values.dump();
  EXPECT_EQ(values["totallevel"], 1) << values.dump();
  // Read again once the process is gone: the file left on disk must still be whole and hold the
  // same win.
  const json after = saved();
  EXPECT_EQ(after["coins"], 80);
  EXPECT_EQ(after["level"], 1);
  EXPECT_EQ(after["totallevel"], 1);
}

// Escape pauses and resumes as the pause button does and steps back out of the exit
// dialogue; the phone's back key brings the exit dialogue, which holds the clock too.
// Neither starts the clock from the objective dialogue nor leaves a lost level.
TEST(LevelRoad, EscapePausesAndNoDialogueLeavesTheClockRunning) {
  Player player;
  player.preset(kOwnsTheFirstHero);
  // The four panels that can cover the level. Each look dumps all of them, so a panel left open by
  // mistake shows up.
  const json panels = {"objectiveMenu", "pauseMenu", "exitMenu", "loseMenu"};
  // `what` names the second text to read besides the clock. It is the level's title until the last
  // look, which needs the reason for the loss.
  auto look = [&](const char* what) {
    return json{{"dump", {{"active", panels}, {"fields", {text("timeText"), text(what)}}, {"scene", true}}}};
  };
  // The hero is made invincible first, so that the enemies cannot end the level while the clock is
  // being watched. The comments in the script number the dumps.
  const json d = player.play({
      {{"load", "env"}},
      {{"frames", 2}},
      setField("Grimhold", "playerHealth", "invincible", true),
      {{"press", "escape"}},
      {{"wait", 3}},
      look("lvlText"),  // 0: the objective dialogue stays, the clock does not start
      click("showObjectiveDialogue"),
      {{"wait", 2.5}},
      {{"press", "escape"}},
      {{"frames", 2}},
      look("lvlText"),  // 1: paused
      {{"wait", 5}},
      look("lvlText"),  // 2: still paused, the same time
      {{"press", "escape"}},
      {{"wait", 3}},
      look("lvlText"),  // 3: running again
      {{"press", "back"}},
      {{"frames", 2}},
      look("lvlText"),  // 4: the exit dialogue
      {{"wait", 5}},
      look("lvlText"),  // 5: held
      {{"press", "back"}},
      {{"wait", 3}},
      look("lvlText"),  // 6: running again
      click("showPauseMenu"),
      click("showExitMenu Pause"),
      {{"frames", 1}},
      look("lvlText"),  // 7: the exit dialogue over the pause screen
      {{"press", "escape"}},
      {{"frames", 2}},
      look("lvlText"),  // 8: back on the pause screen, still held
      {{"wait", 3}},
      look("lvlText"),  // 9
      {{"press", "escape"}},
      setField("objectiveController", "objectiveController", "objClass/0/timeRemaining", 1),  // the end near
      {{"wait", 2}},
      {{"press", "escape"}},
      {{"wait", 2}},
      look("reasonText"),  // 10: lost; escape leaves the lose screen as it is
  });
  ASSERT_EQ(d.size(), 11u);
  auto shown = [&](int i) { return d[i]["active"]; };
  auto time = [&](int i) { return field(d[i], "timeText"); };
  // Builds the full state of the four panels with the named ones open, so a comparison also fails
  // on a panel that should be closed.
  auto only = [](std::initializer_list<const char*> on) {
    json a = {{"objectiveMenu", false}, {"pauseMenu", false}, {"exitMenu", false}, {"loseMenu", false}};
    for (const char* p : on) a[p] = true;
    return a;
  };
  // Escape was pressed while the objective dialogue was up: no pause screen joins it and the
  // dialogue does not close.
  EXPECT_EQ(shown(0), only({"objectiveMenu"}));
  EXPECT_EQ(shown(1), only({"pauseMenu"}));
  EXPECT_EQ(time(1), "147 / 150") << "2.5 s of play";
  EXPECT_EQ(time(2), time(1)) << "the countdown stays put under the pause screen";
  EXPECT_EQ(shown(3), only({}));
  // 2.5 s and 3 s of play leave about 144.5, shown as 145. Had the 5 s under the pause screen
  // counted, it would read about 140.
  EXPECT_EQ(time(3), "145 / 150");
  EXPECT_EQ(shown(4), only({"exitMenu"}));
  EXPECT_EQ(time(5), time(4)) << "the countdown stays put under the exit dialogue";
  EXPECT_EQ(shown(6), only({}));
  // Three stretches of play, 2.5 + 3 + 3 s, leave about 141.5, shown as 142. The 10 s spent under
  // the two dialogues do not appear in it.
  EXPECT_EQ(time(6), "142 / 150");
  EXPECT_EQ(shown(7), only({"pauseMenu", "exitMenu"}));
  // One Escape closes one layer: the exit dialogue goes and the pause screen under it stays.
  EXPECT_EQ(shown(8), only({"pauseMenu"}));
  EXPECT_EQ(time(9), time(6)) << "closing the exit dialogue kept the pause screen's hold";
  // The clock was set to 1 s and then ran for 2 s, so the level was already lost when the last
  // Escape came.
  EXPECT_EQ(shown(10), only({"loseMenu"}));
  EXPECT_EQ(field(d[10], "reasonText"), "Ran out of time.");
  EXPECT_EQ(d[10]["scene"]["name"], "env");
}

TEST(LevelRoad, LossByTimeSavesNothingAndRestartReplaysTheLevel) {
  Player player;
  json prefs = kOwnsTheFirstHero;
  // The third level, counted from 0. Its clock is 34 s, which the wait of 34.2 s just outlasts.
  prefs["level"] = 2;
  // Not zero, so that both a loss that takes coins and a loss that credits some would be noticed.
  prefs["coins"] = 100;
  player.preset(prefs);
  const json d = player.play({
      {{"load", "env"}},
      {{"frames", 2}},
      // The soldiers fire back now: this hero outlasts them, so only the clock can end it.
      setField("Grimhold", "playerHealth", "invincible", true),
      click("showObjectiveDialogue"),
      {{"wait", 34.2}},
      {{"dump", {{"active", {"loseMenu", "winMenu", "playerControls"}}, {"fields", {text("reasonText"), text("timeText")}}, {"prefs", true}}}},
      click("showPauseMenu"),
      {{"frames", 1}},
      {{"dump", {{"active", {"pauseMenu"}}}}},
      click("restartNormal"),
      {{"frames", 3}},
      {{"dump", {{"scene", true}, {"log", true}, {"prefs", true}, {"active", {"objectiveMenu", "loseMenu"}}, {"fields", {text("lvlText")}}}}},
      click("showObjectiveDialogue"),
      {{"frames", 2}},
      {{"dump", {{"active", {"Group 3"}}, {"fields", {text("lvlText")}}}}},
  });
  ASSERT_EQ(d.size(), 4u);
  // The controls go away with the loss, and just one of the two end screens is up.
  EXPECT_EQ(d[0]["active"], (json{{"loseMenu", true}, {"winMenu", false}, {"playerControls", false}}));
  EXPECT_EQ(field(d[0], "reasonText"), "Ran out of time.");
  EXPECT_EQ(field(d[0], "timeText"), "0 / 34");
  // Neither the coins nor the level has moved from what was preset.
  EXPECT_EQ(d[0]["prefs"]["coins"], 100);
  EXPECT_EQ(d[0]["prefs"]["level"], 2);
  // The click on the pause button was accepted without a step error, so it is the game that
  // refuses to pause once the level is over.
  EXPECT_EQ(d[1]["active"]["pauseMenu"], false) << "no pause after a loss";
  EXPECT_EQ(d[2]["scene"]["name"], "env");
  EXPECT_TRUE(logged(d[2], "Level String Generated."));
  // The restart loads the level afresh: it opens on the objective dialogue again, without the lose
  // screen.
  EXPECT_EQ(d[2]["active"], (json{{"objectiveMenu", true}, {"loseMenu", false}}));
  // The saved level 2 is played as "Group 3" and titled "Level 3", since objects and titles count
  // from 1. A restart that fell back to the first level would fail here.
  EXPECT_EQ(d[3]["active"]["Group 3"], true);
  EXPECT_EQ(field(d[3], "lvlText"), "Level 3: Old Town");
}

TEST(LevelRoad, TheLastLevelNeedsItsSuperSoldierAndOffersNoNextLevel) {
  Player player;
  json prefs = kOwnsTheFirstHero;
  // The eighth and last level, counted from 0.
  prefs["level"] = 7;
  player.preset(prefs);
  // The score is raised in two stages. 160 is enough to bring the super soldier in; the test then
  // marks it dead before setting 220, so both conditions for the win are met. The last argument is
  // the one step error expected, from the click on the disabled next button.
  const json d = player.play({
      {{"load", "env"}},
      {{"frames", 2}},
      click("showObjectiveDialogue"),
      {{"frames", 1}},
      setField("objectiveController", "objectiveController", "scores", 160),
      {{"frames", 3}},
      {{"dump", {{"active", {"Warlord"}}, {"prefs", true}}}},
      setField("Warlord", "CharHealth", "dead", true),
      setField("objectiveController", "objectiveController", "scores", 220),
      {{"until", {{"active", "winMenu"}}}, {"max", 8}},  // the roar's start, then 5 s
      {{"dump", {{"active", {"winMenu"}}, {"prefs", true}, {"log", true}, {"fields", {interactable("nextButton")}}}}},
      click("nextButton"),
      {{"frames", 2}},
      {{"dump", {{"scene", true}, {"active", {"winMenu"}}}}},
  }, {"'nextButton' is not interactable: the click did nothing"});
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0]["active"]["Warlord"], true) << "the threshold brings the super soldier";
  // Passes when the key is absent as well as when it is 0, because the level may or may not have
  // created it by now.
  EXPECT_FALSE(d[0]["prefs"].contains("coins") && d[0]["prefs"]["coins"] != 0) << "nothing credited before it falls";
  EXPECT_EQ(d[1]["active"]["winMenu"], true);
  // The whole final score is credited, not the part added since the super soldier appeared.
  EXPECT_EQ(d[1]["prefs"]["coins"], 220);
  // There is no level after 7, so the win must leave the stored index where it is; dump 1 also
  // shows the next button disabled.
  EXPECT_EQ(d[1]["prefs"]["level"], 7);
  EXPECT_FALSE(logged(d[1], "Level incremented."));
  EXPECT_EQ(field(d[1], "nextButton"), false);
  EXPECT_EQ(d[2]["active"]["winMenu"], true) << "a disabled next button does nothing";
}

TEST(LevelRoad, TheObjectiveDialoguesPictureFadesIn) {
  Player player;
  player.preset(kOwnsTheFirstHero);
  // The value comes back as a list of four numbers, red, green, blue and alpha; the fade is read
  // from the last.
  const json colour = {{"object", "levelSpriteImage"}, {"component", "Image"}, {"field", "colour"}};
  // The dialogue is left open throughout, so the fade has to run before play and its clock have
  // started. The looks come after one frame, about 0.4 s later and about 1.4 s in.
  const json d = player.play({
      {{"load", "env"}},
      {{"frames", 1}},
      {{"dump", {{"active", {"objectiveMenu"}}, {"fields", {colour}}}}},
      {{"wait", 0.4}},
      {{"dump", {{"fields", {colour}}}}},
      {{"wait", 1.0}},
      {{"dump", {{"fields", {colour}}}}},
  });
  ASSERT_EQ(d.size(), 3u);
  ASSERT_EQ(d[0]["active"]["objectiveMenu"], true);
  const auto alpha = [&](int i) { return field(d[i], "levelSpriteImage")[3].get<double>(); };
  EXPECT_LT(alpha(0), 0.1) << "the picture starts faded";
  // Wide bounds on both sides: they tell a gradual fade from a jump to full, without fixing its
  // exact speed.
  EXPECT_GT(alpha(1), 0.2) << "and is on its way in";
  EXPECT_LT(alpha(1), 0.8);
  // Exact on purpose: the fade has to end at full opacity, not merely come close to it.
  EXPECT_DOUBLE_EQ(alpha(2), 1.0);
}

TEST(LevelRoad, APunchEmptiesTheHudGaugeThatShowsItsKey) {
  Player player;
  player.preset(kOwnsTheFirstHero);
  // A gauge at 1 is an attack that is ready; a lower value is a cooldown still filling.
  const auto fill = [](const std::string& gauge) {
    return json{{"object", gauge}, {"component", "Image"}, {"field", "fillAmount"}};
  };
  const json d = player.play({
      {{"load", "env"}},
      {{"frames", 2}},
      click("showObjectiveDialogue"),
      {{"wait", 1.5}},
      {{"press", "x"}},  // the punch's key
      {{"frames", 3}},
      {{"dump", {{"fields", {fill("Punch Gauge"), fill("Jump Gauge"), text("Punch Gauge Key"), text("Jump Gauge Key"),
                             text("Controls Hint")}}}}},
  });
  ASSERT_EQ(d.size(), 1u);
  // Read three frames after the key, when most of the cooldown must still be ahead. The jump gauge
  // is checked with it, so a cooldown shown on the wrong gauge fails one of the two lines.
  EXPECT_LT(field(d[0], "Punch Gauge").get<double>(), 0.5) << "the punch's cooldown shows";
  EXPECT_DOUBLE_EQ(field(d[0], "Jump Gauge").get<double>(), 1.0) << "an unused attack stays full";
  // The letter on the gauge has to be the key the script pressed, which ties the label to the
  // attack it describes.
  EXPECT_EQ(field(d[0], "Punch Gauge Key"), "X");
  EXPECT_EQ(field(d[0], "Jump Gauge Key"), "K");
  const std::string hint = field(d[0], "Controls Hint");
  // A move's words are held together (no-break spaces), so the bar breaks between moves.
  EXPECT_NE(hint.find("K\u00a0jump\u00a0attack"), std::string::npos) << hint;
  EXPECT_NE(hint.find("X\u00a0punch"), std::string::npos) << hint;
}

TEST(LevelRoad, ASavedLevelOutsideTheListPlaysTheNearestLevel) {
  struct Case {
    // Both are counted from 0. With eight levels the valid range is 0 to 7, so 12 is brought down
    // to 7 and -3 up to 0.
    int saved, played;
  } cases[] = {{12, 7}, {-3, 0}};
  for (const auto& c : cases) {
    Player player;
    json prefs = kOwnsTheFirstHero;
    prefs["level"] = c.saved;
    player.preset(prefs);
    // Scene objects count from 1, hence the + 1: played level 7 uses "Start Point 8" and "Group
    // 8".
    const std::string start = "Start Point " + std::to_string(c.played + 1);
    const std::string group = "Group " + std::to_string(c.played + 1);
    const json d = player.play({
        {{"load", "env"}},
        {{"frames", 2}},
        click("showObjectiveDialogue"),
        {{"frames", 2}},
        {{"dump", {{"prefs", true}, {"log", true}, {"positions", {"Grimhold", start}}, {"active", {group}},
                   {"fields", {{{"object", "objectiveController"}, {"component", "objectiveController"}, {"field", "objectiveIndex"}}}}}}},
    });
    ASSERT_EQ(d.size(), 1u);
    // The corrected number is in the store as well, so the level in the prefs agrees with the one
    // being played.
    EXPECT_EQ(d[0]["prefs"]["level"], c.played) << c.saved;
    EXPECT_TRUE(logged(d[0], "Saved level " + std::to_string(c.saved) + " is outside the 8 levels; playing level " +
                                 std::to_string(c.played) + " instead."))
        << d[0]["log"].dump();
    // The controller's own index must match too; its entry is found by the object's name, like any
    // other field.
    EXPECT_EQ(field(d[0], "objectiveController"), c.played);
    EXPECT_EQ(d[0]["active"][group], true);
    EXPECT_EQ(d[0]["positions"]["Grimhold"][0], d[0]["positions"][start][0]);
  }
}

TEST(MainMenu, BackKeyAndHelpTogglesAndNothingDuringLoading) {
  Player player;
  player.preset(kOwnsTheFirstHero);
  const json panels = {"mainMenu", "exitMenu", "helpMenu"};
  // The six dumps are: 0 after Escape on the bare menu, 1 after the back key, 2 with help open, 3
  // after Escape on help, 4 with help asked for under the exit dialogue, 5 with Escape and help
  // tried while a level loads.
  const json d = player.play({
      {{"load", "mainMenu"}},
      {{"frames", 2}},
      {{"press", "escape"}},
      {{"frames", 2}},
      {{"dump", {{"active", panels}}}},
      {{"press", "back"}},  // the phone's back key, the same on the menu
      {{"frames", 2}},
      {{"dump", {{"active", panels}}}},
      click("showHelpDialogue"),
      {{"frames", 1}},
      {{"dump", {{"active", panels}}}},
      {{"press", "escape"}},  // closes help; no exit dialogue under or over it
      {{"frames", 2}},
      {{"dump", {{"active", panels}}}},
      {{"press", "escape"}},
      {{"frames", 2}},
      {{"call", {{"object", "uiManager"}, {"component", "uiManager"}, {"method", "showHelpDialogue"}}}},  // refused under the exit dialogue
      {{"frames", 1}},
      {{"dump", {{"active", panels}}}},
      {{"press", "escape"}},
      {{"frames", 2}},
      click("showLevelSelection"),
      {{"frames", 1}},
      click("Level 1"),
      {{"frames", 1}},
      {{"press", "escape"}},
      {{"frames", 2}},
      click("showHelpDialogue"),
      {{"frames", 1}},
      {{"dump", {{"active", panels}}}},
  });
  ASSERT_EQ(d.size(), 6u);
  // The exit dialogue takes the menu's place instead of lying over it, so exactly one of the three
  // panels is up in every dump.
  EXPECT_EQ(d[0]["active"], (json{{"mainMenu", false}, {"exitMenu", true}, {"helpMenu", false}}));
  EXPECT_EQ(d[1]["active"], (json{{"mainMenu", true}, {"exitMenu", false}, {"helpMenu", false}}));
  EXPECT_EQ(d[2]["active"], (json{{"mainMenu", false}, {"exitMenu", false}, {"helpMenu", true}}));
  // The press that closes help must not also count as a press on the bare menu, which would open
  // the exit dialogue in the same go.
  EXPECT_EQ(d[3]["active"], (json{{"mainMenu", true}, {"exitMenu", false}, {"helpMenu", false}}));
  // The script calls the method itself here, so the refusal has to come from the method and cannot
  // rest on the button being hidden.
  EXPECT_EQ(d[4]["active"], (json{{"mainMenu", false}, {"exitMenu", true}, {"helpMenu", false}}));
  // A loaded level waits for the player to continue, so the menu scene is still there for these
  // presses; neither of the two may open anything over the loading.
  EXPECT_EQ(d[5]["active"], (json{{"mainMenu", true}, {"exitMenu", false}, {"helpMenu", false}}));
}

// Escape closes the panel on top, as its Back button does; only the bare menu offers to quit.
TEST(MainMenu, EscapeClosesTheTopMostPanel) {
  struct Case {
    const char* open;  // the button that opens it
    const char* panel;
  };
  const Case cases[] = {{"showAboutPanel", "aboutPanel"},         {"showOptions", "optionsPanel"},
                        {"showCharSelection", "charSelection"},   {"showLevelSelection", "lvlSelection"},
                        {"showWatchVideoPanel", "watchVideoPanel"}, {"showHelpDialogue", "helpMenu"}};
  // All panels are tried in one session, so each must close cleanly for the next case to start
  // from the bare menu.
  json steps = {{{"load", "mainMenu"}}, {{"frames", 2}}};
  for (const Case& c : cases) {
    steps.push_back(click(c.open));
    steps.push_back({{"frames", 1}});
    steps.push_back({{"press", "escape"}});
    steps.push_back({{"frames", 2}});
    // One dump per case, in the table's order, which is what lets d[i] be checked against cases[i]
    // below.
    steps.push_back({{"dump", {{"active", {c.panel, "exitMenu", "mainMenu"}}}}});
  }
  // Two at once: About over the hero shop closes first.
  steps.push_back(click("showCharSelection"));
  // Opened while the shop is still up, so two panels are on screen when the single Escape comes.
  steps.push_back(click("showAboutPanel"));
  steps.push_back({{"frames", 1}});
  steps.push_back({{"press", "escape"}});
  steps.push_back({{"frames", 2}});
  steps.push_back({{"dump", {{"active", {"aboutPanel", "charSelection", "exitMenu"}}}}});
  Player player;
  player.preset(kOwnsTheFirstHero);
  const json d = player.play(steps);
  // One dump for each case and one for the two panels together.
  ASSERT_EQ(d.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].panel);
    // The menu is back and no exit dialogue has come up: the same key press must not close the
    // panel and then offer to quit as well.
    EXPECT_EQ(d[i]["active"], (json{{cases[i].panel, false}, {"exitMenu", false}, {"mainMenu", true}}));
  }
  // The shop under the closed panel stays open, so one press closes one panel only.
  EXPECT_EQ(d.back()["active"], (json{{"aboutPanel", false}, {"charSelection", true}, {"exitMenu", false}}));
}

TEST(MainMenu, OffersAndLinks) {
  Player player;
  player.preset(kOwnsTheFirstHero);
  // The offer is opened twice: once to ask for the video, and once to be closed by its own button.
  // The links follow, and the last of them is requested by calling the method directly.
  const json d = player.play({
      {{"load", "mainMenu"}},
      {{"frames", 2}},
      click("showWatchVideoPanel"),
      {{"frames", 1}},
      {{"dump", {{"active", {"watchVideoPanel"}}, {"fields", {text("watchVideoText")}}}}},
      // No rewarded video is loaded this early: the player is told, and the offer closes.
      click("watchVideo"),
      {{"dump", {{"log", true}, {"active", {"watchVideoPanel", "noVideoNotice"}}, {"fields", {text("noVideoText")}}}}},
      click("showWatchVideoPanel"),
      click("closeWatchVideoPanel"),
      click("PrivacyPolicy"),
      click("rateGame"),
      {{"wait", 0.5}},
      {{"call", {{"object", "uiManager"}, {"component", "uiManager"}, {"method", "UpdateNow"}}}},
      {{"dump", {{"log", true}, {"active", {"watchVideoPanel"}}, {"prefs", true}}}},
  });
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0]["active"]["watchVideoPanel"], true);
  EXPECT_EQ(field(d[0], "watchVideoText"), "Watch Video And Earn Coins For Free?");
  EXPECT_TRUE(logged(d[1], "Watch Video Function Is Called."));
  EXPECT_TRUE(logged(d[1], "No video right now \u2014 try again later"));
  // Asking for a video closes the offer even when there is none, and the notice takes over telling
  // the player.
  EXPECT_EQ(d[1]["active"]["watchVideoPanel"], false);
  EXPECT_EQ(d[1]["active"]["noVideoNotice"], true);
  EXPECT_EQ(field(d[1], "noVideoText"), "No video right now \u2014 try again later");
  EXPECT_EQ(d[2]["active"]["watchVideoPanel"], false);
  // Links are checked by the line each leaves in the log. The 0.5 s wait in the script gives the
  // requests made by the buttons time to be carried out.
  EXPECT_TRUE(logged(d[2], "open link: https://roarstrike.invalid/privacy"));
  EXPECT_TRUE(logged(d[2], "open link: https://roarstrike.invalid/store/roarstrike"));
  EXPECT_TRUE(logged(d[2], "open link: https://store.roarstrike.invalid/store/apps/details?id=com.roarstrike.game"));
  EXPECT_FALSE(d[2]["prefs"].contains("coins")) << "watching is credited by the ad's reward only";
}

TEST(MainMenu, LeavingAPausedLevelLeavesTheMenuRunning) {
  Player player;
  player.preset(kOwnsTheFirstHero);
  // The level is left from its pause screen, while its clock is held. If that hold came along,
  // anything in the menu that waits on the clock would stand still, so the link asked for there
  // must appear in the log within 0.5 s.
  const json d = player.play({
      {{"load", "env"}},
      {{"frames", 2}},
      click("showObjectiveDialogue"),
      click("showPauseMenu"),
      {{"frames", 1}},
      click("backToMainmenu Pause"),
      {{"frames", 3}},
      click("moreGames"),
      {{"wait", 0.5}},
      {{"dump", {{"scene", true}, {"log", true}}}},
  });
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]["scene"]["name"], "mainMenu");
  EXPECT_TRUE(logged(d[0], "open link: https://roarstrike.invalid/developer")) << d[0]["log"].dump();
}

TEST(MainMenu, ALevelThatCannotLoadReturnsToTheMenu) {
  Player player;
  player.preset(kOwnsTheFirstHero);
  // The name of the level scene is spoiled before the level is chosen, so the usual road through
  // the loading screen runs into a failed load. play() expects no step errors: the failure is told
  // in the log only.
  const json d = player.play({
      {{"load", "mainMenu"}},
      {{"frames", 2}},
      setField("uiManager", "uiManager", "sceneName", "nowhere"),
      click("showLevelSelection"),
      click("Level 1"),
      // The load fails on its worker thread; the menu comes back in the frame that hears it.
      {{"until", {{"log", "could not be loaded"}}}, {"maxReal", 60}},
      {{"dump", {{"scene", true}, {"log", true}, {"active", {"loadingScreen", "mainMenu"}}}}},
  });
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]["scene"]["name"], "mainMenu");
  // The loading screen has to be gone as well, since left up it would cover the menu with a load
  // that will not finish.
  EXPECT_EQ(d[0]["active"], (json{{"loadingScreen", false}, {"mainMenu", true}}));
  EXPECT_TRUE(logged(d[0], "The level scene 'nowhere' could not be loaded (see above); back to the menu."));
}

// The shop, case by case: what the labels and buttons show and what is stored.
TEST(Roster, PurchaseAndSelection) {
  struct Case {
    const char* what;
    json prefs;  // null: a fresh store
    json steps;
    // Only the entries listed are checked, so a case names just what it is about. The same goes
    // for `stored` and `active`.
    json shown;   // Text and Button states after the steps
    json stored;  // prefs entries expected afterwards
    json active;  // panels
  };
  // Asked for in every case, whether or not the case checks them all. Each object appears once, as
  // field() needs.
  const json fields = {text("charNameText"), text("costText"), text("coinsText"), interactable("purchase"),
                       interactable("selectCharacter"), text("selectCharacter Label"), text("watchVideoText")};
  // Lays the given keys over the common store: a key already there, such as "Tessa Vale", is
  // replaced, and a new one, such as "coins", is added.
  auto owns = [](json extra) {
    json p = kOwnsTheFirstHero;
    for (auto& [k, v] : extra.items()) p[k] = v;
    return p;
  };
  // The price boundary is tested from both sides. Tessa Vale costs 500: with 500 coins the
  // purchase goes through and leaves 0, with 499 it is refused and all 499 remain. Cases that call
  // a method directly do so because the button is disabled, to show that the method refuses by
  // itself.
  const Case cases[] = {
      {"opens on hero 0, owned and selected", owns({{"coins", 0}}), json::array(),
       {{"charNameText", "Grimhold"}, {"costText", "Purchased."}, {"purchase", false}, {"selectCharacter", false},
        {"selectCharacter Label", "Selected"}},
       {{"selectedHero", 0}}, {{"watchVideoPanel", false}}},
      {"opens on the selected hero, not the first", owns({{"Tessa Vale", "purchased"}, {"selectedHero", 1}}),
       json::array(), {{"charNameText", "Tessa Vale"}, {"selectCharacter", false}, {"selectCharacter Label", "Selected"}},
       {{"selectedHero", 1}}, json::object()},
      {"prev wraps to the last hero", owns({{"coins", 10}}), {click("prev")},
       {{"charNameText", "Nightreed"}, {"costText", "3000"}, {"purchase", true}, {"selectCharacter", false},
        {"selectCharacter Label", "Select"}},
       json::object(), json::object()},
      {"coins equal to the price buy the hero and select it", owns({{"coins", 500}}), {click("next"), click("purchase")},
       {{"charNameText", "Tessa Vale"}, {"costText", "Purchased."}, {"coinsText", "0"}, {"purchase", false},
        {"selectCharacter", false}, {"selectCharacter Label", "Selected"}},
       {{"coins", 0}, {"Tessa Vale", "purchased"}, {"selectedHero", 1}}, {{"watchVideoPanel", false}}},
      {"one coin short opens the offer and stores nothing", owns({{"coins", 499}}), {click("next"), click("purchase")},
       {{"costText", "500"}, {"coinsText", "499"}, {"purchase", true},
        {"watchVideoText", "Not Enough Coins, Would You Like To Watch Video And Earn Coins For Free?"}},
       {{"coins", 499}, {"Tessa Vale", "false"}, {"selectedHero", 0}}, {{"watchVideoPanel", true}}},
      {"an owned hero is not bought again", owns({{"coins", 5000}, {"Tessa Vale", "purchased"}}),
       {click("next"), {{"call", {{"object", "heroManager"}, {"component", "heroManager"}, {"method", "purchase"}}}}},
       {{"costText", "Purchased."}, {"coinsText", "5000"}}, {{"coins", 5000}, {"selectedHero", 0}},
       {{"watchVideoPanel", false}}},
      {"the free hero can be selected on the first visit", json(nullptr),
       {setField("heroManager", "heroManager", "totalCoins", 500), click("next"), click("purchase"), click("prev"),
        click("selectCharacter")},
       {{"charNameText", "Grimhold"}, {"selectCharacter", false}, {"selectCharacter Label", "Selected"}},
       {{"selectedHero", 0}, {"Tessa Vale", "purchased"}},
       json::object()},
      {"select on a hero not owned is disabled and does nothing", owns({{"coins", 0}}),
       {click("next"),  // a click would be refused: the button is disabled
        {{"call", {{"object", "heroManager"}, {"component", "heroManager"}, {"method", "selectCharacter"}}}}},
       {{"charNameText", "Tessa Vale"}, {"selectCharacter", false}, {"selectCharacter Label", "Select"}},
       {{"selectedHero", 0}}, json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Player player;
    // No file is written for a null, so the game has to create the roster's keys itself before the
    // steps use them.
    if (!c.prefs.is_null()) player.preset(c.prefs);
    json steps = {{{"load", "mainMenu"}}, {{"frames", 2}}, click("showCharSelection"), {{"frames", 1}}};
    for (const auto& s : c.steps) steps.push_back(s);
    // One more frame, so that labels and buttons are read after the last step has had a chance to
    // show in them.
    steps.push_back({{"frames", 1}});
    steps.push_back({{"dump", {{"fields", fields}, {"prefs", true}, {"log", true}, {"active", {"watchVideoPanel"}}}}});
    const json d = player.play(steps);
    ASSERT_EQ(d.size(), 1u);
    for (auto& [name, want] : c.shown.items()) EXPECT_EQ(field(d[0], name), want) << name;
    for (auto& [key, want] : c.stored.items()) EXPECT_EQ(d[0]["prefs"][key], want) << key;
    for (auto& [panel, want] : c.active.items()) EXPECT_EQ(d[0]["active"][panel], want) << panel;
    // A case that says nothing about the panel gets the default true here and skips the check. It
    // runs only where the offer is expected to stay closed, and then the matching log line must be
    // absent too.
    if (c.active.value("watchVideoPanel", true) == false)
      EXPECT_FALSE(logged(d[0], "Not enough coins, watch video to earn free coins."));
  }
}

// The menu's plinth shows the selected hero, at the start and after browsing the shop,
// whether it is closed by its button or by Escape.
TEST(Roster, ThePlinthShowsTheSelectedHero) {
  Player player;
  json prefs = kOwnsTheFirstHero;
  prefs["Tessa Vale"] = "purchased";
  prefs["selectedHero"] = 1;
  player.preset(prefs);
  // Tessa Vale is selected, so "next" browses to Skyforge and "prev" to Grimhold. These are the
  // two previews that would be left standing if closing the shop did not restore the selected
  // hero.
  const json heroes = {"Grimhold Preview", "Tessa Vale Preview", "Skyforge Preview"};
  // The same button opens and closes the shop, so its second click is the closing one; the second
  // round closes with Escape instead.
  const json d = player.play({
      {{"load", "mainMenu"}},
      {{"frames", 2}},
      {{"dump", {{"active", heroes}}}},
      click("showCharSelection"),
      click("next"),
      click("showCharSelection"),
      {{"frames", 1}},
      {{"dump", {{"active", heroes}}}},
      click("showCharSelection"),
      click("prev"),
      {{"press", "escape"}},
      {{"frames", 2}},
      {{"dump", {{"active", heroes}}}},
  });
  ASSERT_EQ(d.size(), 3u);
  const json selected = {{"Grimhold Preview", false}, {"Tessa Vale Preview", true}, {"Skyforge Preview", false}};
  EXPECT_EQ(d[0]["active"], selected) << "at the start";
  EXPECT_EQ(d[1]["active"], selected) << "after browsing, closed by its button";
  EXPECT_EQ(d[2]["active"], selected) << "after browsing, closed by Escape";
}

// A level started on its own on a fresh store places the free hero.
TEST(Roster, ALevelStartedOnAFreshStorePlacesTheFreeHero) {
  // No preset, and the level is loaded without passing through the menu, so no stored choice of
  // hero exists when the level looks for one.
  Player player;
  const json d = player.play({
      {{"load", "env"}},
      {{"frames", 2}},
      {{"dump", {{"active", {"Grimhold", "Tessa Vale"}}, {"log", true}, {"positions", {"Grimhold", "Start Point 1"}}}}},
  });
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]["active"], (json{{"Grimhold", true}, {"Tessa Vale", false}}));
  EXPECT_FALSE(logged(d[0], "Selected player is null."));
  // Being active is not enough: the hero must also stand at the first level's start.
  EXPECT_EQ(d[0]["positions"]["Grimhold"][0], d[0]["positions"]["Start Point 1"][0]);
}

TEST(Roster, TheLevelPlacesTheBoughtHero) {
  Player player;
  json prefs = kOwnsTheFirstHero;
  // Exactly Skyforge's price, so the purchase leaves 0 coins.
  prefs["coins"] = 1500;
  player.preset(prefs);
  // The hero is bought but never selected by a separate step: buying selects it, and the level
  // started next must place that one and not the hero chosen before.
  const json d = player.play({
      {{"load", "mainMenu"}},
      {{"frames", 2}},
      click("showCharSelection"),
      click("next"),
      click("next"),
      click("purchase"),
      {{"load", "env"}},
      {{"frames", 2}},
      {{"dump", {{"active", {"Grimhold", "Skyforge"}}, {"prefs", true}}}},
  });
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]["active"], (json{{"Grimhold", false}, {"Skyforge", true}}));
  EXPECT_EQ(d[0]["prefs"]["coins"], 0);
}

// Either answer is remembered across starts; Options change it afterwards.
TEST(Consent, ADeclineIsRememberedAndOptionsChangeTheAnswer) {
  Player player;
  // The look at the entry screen is shared by all three starts, so each is judged by the same
  // panels and prefs.
  const json entry = {{"dump", {{"active", {"ConsentScreen", "loading_Main"}}, {"prefs", true}}}};
  json d = player.play({entry, click("ConsentDecline"), {{"frames", 2}}, {{"dump", {{"scene", true}, {"prefs", true}}}}});
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0]["active"], (json{{"ConsentScreen", true}, {"loading_Main", false}})) << "a first start asks";
  EXPECT_EQ(d[1]["scene"]["name"], "mainMenu");
  // Both answers have to differ from an absent key, which is what makes the game ask: 1 is yes, 2
  // is no.
  EXPECT_EQ(d[1]["prefs"]["ConsentDialouge"], 2) << "a decline has its own value, not 1";

  const json label = text("toggleConsent Label");
  // The second start on the same data folder. Its four dumps are the entry screen, the label as
  // stored, and the label after each of two clicks.
  d = player.play({
      entry,
      {{"until", {{"scene", "mainMenu"}}}, {"max", 10}},  // the splash leads on by itself
      click("showOptions"),
      {{"frames", 1}},
      {{"dump", {{"fields", {label}}}}},
      click("toggleConsent"),
      {{"frames", 1}},
      {{"dump", {{"fields", {label}}, {"prefs", true}, {"log", true}}}},
      click("toggleConsent"),
      {{"frames", 1}},
      {{"dump", {{"fields", {label}}, {"prefs", true}}}},
  });
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0]["active"], (json{{"ConsentScreen", false}, {"loading_Main", true}})) << "answered: not asked again";
  // The label starts from the stored decline, not from a default.
  EXPECT_EQ(field(d[1], "toggleConsent Label"), "Off");
  EXPECT_EQ(field(d[2], "toggleConsent Label"), "On");
  EXPECT_EQ(d[2]["prefs"]["ConsentDialouge"], 1);
  EXPECT_TRUE(logged(d[2], "Personalised ads: on"));
  // The second click leads back to the decline and stores 2 again rather than removing the key, so
  // the player is not asked anew.
  EXPECT_EQ(field(d[3], "toggleConsent Label"), "Off");
  EXPECT_EQ(d[3]["prefs"]["ConsentDialouge"], 2);

  // Options saved it: the next start still knows.
  d = player.play(json::array({entry}));
  // A third start, whose one step is wrapped as an array so that it is read as a list of steps. It
  // sees the value last set in the options.
  EXPECT_EQ(d[0]["prefs"]["ConsentDialouge"], 2);
  EXPECT_EQ(d[0]["active"]["ConsentScreen"], false);
}

}  // namespace
