// The game binary's scripted-session door, end to end: the format others rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/temp_runtime.h"

using nlohmann::json;
using testing_support::TempDir;

namespace {

struct Outcome {
  int exitCode;
  std::string output;  // stdout and stderr
};

Outcome run(const std::string& args) {
  std::string cmd = std::string(ROARSTRIKE_BINARY) + " " + args + " 2>&1";
  Outcome r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

json readJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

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
  Outcome r = run("--headless --script " + (dir.path() / "steps.json").string() + " --out " +
              (dir.path() / "out.json").string() + " --data-dir " + data.string() + " --dt 0.05");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  json out = readJson(dir.path() / "out.json");
  ASSERT_EQ(out["dumps"].size(), 2u) << out.dump(2);
  EXPECT_EQ(out["dumps"][0]["scene"], json({{"name", "entry"}, {"index", 0}}));
  EXPECT_NEAR(out["dumps"][0]["time"].get<double>(), 0.15, 1e-9);
  EXPECT_EQ(out["dumps"][1]["scene"], json({{"name", "mainMenu"}, {"index", 1}}));
  EXPECT_NEAR(out["dumps"][1]["time"].get<double>(), 0.65, 1e-9);
  EXPECT_EQ(out["dumps"][1]["active"]["nobody"], false);
  std::vector<int> steps;
  for (auto& e : out["errors"]) steps.push_back(e["step"]);
  EXPECT_EQ(steps, (std::vector<int>{4, 5, 6})) << out["errors"].dump(2);
}

TEST(Cli, BadInvocationsSayWhatWasWrong) {
  struct Case {
    std::string args;
    int exitCode;
    std::string says;
  } cases[] = {
      {"--frobnicate", 2, "unknown option '--frobnicate'"},
      {"--dt", 2, "--dt needs a value"},
      {"--dt -1", 2, "--dt takes a positive number"},
      {"--out x.json", 2, "--out needs --script"},
      {"--script /nonexistent/steps.json", 2, "cannot read the script /nonexistent/steps.json"},
      {"--content /nonexistent --validate", 1, "content folder '/nonexistent' does not exist"},
  };
  for (auto& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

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
  EXPECT_NE(r.output.find(dir + "animation/short.clip.json: /length"), std::string::npos) << r.output;
}

}  // namespace
