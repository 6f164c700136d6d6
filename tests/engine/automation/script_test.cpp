// Scripted sessions on a headless runtime: what each step does to the game, what the
// dumps record, and that every bad step is reported under its index while the rest runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/automation/script.h"
#include "engine/runtime/runtime.h"
#include "tests/support/temp_runtime.h"

using engine::Component;
using engine::TypeBuilder;
using nlohmann::json;
using testing_support::TempRuntime;

namespace {

// Length of one scripted frame in game seconds, the unit the expected times below are counted in:
// a step of 0.5 s comes to 30 frames, one of 0.25 s to 15.
constexpr double kStep = 1.0 / 60.0;

struct Item {
  std::string name = "?";
  std::int32_t count = 0;
  // Describing the members makes list elements reachable by path, so a step can name
  // "items/1/count" for the count of the second item.
  static void describe(TypeBuilder<Item>& t) { t.field("name", &Item::name).field("count", &Item::count); }
};

// Sees the game the way gameplay code does: input each frame, prefs, scene loads.
struct Probe : Component {
  // Counters of frames in which a condition held, not of events. They start at zero with each new
  // Probe, so a scene load starts the counts over.
  std::int32_t updates = 0, kDowns = 0, kFrames = 0, hFrames = 0, axisFrames = 0, jumps = 0, clicks = 0;
  // The default of -1 switches the reveal off, because updates is already at least 1 when the two
  // are compared.
  std::int32_t revealAt = -1;  // at this many updates "HiddenButton" is shown and the log says so
  std::vector<Item> items{{"potion", 1}, {"arrow", 20}};
  engine::Vec3 aimAt{0, 0, 0};
  // Holds the latest draw alone. As one number is drawn per update, its value depends on how many
  // frames ran since the stream was seeded.
  float roll = 0;  // the run's stream, drawn each frame

  void onUpdate() override {
    ++updates;
    roll = world().random().nextFloat();
    auto& in = runtime().input();
    // 107 is the character code of 'k', the same kind of code as the 'h' below. keyDown counts the
    // frame the key goes down and key counts the frames it stays down, so comparing the two shows
    // how long a press lasted.
    if (in.keyDown(107)) ++kDowns;
    if (in.key(107)) ++kFrames;
    if (in.key('h')) ++hFrames;
    // An exact comparison is enough because 0.5 has an exact float form. A frame with the axis at
    // some value on the way to 0.5 would not be counted.
    if (in.axis("Horizontal") == 0.5f) ++axisFrames;
    if (in.buttonDown("Jump")) ++jumps;
    if (updates == revealAt) {
      // HiddenButton starts inactive and must still be found here. Only the menu scene has that
      // object, so revealAt is meant to be set there and not in the level.
      world().find("HiddenButton", true)->setActive(true);
      log("probe: revealed");
    }
  }
  void award(int points) { runtime().prefs().setInt("score", points); }
  void bump() { ++clicks; }
  // The game asks for the scene itself, as gameplay code would, so the script has to wait for the
  // level to arrive instead of loading it with a step.
  void startGame() { runtime().scenes().load("level"); }
  // pause() and hold() stop game time by two separate means, a zero time scale and the held flag.
  // A wait has to end under both, and each has its own test.
  void pause() { runtime().time().setTimeScale(0); }
  void hold() { runtime().time().setHeld(true); }

