// The shipped level scene with one record, score or start point broken: each is refused at
// load (and so by --validate) with the file and the place, instead of a level won or lost
// at once, never winnable, or played as another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/runtime/runtime.h"
#include "engine/standard/engine_types.h"
#include "game/game_services.h"
#include "game/game_types.h"
#include "kits/kit_services.h"
#include "kits/kit_types.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every node of a scene file, depth first.
void visit(json& node, const std::function<void(json&)>& fn) {
  // The node comes before its children, so a search that keeps its first match gets the outermost
  // one.
  fn(node);
  // The check ends the recursion: iterating over a JSON number or string yields that same value
  // once, so without it a scalar would visit itself forever.
  if (node.is_object() || node.is_array())
    for (auto& child : node) visit(child, fn);
}

// Gives a reference into the scene itself, so an assignment through it changes the document that
// is written back. The type must occur in the scene with fields, since the result is dereferenced
// without a test.
json& componentFields(json& scene, const std::string& type) {
  json* found = nullptr;
  visit(scene, [&](json& n) {
    // is_object() has to come first, because value() throws on anything but an object.
    if (!found && n.is_object() && n.value("type", "") == type && n.contains("fields")) found = &n["fields"];
  });
  return *found;
}

// An object is told from other nodes by having a name besides the id. A node without an id reads
// as -1 and so never matches a real one. The id must exist in the scene.
json& objectWithId(json& scene, int id) {
  json* found = nullptr;
  visit(scene, [&](json& n) {
    if (!found && n.is_object() && n.contains("name") && n.value("id", -1) == id) found = &n;
  });
  return *found;
}

json& records(json& env) { return componentFields(env, "objectiveController")["objClass"]; }

// A private copy of the content folder with a registry that knows all the types. Each case makes
// its own, so one edit cannot show up in the next.
struct Edited {
  Edited() {
    engine::registerEngineTypes(registry);
    kits::registerKitTypes(registry);
    game::registerGameTypes(registry);
    fs::copy(ROARSTRIKE_CONTENT_DIR, content.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  json read(const std::string& rel) {
    std::ifstream in(content.path() / rel);
    return json::parse(in);
  }
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // faults() loads it.
  void write(const std::string& rel, const json& j) { std::ofstream(content.path() / rel) << j.dump(1); }
  // The faults of loading the level scene.
  std::string faults() {
    engine::RuntimeOptions o;
    o.contentDir = content.path();
    o.generatedDir = ROARSTRIKE_GENERATED_DIR;
    o.dataDir = data.path();
    // Names a file that is not created here, so settings of the machine running the test stay out
    // of the result.
    o.userConfig = data.path() / "no-user-config.json";
    o.echoLog = false;
    engine::Runtime rt(registry, o);
    engine::addStandardServices(rt);
    kits::addKitServices(rt);
    game::addGameServices(rt);
    std::vector<std::string> errors;
    auto scene = rt.content().prepareScene("env", errors);
    std::string all;
    for (auto& e : errors) all += e + "\n";
    // A prepared scene gives an empty string. A refusal with no errors gives a phrase instead, so
    // it cannot pass for the shipped case's success.
    return scene ? std::string() : all.empty() ? "refused without a reason" : all;
  }
  testing_support::TempDir content, data;
  engine::Registry registry;
};

TEST(LevelChecks, UnplayableRecordsAndStartPointsAreContentFaults) {
  const std::string env = "scenes/env.json: ";
  struct Case {
    const char* what;
    std::function<void(Edited&)> edit;
    std::string fault;  // after the content folder; empty: loads
  } cases[] = {
      {"shipped", [](Edited&) {}, ""},
      {"maxScores -5", [](Edited& e) { auto s = e.read("scenes/env.json"); records(s)[0]["maxScores"] = -5; e.write("scenes/env.json", s); },
       "objClass/0/maxScores: -5: the score to reach must be at least 1"},
      {"only a picture",
       [](Edited& e) {
         auto s = e.read("scenes/env.json");
         // Only the picture is kept. The missing time limit then reads as 0 and is refused with
         // the same words as an explicit 0.
         records(s)[0] = json{{"levelSprite", records(s)[0]["levelSprite"]}};
         e.write("scenes/env.json", s);
       },
       "objClass/0/maxTime: 0 s: a level lasts from 1 to 3600 s"},
      {"maxTime 0", [](Edited& e) { auto s = e.read("scenes/env.json"); records(s)[1]["maxTime"] = 0; e.write("scenes/env.json", s); },
       "objClass/1/maxTime: 0 s"},
      {"no records", [](Edited& e) { auto s = e.read("scenes/env.json"); records(s) = json::array(); e.write("scenes/env.json", s); },
       "objectiveController/objClass: no level records"},
      {"three records",
       [](Edited& e) {
         auto s = e.read("scenes/env.json");
         // Records 0 to 2 stay while the scene still holds 8 groups, so the counts disagree.
         records(s).erase(records(s).begin() + 3, records(s).end());
         e.write("scenes/env.json", s);
       },
       "objClass: 3 level records, but 'enemyContainer' holds 8 enemy groups"},
      {"start point far away",
       [](Edited& e) {
         auto s = e.read("scenes/env.json");
         // playerPos holds object ids, not positions, so the id is followed to the start point's
         // own node.
         const int id = componentFields(s, "heroManager")["playerPos"][2];
         // 1e38 still fits a float, whose largest value is about 3.4e38, so it arrives as a finite
         // number and has to be refused for its place.
         objectWithId(s, id)["position"] = {1e38, 0, 0};
         e.write("scenes/env.json", s);
       },
       "heroManager/playerPos/2: start point 'Start Point 3' at (1e+38, 0, 0) in the city's frame is off its ground"},
      {"start point in the sky",
       [](Edited& e) {
         auto s = e.read("scenes/env.json");
         const int id = componentFields(s, "heroManager")["playerPos"][0];
         objectWithId(s, id)["position"] = {0, 40, 0};
         e.write("scenes/env.json", s);
       },
       "heroManager/playerPos/0: start point 'Start Point 1' at (0, 40, 0)"},
      {"negative enemy score",
       [](Edited& e) {
         // The fault sits in a template, not in the scene file, so loading the level must check
         // the templates it uses too.
         auto t = e.read("templates/npcs/soldier.json");
         componentFields(t, "CharHealth")["score"] = -1000;
         e.write("templates/npcs/soldier.json", t);
       },
       "/fields/score: -1000 is out of range (0 to 100000)"},
  };
  for (auto& c : cases) {
    Edited e;
    c.edit(e);
    const std::string faults = e.faults();
    if (c.fault.empty()) EXPECT_EQ(faults, "") << c.what;
    else EXPECT_NE(faults.find(c.fault), std::string::npos) << c.what << ": want '" << c.fault << "' in\n" << faults;
  }
}

}  // namespace
