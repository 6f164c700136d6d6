// --validate and the game's start-up, through the binary: every file the game reads, every
// fault named with the real path, and files that used to crash it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

using testing_support::Outcome;

// Starts the binary as a new process with these arguments; the tests judge only the exit code, the
// printed text and the files left behind.
Outcome run(const std::string& args) { return testing_support::runBinary(ROARSTRIKE_BINARY, args); }

// A content folder that starts, a data folder and a config folder, all throwaway.
struct Game {
  // Writes a minimal content folder. A test overwrites or adds files before it calls run, so a
  // fault in the output comes from what that test wrote.
  Game() {
    content.write("project.json", R"({"scenes": ["entry"]})");
    content.write("scenes/entry.json", R"({"objects": []})");
    content.write("settings.json", R"({"values": {"appVersion": "1.0"}})");
  }
  // Only the path of settings.json in the config folder is passed, and the constructor does not
  // create that file: a run without it must still start. The player's input.json is picked up from
  // the same folder, which the broken config test relies on.
  std::string args() const {
    return "--content " + content.path().string() + " --data-dir " + data.path().string() + " --config " +
           (config.path() / "settings.json").string();
  }
  // The start of a fault message: at("input.json") gives the content folder's path, then
  // "/input.json: ". What follows is either a path inside the JSON, such as /buttons/Fly, or the
  // fault itself.
  std::string at(const std::string& relative) const { return content.path().string() + "/" + relative + ": "; }
  TempDir content, data, config;
};

// Counts matches, overlapping ones included, because each search resumes one character after the
// last match began: "aa" occurs twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Validate, ListsEveryFaultOfEveryFileWithItsRealPath) {
  Game g;
  g.content.write("settings.json", R"({"values": {"appVersion": 1, "packageId": ["x"]}})");
  // The two buttons fail at different depths. Jump is a list, so its bad entry is named by index
  // as /buttons/Jump/0; Fly is a plain string, so the fault is on the button itself.
  g.content.write("input.json", R"({"buttons": {"Jump": ["spcae"], "Fly": "f"}})");
  // The misspelt key is deliberate and the expected line repeats it, so correcting the spelling
  // here would break the test.
  g.content.write("navigation.json", R"({"cellSize": -1, "agentHieght": 2})");
  g.content.write("project.json", R"({"scenes": ["entry"], "tags": ["A", "A"]})");
  g.content.write("scenes/entry.json", R"({"objects": [{"tag": "Nope"}, {"layer": "Lava"}]})");
  g.content.write("rigs/a.model.json", R"({"parts": [{"shape": "cube"}, {"shape": "box", "colour": 3}]})");
  std::string deep;
  // Builds 20000 nested children lists, each opening closed again by the second loop. The text is
  // therefore valid JSON, and its depth is the only thing wrong with it. The expected line holds
  // just the start of the long path that is reported.
  for (int i = 0; i < 20000; ++i) deep += R"({"children": [)";
  for (int i = 0; i < 20000; ++i) deep += "]}";
  g.content.write("scenes/deep.json", R"({"objects": [)" + deep + "]}");
  g.config.write("settings.json", "{\"values\": ");  // the player's own: a warning

  Outcome r = run("--validate " + g.args());
  EXPECT_EQ(r.exitCode, 1) << r.output;
  const std::string expected[] = {
      g.at("settings.json") + "/values/appVersion: number, not a string",
      g.at("settings.json") + "/values/packageId: array, not a string",
      g.at("input.json") + "/buttons/Fly: expected a list of input names",
      g.at("input.json") + "/buttons/Jump/0: unknown input \"spcae\"",
      g.at("navigation.json") + "/agentHieght: unknown key",
      g.at("navigation.json") + "/cellSize: must be a number above 0",
      g.at("project.json") + "/tags/1: 'A' is listed twice",
      g.at("scenes/entry.json") + "/objects/0/tag: unknown tag 'Nope'",
      g.at("scenes/entry.json") + "/objects/1/layer: unknown layer 'Lava'",
      g.at("rigs/a.model.json") + "/parts/0/shape: \"cube\" is not one of",
      g.at("rigs/a.model.json") + "/parts/1/colour: expected [r, g, b]",
      g.at("scenes/deep.json") + "/objects/0/children/0/children/0/",
      "warning: settings: " + (g.config.path() / "settings.json").string() + ": not valid JSON at line 1",
  };
  // Exactly one match is wanted, so a fault reported twice fails the test as surely as a missing
  // one.
  for (auto& line : expected) EXPECT_EQ(count(r.output, line), 1u) << line << "\n" << r.output;
  // The list above has 13 lines, but the broken player config is only a warning, which leaves 12
  // faults in the total.
  EXPECT_NE(r.output.find("validate: 12 faults in " + g.content.path().string()), std::string::npos) << r.output;
  // Messages must use the throwaway folder's real path. This check works only while that path does
  // not itself contain "content/".
  EXPECT_EQ(r.output.find("content/"), std::string::npos) << "no made-up paths:\n" << r.output;
}

