// The game binary's scripted-session door, end to end: the format others rely on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/support/run_binary.h"
#include "tests/support/temp_runtime.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

using testing_support::Outcome;

// Keeps the exit code and the output together, so each check on the code can print what the binary
// said when it fails.
Outcome run(const std::string& args) { return testing_support::runBinary(ROARSTRIKE_BINARY, args); }

// A missing or malformed file makes the parse throw, which fails the calling test at that point
// rather than handing back an empty value for later checks to trip over.
json readJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

// A step that fails is recorded under its number, counted from 0, and the session goes on. The
// script puts its bad steps last, yet the exit code is still expected to be 0.
TEST(Cli, ScriptedSessionWritesDumpsAndErrors) {
  TempDir dir;
  dir.write("steps.json", R"({"steps": [
    {"frames": 3},
    {"dump": {"scene": true, "time": true}},
    {"load": "mainMenu"},
    {"wait": 0.5},
    {"dump": {"scene": true, "time": true, "active": ["nobody"]}},
    {"load": "nowhere"},
    {"jump": 1}
  ]})");
  auto data = dir.path() / "data";
  // The fixed frame length makes the game time in the dumps exact arithmetic, independent of how
  // fast the machine runs.
  Outcome r = run("--headless --script " + (dir.path() / "steps.json").string() + " --out " +
              (dir.path() / "out.json").string() + " --data-dir " + data.string() + " --dt 0.05");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  json out = readJson(dir.path() / "out.json");
  // An assert, because the lines below index both dumps.
  ASSERT_EQ(out["dumps"].size(), 2u) << out.dump(2);
  EXPECT_EQ(out["dumps"][0]["scene"], json({{"name", "entry"}, {"index", 0}}));
  // Three frames of 0.05 s give 0.15. The second dump adds the 0.5 s wait and reads 0.65, so
  // loading the scene in between costs no game time.
  EXPECT_NEAR(out["dumps"][0]["time"].get<double>(), 0.15, 1e-9);
  EXPECT_EQ(out["dumps"][1]["scene"], json({{"name", "mainMenu"}, {"index", 1}}));
  EXPECT_NEAR(out["dumps"][1]["time"].get<double>(), 0.65, 1e-9);
  EXPECT_EQ(out["dumps"][1]["active"]["nobody"], false);
  std::vector<int> steps;
  for (auto& e : out["errors"]) steps.push_back(e["step"]);
  // Step 4 is the dump that asks for the object "nobody": it gives false in the dump and an error
  // as well. Step 5 loads an unknown scene and step 6 is of an unknown kind.
  EXPECT_EQ(steps, (std::vector<int>{4, 5, 6})) << out["errors"].dump(2);
}