  // The strings given here are what scripts and scene files use to reach the members. Renaming one
  // breaks the "call", "set", "dump" and "until" steps and the onClick targets that spell it.
  static void describe(TypeBuilder<Probe>& t) {
    t.field("updates", &Probe::updates).field("kDowns", &Probe::kDowns).field("kFrames", &Probe::kFrames)
        .field("hFrames", &Probe::hFrames).field("axisFrames", &Probe::axisFrames).field("jumps", &Probe::jumps)
        .field("clicks", &Probe::clicks).field("items", &Probe::items).field("aimAt", &Probe::aimAt)
        .field("revealAt", &Probe::revealAt).field("roll", &Probe::roll)
        .method("award", &Probe::award).method("bump", &Probe::bump).method("startGame", &Probe::startGame)
        .method("pause", &Probe::pause).method("hold", &Probe::hold);
  }
};

// Gives each test a fresh runtime with the same two scenes. Tests build a script as JSON, pass it
// through run() and compare the "dumps" and "errors" lists of the result; Probe's counters tell
// what the game saw meanwhile.
class Automation : public ::testing::Test {
 protected:
  // The Probe type, the scene list and the bindings are in place before start() runs. The order in
  // project.json sets the scene indices that the dumps report: menu is 0, level is 1.
  void SetUp() override {
    t.registry.add<Probe>("Probe");
    t.content.write("project.json", R"({"scenes": ["menu", "level"]})");
    t.content.write("input.json", R"({"axes": {"Horizontal": {"negative": ["a"], "positive": ["d"]}},
                                      "buttons": {"Jump": ["space"]}})");
    // Button targets: a component id, and an object id (its first component).
    t.content.write("scenes/menu.json", R"({"objects": [
      {"id": 1, "name": "Probe", "components": [{"type": "Probe", "id": 2}]},
      {"name": "OkButton", "components": [{"type": "Button", "fields": {"onClick": [{"target": 2, "method": "bump"}]}}]},
      {"name": "LockedButton", "components": [{"type": "Button",
        "fields": {"interactable": false, "onClick": [{"target": 2, "method": "bump"}]}}]},
      {"name": "HiddenButton", "active": false, "components": [{"type": "Button",
        "fields": {"onClick": [{"target": 2, "method": "bump"}]}}]},
      {"name": "StartButton", "components": [{"type": "Button",
        "fields": {"onClick": [{"target": 1, "method": "startGame"}]}}]},
      {"name": "Twin", "active": false, "components": [{"type": "Button",
        "fields": {"onClick": [{"target": 2, "method": "bump"}]}}]},
      {"name": "Twin", "components": [{"type": "Button", "fields": {"onClick": [{"target": 2, "method": "bump"}]}}]}
    ]})");
    // This Probe has no saved state from the menu's: its counters begin at zero when the level
    // loads, which lets a test count the frames run in the level alone.
    t.content.write("scenes/level.json", R"({"objects": [{"name": "Probe", "components": [{"type": "Probe"}]}]})");
    t.start();
  }

  // For sessions expected to run to their end. Step errors do not fail the test here; they come
  // back under "errors" for the caller to compare. Tests of a stopped or unreadable script call
  // runScript directly, since this helper expects ran to be true.
  json run(const std::string& script, const engine::ScriptHost& host = {}) {
    auto r = engine::runScript(*t.rt, script, host);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns json. The next line therefore has to cope with a failed run.
    EXPECT_TRUE(r.ran) << r.fatal;
    // After a failed run the caller gets both lists empty, so its size checks fail cleanly and no
    // attempt is made to parse a result.
    return r.ran ? json::parse(r.resultJson) : json::object({{"dumps", json::array()}, {"errors", json::array()}});
  }
  // Builds the address of one Probe field in the form a "dump" step lists them. The name may be a
  // path into a list.
  static json field(const std::string& name) { return {{"object", "Probe"}, {"component", "Probe"}, {"field", name}}; }
  // Dumped field values by field path.
  static std::map<std::string, json> fields(const json& dump) {
    std::map<std::string, json> out;
    // Indexing a const json requires the key to exist, so this is only for dumps whose step asked
    // for "fields". If a path was dumped twice, the later value wins.
    for (auto& f : dump["fields"]) out[f["field"].get<std::string>()] = f["value"];
    return out;
  }

  TempRuntime t;
};