// Files that used to abort or fill memory: each is one fault naming the file, and the
// rest of the content is still checked.
TEST(Validate, LinkLoopsDevicesPipesAndHugeFilesAreFaultsNotCrashes) {
  // The fault text also decides how the file is made: the loop looks for "symbolic", "device" or
  // "pipe" in it, and anything else becomes the oversized file. Rewording a message here can
  // change the setup as well.
  struct Case {
    std::string file;
    std::string fault;
  } cases[] = {
      {"scenes/entry.json", "cannot be read: Too many levels of symbolic links"},  // links to itself
      {"templates/loop", "cannot be read: Too many levels of symbolic links"},     // a folder that links to itself
      {"templates/zero.json", "is not a regular file (a device)"},
      {"settings.json", "is not a regular file (a device)"},
      {"input.json", "is not a regular file (a device)"},
      {"navigation.json", "is not a regular file (a device)"},
      {"rigs/pipe.model.json", "is not a regular file (a pipe)"},
      {"templates/huge.json", "is 67108865 bytes, more than the 64 MiB a file of this kind may hold"},
  };
  for (auto& c : cases) {
    Game g;
    const fs::path file = g.content.path() / c.file;
    fs::create_directories(file.parent_path());
    // The constructor has already written scenes/entry.json and settings.json, and creating a link
    // or pipe over an existing file fails. For the other cases there is nothing to remove, which
    // is not an error.
    fs::remove(file);
    if (c.fault.find("symbolic") != std::string::npos) fs::create_symlink(file, file);
    else if (c.fault.find("device") != std::string::npos) fs::create_symlink("/dev/zero", file);
    else if (c.fault.find("pipe") != std::string::npos) ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    else {
      g.content.write(c.file, "");
      // 64 << 20 is 67108864 bytes, exactly 64 MiB; one more gives the 67108865 in the expected
      // message, the smallest size over the limit.
      fs::resize_file(file, (64u << 20) + 1);  // sparse
    }
    Outcome r = run("--validate " + g.args());
    EXPECT_EQ(r.exitCode, 1) << c.file << "\n" << r.output;
    EXPECT_NE(r.output.find(g.at(c.file) + c.fault), std::string::npos) << c.file << "\n" << r.output;
  }
}

