// The bot plays whole levels headless through the game binary, on its own throwaway
// progress: level 1, and level 4 with the first super soldier, whose blow it must
// step out of.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <nlohmann/json.hpp>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

struct Expected {
  int level;
  int kills;       // the whole group, the super soldier too
  double seconds;  // the level's clock
  bool dataDir;    // play on a given data folder, which keeps the win
};

void playsAndWins(const Expected& e) {
  TempDir dir;
  const auto home = dir.path() / "home", tmp = dir.path() / "tmp";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(tmp);
  const auto out = dir.path() / "result.json";
  // The player's own data home and config stay untouched; the bot's folder is made in
  // TMPDIR and removed again.
  const std::string env = "env HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() +
                          " XDG_CONFIG_HOME=" + (home / "config").string() + " TMPDIR=" + tmp.string() + " ";
  const auto data = dir.path() / "data";
  const auto r = testing_support::runBinary(env + ROARSTRIKE_BINARY,
                                            "--autoplay " + std::to_string(e.level) + " --headless --out " + out.string() +
                                                (e.dataDir ? " --data-dir " + data.string() : ""));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const json result = json::parse(std::ifstream(out));
  EXPECT_EQ(result["level"], e.level);
  EXPECT_EQ(result["won"], true);
  EXPECT_EQ(result["deaths"], 0);
  EXPECT_GE(result["kills"].get<int>(), e.kills) << result.dump();
  EXPECT_GT(result["heroHealth"].get<double>(), 0);
  EXPECT_GT(result["seconds"].get<double>(), 0);
  EXPECT_LE(result["seconds"].get<double>(), e.seconds);
  for (const char* key : {"level", "won", "seconds", "heroHealth", "kills", "deaths"}) EXPECT_TRUE(result.contains(key)) << key;
  EXPECT_EQ(result["skill"], "expert");
  EXPECT_EQ(result["saved"], true);
  EXPECT_FALSE(result.contains("saveError"));
  EXPECT_NE(r.output.find("autoplay: level " + std::to_string(e.level) + " won"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(home / "data" / "roarstrike")) << "the player's progress was touched";
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the bot's progress folder was left behind";
  if (e.dataDir) {
    // The given folder keeps what the win earned: the next level and the coins.
    const json prefs = json::parse(std::ifstream(data / "prefs.json"))["values"];
    EXPECT_EQ(prefs["level"], e.level) << prefs.dump();
    EXPECT_GE(prefs["coins"].get<int>(), 100) << prefs.dump();
  } else {
    EXPECT_FALSE(std::filesystem::exists(data));
  }
}

TEST(Autoplay, WinsTheFirstLevel) { playsAndWins({.level = 1, .kills = 4, .seconds = 90, .dataDir = false}); }

TEST(Autoplay, WinsTheFirstSuperSoldierLevelByLeavingItsDisc) { playsAndWins({.level = 4, .kills = 6, .seconds = 130, .dataDir = true}); }

// The first level is a level, not one blow: a new player's win takes at least a minute,
// and they do win it. One seed gives one game.
TEST(Autoplay, ANovicesWinOfTheFirstLevelTakesAtLeastAMinute) {
  TempDir dir;
  for (int seed : {1, 2, 3}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto out = dir.path() / ("novice" + std::to_string(seed) + ".json");
    const auto r = testing_support::runBinary(
        ROARSTRIKE_BINARY, "--autoplay 1 --skill novice --headless --seed " + std::to_string(seed) + " --out " + out.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json result = json::parse(std::ifstream(out));
    EXPECT_EQ(result["skill"], "novice");
    EXPECT_EQ(result["won"], true) << result.dump();
    EXPECT_GE(result["seconds"].get<double>(), 60) << result.dump();
    if (seed == 1) {
      const auto again = dir.path() / "again.json";
      testing_support::runBinary(ROARSTRIKE_BINARY, "--autoplay 1 --skill novice --headless --seed 1 --out " + again.string());
      EXPECT_EQ(json::parse(std::ifstream(again)), result) << "the same seed played another game";
    }
  }
}

// The bot reads the attacks' gauges as a player does; each gauge shows the cooldown of
// the key written on it.
TEST(Autoplay, TheHudGaugesShowTheCooldownOfTheKeyOnThem) {
  TempDir dir;
  dir.write("data/prefs.json", json{{"format", 1}, {"values", {{"Grimhold", "purchased"}, {"selectedHero", 0}, {"level", 0}}}}.dump());
  auto fill = [](const std::string& gauge) { return json{{"object", gauge}, {"component", "Image"}, {"field", "fillAmount"}}; };
  const json gauges = {fill("Jump Gauge"), fill("Punch Gauge"), fill("Roar Gauge"), fill("Lion Gauge")};
  const json steps = {
      {{"load", "env"}},
      {{"frames", 2}},
      {{"click", "showObjectiveDialogue"}},
      {{"frames", 2}},
      {{"dump", {{"fields", gauges}}}},
      {{"press", "k"}},
      {{"frames", 3}},
      {{"dump", {{"fields", gauges}}}},
      {{"press", "x"}},
      {{"hold", "r"}, {"for", 1.0}},
      {{"dump", {{"fields", gauges}}}},
  };
  dir.write("steps.json", json{{"steps", steps}}.dump());
  ASSERT_EQ(testing_support::runScript(ROARSTRIKE_BINARY, dir.path(), "ROARSTRIKE_ADS_ENABLED=false"), 0);
  const json out = json::parse(std::ifstream(dir.path() / "out.json"));
  ASSERT_EQ(out["errors"], json::array()) << out["errors"].dump(2);
  auto value = [&](int dump, int gauge) { return out["dumps"][dump]["fields"][gauge]["value"].get<double>(); };
  // At the start every attack is ready but the lion, which fills for its first seconds.
  EXPECT_DOUBLE_EQ(value(0, 0), 1);
  EXPECT_DOUBLE_EQ(value(0, 1), 1);
  EXPECT_DOUBLE_EQ(value(0, 2), 1);
  EXPECT_LT(value(0, 3), 0.9);
  // K is the jump attack: its gauge empties, the punch's stays full.
  EXPECT_LT(value(1, 0), 0.1);
  EXPECT_DOUBLE_EQ(value(1, 1), 1);
  // X is the punch; holding R burns the fuel.
  EXPECT_LT(value(2, 1), 0.2);
  EXPECT_LT(value(2, 2), 0.95);
}

// Progress that cannot be saved is not a result to trust: the result file says so with the
// reason and the exit code is 3, whatever the level's outcome.
TEST(Autoplay, ProgressThatCannotBeSavedIsInTheResultAndTheExitCode) {
  struct Case {
    const char* name;
    const char* dataDir;  // under the test's folder
    const char* reason;
  };
  const Case cases[] = {
      {"the data folder is a file", "file", "cannot create directory"},
      {"a folder where the temporary file goes", "data", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("file", "x");
    std::filesystem::create_directories(dir.path() / "data" / "prefs.json.tmp");
    const auto out = dir.path() / "result.json";
    const auto r = testing_support::runBinary(ROARSTRIKE_BINARY, "--autoplay 1 --headless --seconds 3 --out " + out.string() +
                                                                     " --data-dir " + (dir.path() / c.dataDir).string());
    EXPECT_EQ(r.exitCode, 3) << r.output;
    const json result = json::parse(std::ifstream(out));
    EXPECT_EQ(result["saved"], false) << result.dump();
    EXPECT_NE(result.value("saveError", "").find(c.reason), std::string::npos) << result.dump();
    EXPECT_NE(r.output.find("autoplay: the progress could not be saved: "), std::string::npos) << r.output;
  }
}

// The run's seed is named in the log, and the same one writes the same result file.
TEST(Autoplay, TheSameSeedWritesTheSameResult) {
  TempDir dir;
  std::string results[2];
  for (int i = 0; i < 2; ++i) {
    const auto out = dir.path() / ("r" + std::to_string(i) + ".json");
    const auto r = testing_support::runBinary(ROARSTRIKE_BINARY, "--autoplay 2 --headless --seed 31337 --out " + out.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("seed: 31337"), std::string::npos) << r.output;
    std::ifstream in(out);
    results[i].assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_FALSE(results[0].empty());
  EXPECT_EQ(results[1], results[0]);
}

TEST(Autoplay, ALevelOutsideTheListIsRefusedByName) {
  for (const char* arg : {"0", "9", "-1", "two", ""}) {
    const auto r = testing_support::runBinary(ROARSTRIKE_BINARY, std::string("--headless --autoplay ") + arg);
    EXPECT_EQ(r.exitCode, 2) << arg << "\n" << r.output;
    // Below 1 when the options are read; past the last of the level records once they are.
    const bool named = r.output.find("--autoplay takes a level counted from 1, not") != std::string::npos ||
                       r.output.find("--autoplay 9: there is no level 9; the levels are 1 to 8 (the records in ") !=
                           std::string::npos ||
                       r.output.find("--autoplay takes a whole number") != std::string::npos ||
                       r.output.find("--autoplay needs a value") != std::string::npos;
    EXPECT_TRUE(named) << arg << "\n" << r.output;
  }
  const auto r = testing_support::runBinary(ROARSTRIKE_BINARY, "--headless --autoplay 1 --script s.json");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("--autoplay does not go with --script"), std::string::npos) << r.output;
  const std::pair<const char*, const char*> skills[] = {
      {"--headless --autoplay 1 --skill master", "--skill takes novice, average or expert, not 'master'"},
      {"--headless --autoplay 1 --skill Novice", "--skill takes novice, average or expert, not 'Novice'"},
      {"--headless --autoplay 1 --skill", "--skill needs a value"},
      {"--headless --skill novice", "--skill sets how well the bot plays; it needs --autoplay"},
  };
  for (const auto& [args, says] : skills) {
    const auto s = testing_support::runBinary(ROARSTRIKE_BINARY, args);
    EXPECT_EQ(s.exitCode, 2) << args << "\n" << s.output;
    EXPECT_NE(s.output.find(says), std::string::npos) << args << "\n" << s.output;
  }
}

}  // namespace