TEST_F(Automation, PlaySessionDrivesInputClicksCallsAndDumps) {
  // Frames up to the first dump: 2 + 3 + 30 (0.5 s hold) + 15 (0.25 s axis) + 1 = 51. The press,
  // the button and the clicks add none of their own; the press and the button are seen by the game
  // in the "frames" step that follows them. Adding a step shifts the indices that the error checks
  // use.
  const json script = {{"steps", json::array({
      {{"frames", 2}},
      {{"press", "k"}},
      {{"frames", 3}},
      {{"hold", "h"}, {"for", 0.5}},
      {{"axis", "Horizontal"}, {"value", 0.5}, {"for", 0.25}},
      {{"button", "Jump"}},
      {{"frames", 1}},
      {{"click", "OkButton"}},
      {{"click", "LockedButton"}},  // not interactable
      {{"click", "HiddenButton"}},  // inactive
      {{"click", "Twin"}},          // the active one of two
      {{"call", {{"object", "Probe"}, {"component", "Probe"}, {"method", "award"}, {"arg", 42}}}},
      {{"set", {{"object", "Probe"}, {"component", "Probe"}, {"field", "items/1/count"}, {"value", 3}}}},
      {{"dump", {{"prefs", true}, {"scene", true}, {"time", true}, {"active", {"Probe", "HiddenButton"}},
                 {"fields", {field("updates"), field("kDowns"), field("kFrames"), field("hFrames"),
                             field("axisFrames"), field("jumps"), field("clicks"), field("items")}}}}},
      {{"click", "StartButton"}},  // the game loads the level itself
      {{"until", {{"scene", "level"}}}, {"max", 1}},
      {{"call", {{"object", "Probe"}, {"component", "Probe"}, {"method", "pause"}}}},
      {{"wait", 0.5}},  // must end although game time stands still
      {{"dump", {{"scene", true}, {"time", true}, {"fields", {field("updates")}}}}},
  })}};
  json r = run(script.dump());
  EXPECT_EQ(r["errors"], (json::array({{{"step", 8}, {"message", "'LockedButton' is not interactable: the click did nothing"}},
                                       {{"step", 9}, {"message", "'HiddenButton' is inactive: the click did nothing"}}})));
  ASSERT_EQ(r["dumps"].size(), 2u) << r.dump(2);

  const json& menu = r["dumps"][0];
  EXPECT_EQ(menu["scene"], (json{{"name", "menu"}, {"index", 0}})) << "the session opens on scene index 0";
  // Compared with a tolerance because game time is a sum of steps of 1/60, which has no exact
  // binary form.
  EXPECT_NEAR(menu["time"].get<double>(), 51 * kStep, 1e-6);
  EXPECT_EQ(menu["prefs"], (json{{"score", 42}}));
  EXPECT_EQ(menu["active"], (json{{"Probe", true}, {"HiddenButton", false}}));
  auto f = fields(menu);
  EXPECT_EQ(f["updates"], 51);
  EXPECT_EQ(f["kDowns"], 1);
  EXPECT_EQ(f["kFrames"], 1) << "a pressed key is held for one frame only";
  EXPECT_EQ(f["hFrames"], 30);
  EXPECT_EQ(f["axisFrames"], 15);
  EXPECT_EQ(f["jumps"], 1);
  // OkButton and the active Twin give 2. LockedButton and HiddenButton are wired to bump as well,
  // so a click that got through to either would raise the count.
  EXPECT_EQ(f["clicks"], 2) << "only the live, interactable buttons click";
  EXPECT_EQ(f["items"], (json::array({{{"name", "potion"}, {"count", 1}}, {{"name", "arrow"}, {"count", 3}}})));

  const json& level = r["dumps"][1];
  EXPECT_EQ(level["scene"], (json{{"name", "level"}, {"index", 1}}));
  // One frame more than the 51 of the first dump: it ran during the "until" step, where the level
  // arrived. The pause came before the wait, so the wait's frames add nothing.
  EXPECT_NEAR(level["time"].get<double>(), 52 * kStep, 1e-6) << "paused: no game time passes";
  // 0.5 s at 1/60 s a frame is 30 frames. The number also shows that this Probe was not updated in
  // the frame that loaded the level, or it would be 31.
  EXPECT_EQ(fields(level)["updates"], 30) << "the wait ran its frames by their own length";
}