// Models are checked whole (shapes, sizes, part count, and bones against the renderer's
// object that draws them) and every image is decoded, so nothing --validate passes fails
// or crawls in the game.
TEST(Validate, ModelsAndImagesAreCheckedWhole) {
  // Bone paths are looked up below the object that carries the MeshRenderer, here Bot, so "Hips"
  // resolves and "Hips/Nowhere" does not.
  const std::string renderer = R"({"object": {"name": "Bot", "components": [{"type": "MeshRenderer",
      "fields": {"shape": "model", "model": "rigs/bot.model.json"}}], "children": [{"name": "Hips"}]}})";
  auto model = [](const std::string& part) { return R"({"parts": [)" + part + "]}"; };
  std::string many;
  // 257 parts is one over the limit of 256; each part but the first is preceded by a comma.
  for (int i = 0; i < 257; ++i) many += std::string(i ? "," : "") + R"({"shape": "box"})";
  // A PNG signature and header claiming 5000 x 8 pixels.
  const std::string wide = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x13\x88\0\0\0\x08\x08\x06\0\0\0", 29) +
                           std::string(4, '\0');
  struct Case {
    std::string file, text, fault;  // fault: where and what, after the file's name
    // A second text the output must hold. Only the bone case sets it, since that message begins
    // with the template and its object and names the model file after them.
    std::string also = "";
  } cases[] = {
      {"rigs/bot.model.json", model(R"({"shape": "box", "bone": "Hips/Nowhere"})"), "templates/bot.json: object 'Bot': ",
       "rigs/bot.model.json: /parts/0/bone: no object 'Hips/Nowhere' below 'Bot'"},
      {"rigs/bot.model.json", model(R"({"shape": "box", "size": [-1, 1, 1]})"),
       "rigs/bot.model.json: /parts/0/size: each number must be above 0 and at most 1000 m, not [-1,1,1]"},
      {"rigs/bot.model.json", model(R"({"shape": "box", "size": [1e38, 1, 1]})"),
       "rigs/bot.model.json: /parts/0/size: each number must be above 0"},
      {"rigs/bot.model.json", model(R"({"shape": "box", "offset": [0, 5000, 0]})"),
       "rigs/bot.model.json: /parts/0/offset: each number must be within 1000 m"},
      {"rigs/bot.model.json", model(many), "rigs/bot.model.json: /parts: 257 parts, more than the 256 a model may have"},
      {"ui/empty.png", "", "ui/empty.png: cannot read the image"},
      {"ui/junk.png", "\x89PNG\r\n\x1a\nnot an image at all", "ui/junk.png: cannot read the image"},
      {"ui/wide.png", wide, "ui/wide.png: is 5000x8 pixels; an image may be at most 4096 on a side"},
  };
  for (auto& c : cases) {
    Game g;
    g.content.write("templates/bot.json", renderer);
    // A sound model goes in first. The model cases then overwrite it, while the image cases leave
    // it, so the image alone accounts for their exit code of 1.
    g.content.write("rigs/bot.model.json", model(R"({"shape": "box", "bone": "Hips"})"));
    g.content.write(c.file, c.text);
    Outcome r = run("--validate " + g.args());
    EXPECT_EQ(r.exitCode, 1) << c.file << "\n" << r.output;
    EXPECT_NE(r.output.find(g.content.path().string() + "/" + c.fault), std::string::npos) << c.fault << "\n" << r.output;
    EXPECT_NE(r.output.find(c.also), std::string::npos) << c.also << "\n" << r.output;
  }
  // The control for the loop: the same template and model without a bad file must exit with 0.
  Game g;  // the sound model passes
  g.content.write("templates/bot.json", renderer);
  g.content.write("rigs/bot.model.json", model(R"({"shape": "box", "bone": "Hips"})"));
  Outcome r = run("--validate " + g.args());
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(Validate, BrokenContentSettingsStopTheGameABrokenConfigDoesNot) {
  {
    Game g;
    g.content.write("settings.json", "this is not JSON");
    Outcome r = run("--headless --seconds 0.1 " + g.args());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("settings: " + g.content.path().string() + "/settings.json: not valid JSON at line 1"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("cannot be used"), std::string::npos) << r.output;
  }
  // Two ways to be unusable: a number beyond the largest double (about 1.8e308) and a text that
  // stops before its brackets close. Both must be reported as invalid JSON, and the game still
  // exits with 0.
  for (const char* config : {R"({"values": {"appVersion": 1e400}})", "{\"values\": {"}) {
    SCOPED_TRACE(config);
    Game g;
    g.config.write("settings.json", config);
    g.config.write("input.json", R"({"buttons": {"Jump": [-1e400]}})");
    Outcome r = run("--headless --seconds 0.1 " + g.args());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find((g.config.path() / "settings.json").string() + ": not valid JSON"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("the game's own settings are used"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find((g.config.path() / "input.json").string() + ": not valid JSON: number overflow"),
              std::string::npos)
        << r.output;
  }
}

// Used to abort at every start, then cost the whole file; now only that key is held back,
// kept in the file as it was, and the rest loads.
TEST(Validate, PrefsWithANumberBeyondADoubleKeepThatValueAndLoadTheRest) {
  Game g;
  g.data.write("prefs.json", R"({"format": 1, "values": {"coins": 1e400, "level": 2}})");
  // An intact earlier copy with other coins. Falling back to it would lose level, so the output
  // must not mention a previous copy.
  g.data.write("prefs.prev.json", R"({"format": 1, "values": {"coins": 7}})");
  Outcome r = run("--headless --seconds 0.1 " + g.args());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("key 'coins' holds \"1e400\", which is not valid JSON: number overflow parsing '1e400'"),
            std::string::npos)
      << r.output;
  // The one key is level; coins is held back.
  EXPECT_NE(r.output.find("loaded 1 key from"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("previous copy"), std::string::npos) << r.output;
  // Counts files set aside as corrupt. There must be none, because one bad value does not condemn
  // the whole file.
  int asides = 0;
  for (auto& e : fs::directory_iterator(g.data.path()))
    asides += e.path().filename().string().starts_with("prefs.json.corrupt-");
  EXPECT_EQ(asides, 0);
  std::stringstream saved;
  saved << std::ifstream(g.data.path() / "prefs.json").rdbuf();
  // Compared as text, since 1e400 cannot be held as a double: the game has to keep the original
  // characters.
  EXPECT_NE(saved.str().find("\"coins\": 1e400"), std::string::npos) << saved.str();
}

TEST(Validate, ADeepListInAScriptStepIsRefused) {
  Game g;
  // The 100000 brackets are never closed, so the nesting limit of 128 must stop the reader long
  // before the end of the text. The first step is sound, which is why the fault is at /steps/1.
  g.config.write("steps.json", R"({"steps": [{"frames": 1}, {"set": {"value": )" + std::string(100000, '[') + "}}]}");
  Outcome r = run("--headless --script " + (g.config.path() / "steps.json").string() + " " + g.args());
  // A refused script exits with 2, unlike the 1 for content faults. Only the first 2000 characters
  // are printed on failure, as the reported path can be very long.
  EXPECT_EQ(r.exitCode, 2) << r.output.substr(0, 2000);
  EXPECT_NE(r.output.find("/steps/1/set/value/0/0/0/"), std::string::npos) << r.output.substr(0, 2000);
  EXPECT_NE(r.output.find("nest deeper than 128 levels"), std::string::npos) << r.output.substr(0, 2000);
}

}  // namespace