TEST(Cli, BadInvocationsSayWhatWasWrong) {
  struct Case {
    std::string args;
    int exitCode;
    // A part of the expected output, searched for anywhere in it, so the wording around it may
    // change freely.
    std::string says;
  } cases[] = {
      {"--frobnicate", 2, "unknown option '--frobnicate'"},
      {"--dt", 2, "--dt needs a value"},
      {"--dt -1", 2, "--dt takes a positive number"},
      {"--out x.json", 2, "--out needs --script"},
      {"--script /nonexistent/steps.json", 2, "cannot read the script /nonexistent/steps.json"},
      {"--dt 1e-300", 2, "--dt is at least 0.0001 s"},
      {"--seed -3", 2, "--seed takes a whole number from 0 to 18446744073709551615, not '-3'"},
      {"--seed 18446744073709551616", 2, "--seed takes a whole number"},
      {"--seed 1.5", 2, "--seed takes a whole number"},
      {"--script s.json --screenshot x.png", 2, "--screenshot does not go with --script"},
      {"--content /nonexistent --validate", 1, "content folder '/nonexistent' does not exist"},
      {"--content '' --validate", 2, "--content needs a value, not an empty text"},
      {"--screenshot shot.txt", 2, "--screenshot writes a PNG: name the file .png, not 'shot.txt'"},
      // Refused before the level is played.
      {"--autoplay 1 --headless --out /nonexistent/out.json", 2,
       "--out /nonexistent/out.json: the folder /nonexistent does not exist"},
  };
  // Misused options end with 2, while a content folder that does not exist under --validate ends
  // with 1. The large seed is one past the greatest unsigned 64-bit number, which the -3 case
  // names as the upper limit.
  for (auto& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

// The binary's help lists what the binary takes, each option once.
TEST(Cli, HelpListsEachOptionOnceAndOnlyTheBinarysOwn) {
  Outcome r = run("--help");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::istringstream lines(r.output);
  std::map<std::string, int> seen;
  // An option line starts with two spaces and two dashes. The name runs from column 2 to the next
  // space: for "  --seed N" the space is at 8, so 6 characters give "--seed". With no further
  // space the length is huge and substr stops at the line's end.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("  --", 0) == 0) ++seen[line.substr(2, line.find(' ', 2) - 2)];
  for (auto& [option, n] : seen) EXPECT_EQ(n, 1) << option;
  EXPECT_EQ(seen.count("--bench"), 0u) << "only ./play takes --bench";
  // The help may still mention the option as part of the ./play command; such a line is not
  // counted above because it does not start with the option.
  EXPECT_NE(r.output.find("./play --bench"), std::string::npos);
  Outcome bench = run("--bench");
  EXPECT_EQ(bench.exitCode, 2) << bench.output;
}

// A TMPDIR that names no folder used to abort the bot's run before it started.
TEST(Cli, TheBotPlaysWithATmpdirThatIsNoFolder) {
  // Two seconds are too few to ask for a win, so the checks look only at whether the run got as
  // far as reporting on the level.
  Outcome r = testing_support::runBinary(std::string("TMPDIR=/nonexistent ") + ROARSTRIKE_BINARY,
                                         "--autoplay 1 --headless --seconds 2");
  // 134 is how a shell reports SIGABRT, 128 + 6, the signal that an uncaught C++ exception ends
  // in.
  EXPECT_NE(r.exitCode, 134) << r.output;
  EXPECT_EQ(r.output.find("filesystem error"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("autoplay: level 1"), std::string::npos) << r.output;
}

// Four files carry a fault and all four must be named by one run, so validation has to carry on
// after the first. Each message gives the file and then the JSON pointer to the faulty value.
TEST(Cli, ValidateNamesEveryFaultAndFailsOnIt) {
  TempDir content;
  content.write("project.json", R"({"scenes": ["entry"]})");
  content.write("scenes/entry.json", R"({"objects": [{"name": "A", "tag": "Nope"}]})");
  content.write("templates/broken.json", R"({"object": {"components": [{"type": "NoSuchType"}]}})");
  content.write("rigs/odd.json", R"({"object": {"tag": "Nope"}})");  // a template outside templates/
  content.write("animation/short.clip.json", R"({"length": -1, "bones": {"Arm": {}}})");
  Outcome r = run("--validate --content " + content.path().string());
  EXPECT_EQ(r.exitCode, 1) << r.output;
  const std::string dir = content.path().string() + "/";  // messages name the real files
  EXPECT_NE(r.output.find(dir + "scenes/entry.json: /objects/0/tag: unknown tag 'Nope'"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(dir + "templates/broken.json: /object/components/0/type: unknown component type 'NoSuchType'"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(dir + "rigs/odd.json: /object/tag: unknown tag 'Nope'"), std::string::npos) << r.output;
  // Only the file and the pointer are fixed here; the words that explain the bad length are left
  // open.
  EXPECT_NE(r.output.find(dir + "animation/short.clip.json: /length"), std::string::npos) << r.output;
}

// Windowed runs use SDL's offscreen driver (Mesa draws, no display needed). Under the
// address sanitizer Mesa's allocations would read as leaks of the game.
const std::string kWindowEnv = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ";

// The same steps in a window: the same dumps as headless, and the screenshot step saves
// the picture of the frame it follows (relative to the current folder).
TEST(Cli, ScriptedSessionRunsInAWindowAndTakesScreenshots) {
  // Both runs share this folder and its steps.json, and write to different result files so that
  // the two can be compared afterwards.
  TempDir dir;
  dir.write("steps.json", R"({"steps": [
    {"load": "mainMenu"},
    {"frames": 5},
    {"screenshot": "menu.png"},
    {"dump": {"scene": true, "time": true}}
  ]})");
  // A shell for the current folder and the environment.
  auto session = [&](const std::string& env, const std::string& args) {
    // The cd comes first because the script, the data folder, the result and the screenshot are
    // all given as relative paths. Standard error is joined in, so a failed check can print it
    // too.
    std::string cmd = "cd " + dir.path().string() + " && " + env + std::string(ROARSTRIKE_BINARY) +
                      " --script steps.json --size 320x180 --data-dir data " + args + " 2>&1";
    // -1 stays when the shell could not be started; a run ended by a signal gets it below too. No
    // exit code can equal it.
    Outcome r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  };
  Outcome windowed = session(kWindowEnv, "--out window.json");
  ASSERT_EQ(windowed.exitCode, 0) << windowed.output;
  Outcome headless = session("", "--headless --out headless.json");
  ASSERT_EQ(headless.exitCode, 0) << headless.output;

  json w = readJson(dir.path() / "window.json"), h = readJson(dir.path() / "headless.json");
  EXPECT_EQ(w["errors"], json::array()) << w.dump(2);
  EXPECT_EQ(w["dumps"], h["dumps"]) << "the window runs the same frames";
  // Headless, the screenshot step (number 2, counted from 0) has no picture to save. It becomes
  // the session's one error, and the dump after it is still taken.
  ASSERT_EQ(h["errors"].size(), 1u) << h.dump(2);
  EXPECT_EQ(h["errors"][0]["step"], 2);
  EXPECT_NE(h["errors"][0]["message"].get<std::string>().find("needs the window"), std::string::npos);

  std::ifstream png(dir.path() / "menu.png", std::ios::binary);
  unsigned char head[24] = {};
  // The first 24 bytes of a PNG are the 8-byte signature, the header chunk's length and type, then
  // width at 16 to 19 and height at 20 to 23. A missing or shorter file leaves the stream failed,
  // which the next check catches.
  png.read(reinterpret_cast<char*>(head), sizeof head);
  ASSERT_TRUE(png) << "no menu.png in the current folder\n" << windowed.output;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
  // The sizes are stored high byte first, and the two low bytes are enough here: 320 is 1 * 256 +
  // 64, and 180 fits in the last byte.
  EXPECT_EQ(head[18] << 8 | head[19], 320);
  EXPECT_EQ(head[22] << 8 | head[23], 180);
}

// SIGINT and SIGTERM end every long run between frames: exit 128 + the signal, the log
// says so, the prefs are saved, and a script still writes what it saw.
TEST(Cli, SignalsEndRunsInOrder) {
  TempDir dir;
  // The middle step waits a day of game time, so that the signal lands inside step 1 and the
  // second dump is not reached.
  dir.write("steps.json", R"({"steps": [{"dump": {"scene": true}}, {"wait": 86400}, {"dump": {"scene": true}}]})");
  const std::string bin = ROARSTRIKE_BINARY, data = (dir.path() / "data").string();
  const std::string script = " --script " + (dir.path() / "steps.json").string() + " --out " +
                             (dir.path() / "out.json").string() + " --data-dir " + data;
  struct Case {
    // The word "script" in `what` is more than a label: the loop looks for it to decide whether
    // out.json is checked.
    std::string what, command;
    int sig;
  } cases[] = {
      {"headless script", bin + " --headless" + script, SIGTERM},
      {"windowed script", kWindowEnv + bin + " --size 320x180" + script, SIGINT},
      {"windowed game", kWindowEnv + bin + " --size 320x180 --data-dir " + data, SIGTERM},
      {"headless game", bin + " --headless --data-dir " + data, SIGINT},
  };
  for (auto& c : cases) {
    // The four cases share one folder; a result left by the case before would otherwise pass for
    // this one's.
    std::filesystem::remove(dir.path() / "out.json");
    // Only the previous copy: the runtime loads it and holds values prefs.json lacks, so
    // an orderly quit writes prefs.json.
    std::filesystem::remove(dir.path() / "data" / "prefs.json");
    dir.write("data/prefs.prev.json", R"({"format": 1, "values": {"coins": 7}})");
    const std::string log = (dir.path() / "log.txt").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // exec replaces the shell with env, and env replaces itself with the game, so pid is the
      // game's own and the signal reaches it directly. env is also what takes the leading
      // NAME=value words of the windowed commands.
      execl("/bin/sh", "sh", "-c", ("exec env " + c.command + " > " + log + " 2>&1").c_str(), nullptr);
      // Reached only if execl fails. _exit leaves at once, so the forked copy does not go on
      // running the tests.
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well into its frames
    kill(pid, c.sig);
    int status = 0;
    pid_t done = 0;
    // WNOHANG makes waitpid return 0 while the child still runs; 200 rounds of 100 ms give it 20 s
    // to quit.
    for (int i = 0; i < 200 && done == 0; ++i) {
      done = waitpid(pid, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Killed and reaped before the next case, so no leftover process keeps using the shared data
    // folder.
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << c.what << ": still running 20 s after the signal";
      continue;
    }
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // Dying of the signal itself is a failure: the process must handle it and exit by its own
    // code, 130 for SIGINT and 143 for SIGTERM.
    ASSERT_TRUE(WIFEXITED(status)) << c.what << " died of signal " << WTERMSIG(status) << "\n" << text.str();
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.sig) << c.what << "\n" << text.str();
    const std::string name = c.sig == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_NE(text.str().find("stopped by " + name + "; quitting in order"), std::string::npos) << c.what << "\n" << text.str();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "prefs.json")) << c.what << ": prefs not saved\n" << text.str();
    if (c.what.find("script") != std::string::npos) {
      json out = readJson(dir.path() / "out.json");
      EXPECT_EQ(out["dumps"].size(), 1u) << c.what << ": " << out.dump(2);
      // The interrupted wait is reported as the error of its own step, with the signal's name, and
      // nothing is reported for the dump after it.
      EXPECT_EQ(out["errors"], (json::array({{{"step", 1}, {"message", "the session was stopped before its end: " + name}}})))
          << c.what;
    }
  }
}

}  // namespace