TEST_F(Automation, BadStepsAreReportedByIndexAndTheSessionGoesOn) {
  // Fills in Probe as object and component where the case names neither, so each call below shows
  // just the part that is wrong. The argument is taken by value, as it is changed before being
  // wrapped.
  auto call = [](json c) {
    c["object"] = c.value("object", "Probe");
    c["component"] = c.value("component", "Probe");
    return json{{"call", c}};
  };
  auto set = [](const std::string& f, json v) {
    return json{{"set", {{"object", "Probe"}, {"component", "Probe"}, {"field", f}, {"value", v}}}};
  };
  // Step index → a fragment of its error.
  const std::vector<std::pair<int, std::string>> expected = {
      {2, "scene \"nowhere\" was refused"},
      {3, "unknown key \"kk\""},
      {4, "\"wait\" takes a number"},
      {5, "no object named 'Ghost'"},
      {6, "'Probe' has no Button"},
      {7, "'Probe' has no component 'Nope'"},
      {8, "Probe has no method 'fly'"},
      {9, "method 'award' needs an int"},
      {10, "method 'bump' takes no"},
      {11, "no object named 'Ghost'"},
      {12, "'9' is not an index of the list in 'items/9/count'"},
      {13, "items/0/count: expected an integer"},
      {14, "Probe has no field 'nope'"},
      {15, "unknown dump key 'bogus'"},
      {16, "unknown step"},
      {17, "scene 'menu' not reached within"},
  };
  // The indices in the expected list are positions in this array, so inserting a step means
  // renumbering. Steps 1, 15 and 18 are the three dumps; 15 has a bad key, yet it still records
  // its log part.
  const json script = {{"steps", json::array({
      {{"load", "level"}},
      {{"dump", {{"scene", true}, {"log", true}}}},
      {{"load", "nowhere"}},
      {{"press", "kk"}},
      {{"wait", -1}},
      {{"click", "Ghost"}},
      {{"click", "Probe"}},
      call({{"component", "Nope"}, {"method", "bump"}}),
      call({{"method", "fly"}}),
      call({{"method", "award"}}),
      call({{"method", "bump"}, {"arg", 1}}),
      {{"set", {{"object", "Ghost"}, {"component", "Probe"}, {"field", "clicks"}, {"value", 1}}}},
      set("items/9/count", 1),
      set("items/0/count", "many"),
      set("nope", 1),
      {{"dump", {{"log", true}, {"bogus", true}}}},
      {{"teleport", "x"}},
      {{"until", {{"scene", "menu"}}}, {"max", 0.1}},
      {{"dump", {{"scene", true}, {"log", true}, {"fields", {field("items")}}}}},
  })}};
  // Written before the session begins, so finding it in the first log dump shows that the dump
  // reaches back past the first step.
  t.rt->log().write("written at start-up");
  json r = run(script.dump());
  const json& errors = r["errors"];
  // ASSERT, because the loop below indexes errors by the positions of expected and must not run
  // past a shorter list.
  ASSERT_EQ(errors.size(), expected.size()) << errors.dump(2);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(errors[i]["step"], expected[i].first) << errors[i].dump();
    EXPECT_NE(errors[i]["message"].get<std::string>().find(expected[i].second), std::string::npos)
        << "want '" << expected[i].second << "' in " << errors[i].dump();
  }

  ASSERT_EQ(r["dumps"].size(), 3u) << r.dump(2);
  EXPECT_EQ(r["dumps"][0]["scene"], (json{{"name", "level"}, {"index", 1}})) << "a first load step picks the scene";
  // The first log dump starts with the runtime, not with the first step.
  const json& startup = r["dumps"][0]["log"];
  ASSERT_FALSE(startup.empty());
  EXPECT_EQ(startup.back(), "written at start-up");
  EXPECT_NE(startup.dump().find("prefs: no saved preferences"), std::string::npos) << startup.dump();
  // Searched as serialized text, so the checks do not depend on which line of the dump holds the
  // message or on what else was logged around it.
  const std::string log = r["dumps"][1]["log"].dump();
  EXPECT_NE(log.find("scene 'nowhere' refused"), std::string::npos) << log;
  EXPECT_NE(log.find(t.rt->content().shown("scenes/nowhere.json") + ": missing file"), std::string::npos) << log;
  const json& last = r["dumps"][2];
  EXPECT_EQ(last["scene"], (json{{"name", "level"}, {"index", 1}}));
  // The refused load was logged before the dump of step 15, which already handed those lines out.
  // The dump of step 18 starts after them.
  EXPECT_EQ(last["log"].dump().find("nowhere"), std::string::npos) << "log dumps hold lines since the last dump";
  // Steps 12 and 13 both aimed at this list and were refused, so it still has its two starting
  // items with counts 1 and 20.
  EXPECT_EQ(fields(last)["items"], (json::array({{{"name", "potion"}, {"count", 1}}, {{"name", "arrow"}, {"count", 20}}})));

  // Text that cannot be parsed has no steps to report under, so the failure comes back in fatal
  // with ran false, and not as an entry in "errors".
  auto unreadable = engine::runScript(*t.rt, "{\"steps\": [", kStep);
  EXPECT_FALSE(unreadable.ran);
  EXPECT_NE(unreadable.fatal.find("not valid JSON"), std::string::npos) << unreadable.fatal;
}

// A refused value must leave the field as it was, or a script that reports an error has
// still changed the game behind the author's back.
TEST_F(Automation, WaitsCountHeldFramesByTheirOwnLength) {
  // A full-screen ad holds game time; a wait must still end.
  const json out = run(R"({"steps": [
    {"call": {"object": "Probe", "component": "Probe", "method": "hold"}},
    {"wait": 0.5},
    {"dump": {"time": true, "fields": [{"object": "Probe", "component": "Probe", "field": "updates"}]}}]})");
  ASSERT_EQ(out["dumps"].size(), 1u);
  // Exactly zero and not merely near it: the hold is step 0, before the first frame, so no frame
  // ever added to the game time.
  EXPECT_EQ(out["dumps"][0]["time"].get<double>(), 0.0) << "held: no game time passes";
  // 0.5 s at 1/60 s a frame is 30 updates, which go on while time is held. The tolerance of one
  // leaves room for rounding at the end of the wait.
  EXPECT_NEAR(fields(out["dumps"][0])["updates"].get<int>(), 30, 1);
}

TEST_F(Automation, RefusedSetLeavesTheFieldUntouched) {
  // Both values are partly good, which is the hard case. In [1, "x", 3] the first number is valid,
  // so writing elements as they are read would leave aimAt at 1, 0, 0. The one-element list would
  // likewise shrink items from two to one before its bad count is met.
  const json script = {{"steps", json::array({
      {{"set", {{"object", "Probe"}, {"component", "Probe"}, {"field", "aimAt"}, {"value", {1, "x", 3}}}}},
      {{"set", {{"object", "Probe"}, {"component", "Probe"}, {"field", "items"}, {"value", {{{"count", "many"}}}}}}},
      {{"dump", {{"fields", {field("aimAt"), field("items")}}}}},
  })}};
  json r = run(script.dump());
  ASSERT_EQ(r["errors"].size(), 2u) << r["errors"].dump(2);
  EXPECT_EQ(r["errors"][0]["step"], 0);
  EXPECT_EQ(r["errors"][1]["step"], 1);
  auto f = fields(r["dumps"][0]);
  EXPECT_EQ(f["aimAt"], (json::array({0.0, 0.0, 0.0})));
  EXPECT_EQ(f["items"], (json::array({{{"name", "potion"}, {"count", 1}}, {{"name", "arrow"}, {"count", 20}}})));
}

// A script waits on what it means: an object shown, a field's value, a line logged; each
// wait ends the frame its condition holds, and one that runs out names what it awaited.
TEST_F(Automation, UntilWaitsOnObjectsFieldsAndLogLines) {
  // The default limit of 1 s is 60 frames, ample for the waits that should succeed. The failing
  // ones pass 0.06 s to keep the frame count small and known.
  auto until = [](json what, double max = 1) { return json{{"until", what}, {"max", max}}; };
  // Two "field" keys are nested here: the outer one selects the kind of condition, the inner one,
  // given by the case, is the path of the field on Probe.
  auto probe = [](json f) {
    f["object"] = "Probe";
    f["component"] = "Probe";
    return json{{"field", f}};
  };
  const json script = {{"steps", json::array({
      until(probe({{"field", "updates"}, {"atLeast", 20}})),
      {{"dump", {{"fields", {field("updates")}}}}},
      {{"set", {{"object", "Probe"}, {"component", "Probe"}, {"field", "revealAt"}, {"value", 30}}}},
      until({{"active", "HiddenButton"}}),
      {{"dump", {{"active", {"HiddenButton"}}, {"fields", {field("updates")}}}}},
      until({{"log", "probe: revealed"}}),  // logged in an earlier step: it still counts
      until(probe({{"field", "items/0/name"}, {"value", "potion"}})),
      {{"dump", {{"fields", {field("updates")}}}}},
      // Runs out: each names what it awaited and what is there instead.
      until({{"log", "probe: revealed"}}, 0.06),  // one line ends one wait
      until({{"inactive", "Probe"}}, 0.06),
      until({{"active", "Ghost"}}, 0.06),
      until(probe({{"field", "updates"}, {"atMost", 3}}), 0.06),
      until(probe({{"field", "clicks"}, {"value", 1}}), 0.06),
      until(probe({{"field", "nope"}, {"value", 1}}), 0.06),
      // Malformed: nothing runs.
      until({{"active", 1}}),
      until({{"scene", "menu"}, {"active", "Probe"}}),
      until(probe({{"field", "updates"}})),
      until(probe({{"field", "updates"}, {"value", 1}, {"atLeast", 2}})),
      {{"dump", {{"fields", {field("updates")}}}}},
  })}};
  json r = run(script.dump());
  ASSERT_EQ(r["dumps"].size(), 4u) << r.dump(2);
  // Starting from 0 updates, the wait runs 20 frames and not the 60 its limit would allow.
  EXPECT_EQ(fields(r["dumps"][0])["updates"], 20) << "the wait ends in the frame the value is reached";
  EXPECT_EQ(r["dumps"][1]["active"]["HiddenButton"], true);
  // The reveal fires in update 30, so the wait on HiddenButton takes 10 more frames after the
  // first dump and ends in that same frame.
  EXPECT_EQ(fields(r["dumps"][1])["updates"], 30);
  EXPECT_EQ(fields(r["dumps"][2])["updates"], 30) << "conditions that already hold run no frame";
  // 0.06 s is 3.6 frames and is rounded up to 4. Steps 8 to 13 are the six waits that run out, so
  // 30 + 24 = 54. The missing field of step 13 uses up its wait too, while the malformed steps 14
  // to 17 add no frame.
  EXPECT_EQ(fields(r["dumps"][3])["updates"], 30 + 6 * 4) << "each wait that runs out runs its 0.06 s: four frames";

  // The 46 in step 11 follows from the frame count: 30, then 4 frames for each of steps 8 to 11.
  // Changing a limit or the order of the waits changes it.
  const std::vector<std::pair<int, std::string>> expected = {
      {8, "no line containing \"probe: revealed\" logged within 0.06 s"},
      {9, "object 'Probe' still active, not inactive within 0.06 s"},
      {10, "object 'Ghost' not active within 0.06 s (there is no object of that name)"},
      {11, "Probe/Probe/updates did not reach at most 3 within 0.06 s (it is 46)"},
      {12, "Probe/Probe/clicks did not become 1 within 0.06 s (it is 0)"},
      {13, "Probe/Probe/nope did not become 1 within 0.06 s (Probe has no field 'nope')"},
      {14, "\"until\" takes one of"},
      {15, "\"until\" takes one of"},
      {16, "takes {\"object\", \"component\", \"field\"} and \"value\""},
      {17, "takes {\"object\", \"component\", \"field\"} and \"value\""},
  };
  ASSERT_EQ(r["errors"].size(), expected.size()) << r["errors"].dump(2);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r["errors"][i]["step"], expected[i].first) << r["errors"][i].dump();
    EXPECT_NE(r["errors"][i]["message"].get<std::string>().find(expected[i].second), std::string::npos)
        << "want '" << expected[i].second << "' in " << r["errors"][i].dump();
  }
}

// Where background work decides, a script waits on the wall clock, and its frames keep
// the wall clock's pace so game time does not race ahead of the work.
TEST_F(Automation, RealTimeWaitsKeepTheWallClocksPace) {
  // steady_clock, because it is never set back, so the measured time cannot be shortened by a
  // change of the system clock.
  const auto began = std::chrono::steady_clock::now();
  json r = run(R"({"steps": [
    {"waitReal": 0.1},
    {"dump": {"fields": [{"object": "Probe", "component": "Probe", "field": "updates"}]}},
    {"until": {"active": "Ghost"}, "maxReal": 0.1},
    {"dump": {"fields": [{"object": "Probe", "component": "Probe", "field": "updates"}]}},
    {"waitReal": "soon"}]})");
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // The two timed steps last 0.1 s each, the second because Ghost never appears and maxReal runs
  // out. The malformed last step adds no wait.
  EXPECT_GE(took, 0.2);
  ASSERT_EQ(r["dumps"].size(), 2u) << r.dump(2);
  // The counter keeps running across both waits, so the frames of the second one are the
  // difference.
  const int first = fields(r["dumps"][0])["updates"], second = fields(r["dumps"][1])["updates"];
  // 0.1 s at 1/60 s a frame is 6 frames, fewer on a slow machine, never a burst.
  EXPECT_GE(first, 1);
  // One more than the 6 frames that fit into 0.1 s, to allow for a frame at the boundary. There is
  // no tighter lower bound than 1, since a loaded machine may run fewer.
  EXPECT_LE(first, 7);
  EXPECT_GE(second - first, 1);
  EXPECT_LE(second - first, 7);
  ASSERT_EQ(r["errors"].size(), 2u) << r["errors"].dump(2);
  EXPECT_EQ(r["errors"][0]["message"], "object 'Ghost' not active within 0.1 s of real time (there is no object of that name)");
  EXPECT_EQ(r["errors"][1]["message"], "\"waitReal\" takes a number of seconds");
}

// Steps that cannot mean one thing run nothing and say why: a count that would wrap, two
// kinds in one step, a member no kind takes, names the bindings do not have, an axis
// value the player's stick cannot reach.
TEST_F(Automation, AmbiguousOrOutOfRangeStepsRunNothing) {
  // Each case becomes the step of the same index. 4294967296 is 2 to the 32nd and would wrap to 0
  // in 32 bits; 2147483647 is the largest signed 32-bit value. The screenshot is refused because
  // run() passes a default host with no screenshot function set.
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"frames", 4294967296ull}}, "\"frames\" takes a count from 0 to 2147483647, not 4294967296"},
      {{{"frames", -1}}, "\"frames\" takes a count"},
      {{{"frames", 2.5}}, "\"frames\" takes a count"},
      {{{"frames", 3}, {"press", "k"}}, "this one has both \"frames\" and \"press\""},
      {{{"wait", 1}, {"for", 2}}, "a \"wait\" step takes no \"for\""},
      {{{"axis", "Sideways"}, {"value", 1}, {"for", 1}}, "no axis named 'Sideways' (the axes are 'Horizontal')"},
      {{{"axis", "Horizontal"}, {"value", 1.5}, {"for", 1}}, "\"value\" 1.5 is outside -1 to 1"},
      {{{"axis", "Horizontal"}, {"value", -1e300}, {"for", 1}}, "is outside -1 to 1"},
      {{{"button", "Fly"}}, "no button named 'Fly' (the buttons are 'Jump')"},
      {{{"screenshot", "menu.png"}}, "a screenshot needs the window"},
      {{{"seed", -1}}, "\"seed\" takes a whole number from 0 up, not -1"},
      {{{"seed", "abc"}}, "\"seed\" takes a whole number"},
      // Beyond a day of game time a step would run until killed.
      {{{"wait", 1e300}}, "\"wait\" is at most 86400 s (a day of game time), not 1e+300"},
      {{{"hold", "k"}, {"for", 86400.5}}, "\"for\" is at most 86400 s"},
      {{{"axis", "Horizontal"}, {"value", 1}, {"for", 1e300}}, "\"for\" is at most 86400 s"},
      {{{"until", {{"scene", "nowhere"}}}, {"max", 1e300}}, "\"max\" is at most 86400 s"},
      {{{"until", {{"scene", "nowhere"}}}, {"maxReal", 1e300}}, "\"maxReal\" is at most 86400 s (a day of real time)"},
      {{{"waitReal", 1e300}}, "\"waitReal\" is at most 86400 s"},
      {{{"waitReal", 1}, {"max", 2}}, "a \"waitReal\" step takes no \"max\""},
  };
  json steps = json::array();
  for (auto& c : cases) steps.push_back(c.first);
  // One good frame after the refused steps. A key or button that a refused step had queued would
  // reach the game here and show in kDowns or jumps.
  steps.push_back({{"frames", 1}});
  steps.push_back({{"dump", {{"fields", {field("updates"), field("kDowns"), field("jumps"), field("axisFrames")}}}}});
  json r = run(json{{"steps", steps}}.dump());
  ASSERT_EQ(r["errors"].size(), cases.size()) << r["errors"].dump(2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(r["errors"][i]["step"], i) << r["errors"][i].dump();
    EXPECT_NE(r["errors"][i]["message"].get<std::string>().find(cases[i].second), std::string::npos)
        << "want '" << cases[i].second << "' in " << r["errors"][i].dump();
  }
  auto f = fields(r["dumps"][0]);
  // A single update also rules out that "frames": 3 ran in the step that was refused for naming
  // two kinds.
  EXPECT_EQ(f["updates"], 1) << "only the last frames step ran";
  EXPECT_EQ(f["kDowns"], 0);
  EXPECT_EQ(f["jumps"], 0);
  EXPECT_EQ(f["axisFrames"], 0);

  // With such a frame step a wait of 1 s would need about 1e300 frames. The step length is checked
  // for the session as a whole, so the run ends with fatal set and no step is blamed.
  auto tiny = engine::runScript(*t.rt, R"({"steps": [{"wait": 1}]})", 1e-300);
  EXPECT_FALSE(tiny.ran);
  EXPECT_NE(tiny.fatal.find("the frame step 1e-300 s is outside"), std::string::npos) << tiny.fatal;
}

// A seed step starts the run's randomness over: the same seed, the same draws, whatever
// was drawn before; the log names it so the run can be played again.
TEST_F(Automation, ASeedStepRepeatsTheRunsRandomness) {
  // Draws some numbers, seeds, then runs 3 frames, so roll is the third draw after the seed. The
  // three calls share one runtime, and whatever the earlier ones left in the stream must make no
  // difference.
  auto rollAfter = [&](std::uint64_t seed, int warmup) {
    json steps = json::array({{{"frames", warmup}}, {{"seed", seed}}, {{"frames", 3}},
                              {{"dump", {{"log", true}, {"fields", {field("roll")}}}}}});
    json r = run(json{{"steps", steps}}.dump());
    EXPECT_TRUE(r["errors"].empty()) << r["errors"].dump();
    const json& dump = r["dumps"][0];
    EXPECT_NE(dump["log"].dump().find("seed: " + std::to_string(seed)), std::string::npos) << dump["log"].dump();
    return fields(dump)["roll"].get<float>();
  };
  const float first = rollAfter(9, 1);
  // Five warm-up frames against one, yet the floats must be exactly equal: the seed step restarts
  // the stream, so a tolerance would only hide a difference.
  EXPECT_EQ(rollAfter(9, 5), first);
  EXPECT_NE(rollAfter(10, 1), first);
  EXPECT_EQ(t.rt->runSeed(), 10u);
}

// A stop (a signal, the window closing) ends the session between frames: what was
// recorded is kept, the step it stopped in is named, nothing after it runs.
TEST_F(Automation, AStopEndsTheSessionInOrder) {
  int frames = 0;
  engine::ScriptHost host;
  // A host that sets frame takes over running the frame, so it has to advance the runtime itself;
  // otherwise the frames would be counted while the game stood still.
  host.frame = [&](double dt) {
    ++frames;
    t.rt->frame(dt);
  };
  // An empty string means go on; other text is the reason to stop and comes back in fatal and in
  // the error message. 4 frames of step 0 and 6 of the wait make 10, so the stop falls in step 2.
  host.stopRequested = [&]() -> std::string { return frames >= 10 ? "SIGTERM" : ""; };
  auto r = engine::runScript(*t.rt, R"({"steps": [
    {"frames": 4}, {"dump": {"time": true}}, {"wait": 100}, {"dump": {"time": true}}, {"frames": 1}]})", host);
  EXPECT_FALSE(r.ran);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.fatal, "SIGTERM");
  // Exactly 10: no further frame runs once a stop is requested, and the final "frames" step is not
  // reached.
  EXPECT_EQ(frames, 10);
  // The result is still complete JSON although ran is false, so what was recorded before the stop
  // can be read.
  json out = json::parse(r.resultJson);
  ASSERT_EQ(out["dumps"].size(), 1u) << out.dump(2);
  EXPECT_EQ(out["errors"], (json::array({{{"step", 2}, {"message", "the session was stopped before its end: SIGTERM"}}})));
}

// Screenshots go to plain .png files: relative to the current folder, never through a
// link or over a folder, and only into a folder that exists.
TEST_F(Automation, ScreenshotStepsWriteOnlyPlainPngFiles) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  dir.write("old.png", "x");
  // The folder and the link have names ending in .png, so the ending check lets them by and it is
  // the check of what stands at the path that refuses them.
  fs::create_directory(dir.path() / "shots.png");
  fs::create_symlink(dir.path() / "old.png", dir.path() / "link.png");
  std::vector<fs::path> saved;
  engine::ScriptHost host;
  // Stands in for the window: it notes each path handed to it and writes nothing. An empty return
  // means saved, other text becomes the step's error, as for full.png.
  host.screenshot = [&](const fs::path& file) -> std::string {
    saved.push_back(file);
    return file.filename() == "full.png" ? "cannot write the PNG file " + file.string() : "";
  };
  const fs::path cwd = fs::current_path();
  // The current folder belongs to the whole process, so it is restored right after the run. Keep
  // ASSERT macros out of the lines between, as their early return would skip that and leave later
  // tests in a temporary folder.
  fs::current_path(dir.path());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"menu.png", ""},
      {"old.png", ""},  // replaced
      {(dir.path() / "Level.PNG").string(), ""},
      {"full.png", "cannot write the PNG file"},
      {"shots.png", "exists and is not a plain file"},
      {"link.png", "is a symbolic link"},
      {"nowhere/menu.png", "does not exist"},
      {"menu.jpg", "must end in .png"},
      {"", "must end in .png"},
  };
  json steps = json::array();
  for (auto& c : cases) steps.push_back({{"screenshot", c.first}});
  // A value that is not a string, placed after the table so that its index is cases.size().
  steps.push_back({{"screenshot", 3}});
  json r = run(json{{"steps", steps}}.dump(), host);
  fs::current_path(cwd);

  // Names given relative to the current folder arrive as full paths. full.png is listed since it
  // passed the checks and failed only in the host; the five refused names did not get this far.
  EXPECT_EQ(saved, (std::vector<fs::path>{dir.path() / "menu.png", dir.path() / "old.png", dir.path() / "Level.PNG",
                                          dir.path() / "full.png"}));
  std::map<int, std::string> errors;
  for (auto& e : r["errors"]) errors[e["step"].get<int>()] = e["message"];
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Looking up a missing index in the map yields an empty string. In the other branch that makes
    // find() return npos, so an error that was not reported fails the check.
    if (cases[i].second.empty()) EXPECT_FALSE(errors.count(static_cast<int>(i))) << cases[i].first << ": " << errors[i];
    else
      EXPECT_NE(errors[static_cast<int>(i)].find(cases[i].second), std::string::npos) << cases[i].first << ": " << errors[i];
  }
  EXPECT_NE(errors[static_cast<int>(cases.size())].find("takes a file name"), std::string::npos);
}

}  // namespace
