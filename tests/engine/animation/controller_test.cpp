// Controller and clip files: every fault names the file and the JSON path.
#include <gtest/gtest.h>

#include "engine/scene/content.h"

#include "engine/animation/controller.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::Clip;
using testing_support::TempDir;

// Clips that the controller refers to are read from the same temporary folder as the controller
// itself, so a test writes both into one TempDir. On failure the returned pointer is null and the
// reasons are in errors.
std::shared_ptr<const engine::ControllerAsset> load(const TempDir& dir, const std::string& rel,
                                                    std::vector<std::string>& errors) {
  // The source writes its faults to the list the loader passes in, e, and not to the outer errors.
  // The "missing clip" case below relies on those faults still reaching the caller's list.
  engine::ClipSource clips = [&](const std::string& r, std::vector<std::string>& e) {
    return engine::loadClip(dir.path(), r, e);
  };
  return engine::loadController(dir.path(), rel, clips, errors);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += l + "\n";
  return s;
}

// `text` with each "$/" replaced by the content folder as messages show it.
std::string shownIn(const TempDir& dir, std::string text) {
  // Each pass searches again from the start of the text, so the loop ends only if the replacement
  // does not itself contain "$/". The condition assigns at before the body reads it.
  for (std::size_t at; (at = text.find("$/")) != std::string::npos;) text.replace(at, 2, engine::Content::shownIn(dir.path(), ""));
  return text;
}

// Arm has both a rotation and a position track, which the good-file test reads back as rotates and
// moves. Its length of 1 and its loop flag are what a state using this clip takes over.
const char* kClip = R"({"length": 1, "loop": true, "bones": {"Arm": {
  "rotation": [{"t": 0, "euler": [0, 0, 0]}, {"t": 1, "euler": [0, 90, 0]}],
  "position": [{"t": 0, "v": [0, 1, 0]}]}}})";

// One layer around the given states and transitions.
std::string controller(const std::string& states, const std::string& transitions) {
  // Both arguments are pasted in as raw JSON and must be complete arrays, "[]" included. The
  // single layer is why expected paths start with /layers/0. A condition can name b or go; any
  // other name, such as Speed, counts as undeclared here.
  return R"({"parameters": [{"name": "b", "type": "bool"}, {"name": "go", "type": "trigger"}],
             "layers": [{"name": "Base", "states": )" + states + R"(, "transitions": )" + transitions + "}]}";
}

TEST(ControllerFile, ReadsAGoodFile) {
  TempDir dir;
  dir.write("animation/wave.clip.json", kClip);
  // The file is laid out so that defaults cannot pass by luck: the default state is the second
  // one, and the any-state transition is written after the ordinary one.
  dir.write("animation/hero.controller.json", R"({
    "parameters": [{"name": "Speed", "type": "float", "default": 0.5}, {"name": "punch", "type": "trigger"}],
    "layers": [
      {"name": "Base", "defaultState": "Walk",
       "states": [{"name": "Idle"}, {"name": "Walk", "clip": "animation/wave.clip.json", "speed": 2}],
       "transitions": [{"from": "Walk", "to": "Idle", "exitTime": 0.5, "duration": 0.2,
                        "conditions": [{"param": "Speed", "op": "less", "value": 0.1}]},
                       {"from": "any", "to": "Walk", "conditions": [{"param": "punch"}]}]},
      {"name": "Upper", "weight": 0.5, "bones": ["Arm"], "lookAt": {"head": "Head"},
       "states": [{"name": "Still", "clip": null, "length": 2}]}]})");
  std::vector<std::string> errors;
  auto c = load(dir, "animation/hero.controller.json", errors);
  ASSERT_TRUE(c) << joined(errors);
  ASSERT_EQ(c->layers.size(), 2u);
  const auto& base = c->layers[0];
  // The default state is kept as an index into states: Idle is 0, Walk is 1.
  EXPECT_EQ(base.defaultState, 1);
  // Walk's length is the clip's 1 s. Its speed of 2 does not shorten it to 0.5.
  EXPECT_FLOAT_EQ(base.states[1].length, 1.0f);
  EXPECT_TRUE(base.states[1].loop);  // from the clip
  // Idle has neither clip nor length and gets a length of 1.
  EXPECT_FLOAT_EQ(base.states[0].length, 1.0f);
  ASSERT_EQ(base.transitions.size(), 2u);
  // A source of -1 stands for "any". Loading moved this transition ahead of Walk to Idle, so the
  // indices here are the reverse of the file's order, and the exit time of 0.5 is found at index
  // 1.
  EXPECT_EQ(base.transitions[0].from, -1) << "any-state transitions are tried first";
  EXPECT_FLOAT_EQ(*base.transitions[1].exitTime, 0.5f);
  EXPECT_FLOAT_EQ(c->parameters[0].floatDefault, 0.5f);
  const auto& upper = c->layers[1];
  // With a null clip the length comes from the state's own "length".
  EXPECT_FLOAT_EQ(upper.states[0].length, 2.0f);
  // The bone list is shared by the layers: Arm comes from the clip's tracks and the Upper layer's
  // list, Head only from the look-at.
  const int arm = 0, head = 1;
  ASSERT_EQ(c->bones.size(), 2u);
  EXPECT_EQ(c->bones[arm].name, "Arm");
  EXPECT_TRUE(c->bones[arm].rotates && c->bones[arm].moves);
  EXPECT_TRUE(c->bones[head].rotates) << "look-at bones are rewritten every frame";
  // drives has one flag per entry of c->bones, in the same order. Base names no bones and drives
  // both; Upper lists Arm alone, so Head stays false although its look-at uses it.
  EXPECT_EQ(base.drives, (std::vector<bool>{true, true}));
  EXPECT_EQ(upper.drives, (std::vector<bool>{true, false}));
}

TEST(ControllerFile, FaultsNameFileAndPath) {
  struct Case {
    const char* what;
    std::string text;  // of animation/c.controller.json; empty: no file
    std::string expected;
  };
  const std::string f = "$/animation/c.controller.json: ";  // "$/": the content folder as shown
  // Misspellings such as "lenght" are the faults under test and must stay. Cases are otherwise
  // kept valid where a second fault would blur them: the unknown-state transitions carry an
  // exitTime so that they do not also count as always firing. "missing clip" expects two adjacent
  // lines, the controller's fault first and then the clip's own.
  const std::vector<Case> cases = {
      {"missing file", "", f + "missing file"},
      {"not JSON", "{", f + "not valid JSON"},
      {"no layers", R"({"parameters": []})", f + "/layers: expected a non-empty list of layers"},
      {"unknown key", controller(R"([{"name": "A", "lenght": 1}])", "[]"), f + "/layers/0/states/0/lenght: unknown key"},
      {"bad parameter type", R"({"parameters": [{"name": "x", "type": "double"}], "layers": []})",
       f + "/parameters/0/type: 'double' is not a parameter type"},
      {"missing clip", controller(R"([{"name": "A"}, {"name": "B", "clip": "animation/none.clip.json"}])", "[]"),
       f + "/layers/0/states/1/clip: clip '$/animation/none.clip.json' could not be loaded\n"
           "$/animation/none.clip.json: missing file"},
      {"clip outside content", controller(R"([{"name": "A", "clip": "../x.json"}])", "[]"),
       f + "/layers/0/states/0/clip: '../x.json' is not a path inside content/"},
      {"unknown target", controller(R"([{"name": "A"}])", R"([{"from": "A", "to": "Jump", "exitTime": 1}])"),
       f + "/layers/0/transitions/0/to: no state named 'Jump' in this layer"},
      {"unknown source", controller(R"([{"name": "A"}])", R"([{"from": "Jump", "to": "A", "exitTime": 1}])"),
       f + "/layers/0/transitions/0/from: no state named 'Jump' in this layer (or \"any\")"},
      {"always firing", controller(R"([{"name": "A"}, {"name": "B"}])", R"([{"from": "A", "to": "B"}])"),
       f + "/layers/0/transitions/0: a transition needs conditions or an exit time"},
      {"op does not fit", controller(R"([{"name": "A"}, {"name": "B"}])",
                                     R"([{"from": "A", "to": "B", "conditions": [{"param": "b", "op": "greater", "value": 1}]}])"),
       f + "/layers/0/transitions/0/conditions/0/op: 'greater' does not apply to bool parameter 'b'"},
      {"bool without op", controller(R"([{"name": "A"}, {"name": "B"}])",
                                     R"([{"from": "A", "to": "B", "conditions": [{"param": "b"}]}])"),
       f + "/layers/0/transitions/0/conditions/0/op: missing; a bool parameter takes \"true\" or \"false\""},
      {"unknown parameter", controller(R"([{"name": "A"}, {"name": "B"}])",
                                       R"([{"from": "A", "to": "B", "conditions": [{"param": "Speed", "op": "less", "value": 1}]}])"),
       f + "/layers/0/transitions/0/conditions/0/param: no parameter named 'Speed'"},
      {"duplicate state", controller(R"([{"name": "A"}, {"name": "A"}])", "[]"),
       f + "/layers/0/states/1/name: state 'A' is declared twice in this layer"},
      {"negative speed", controller(R"([{"name": "A", "speed": -1}])", "[]"),
       f + "/layers/0/states/0/speed: a state's speed is 0 or more"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps one case's file from hiding the next one's "missing file".
    TempDir dir;
    if (!c.text.empty()) dir.write("animation/c.controller.json", c.text);
    std::vector<std::string> errors;
    EXPECT_FALSE(load(dir, "animation/c.controller.json", errors)) << c.what;
    // The folder differs per case, so "$/" can be expanded only here and not in the table.
    const std::string expected = shownIn(dir, c.expected);
    // The expected text is searched for within the joined messages, so it may be just the start of
    // a message, and further faults are allowed. "bad parameter type" has an empty layer list as
    // well and still passes.
    EXPECT_NE(joined(errors).find(expected), std::string::npos) << c.what << "\n got:\n" << joined(errors);
  }
}

TEST(ClipFile, FaultsNameFileAndPath) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const std::string f = "$/animation/c.clip.json: ";
  // A key beyond the end is reported at /length, not at the key. Leaving the length out is a fault
  // when the last key is at 0, as in "no length". The "euler and quat" text stops partway through
  // its message on purpose, since a substring is enough.
  const std::vector<Case> cases = {
      {"keys out of order",
       R"({"bones": {"Arm": {"rotation": [{"t": 0.5, "euler": [0,0,0]}, {"t": 0.2, "euler": [0,0,0]}]}}})",
       f + "/bones/Arm/rotation/1/t: key times must increase"},
      {"euler and quat", R"({"length": 1, "bones": {"Arm": {"rotation": [{"t": 0, "euler": [0,0,0], "quat": [1,0,0,0]}]}}})",
       f + "/bones/Arm/rotation/0: a rotation key has either \"euler\""},
      {"short vector", R"({"length": 1, "bones": {"Arm": {"position": [{"t": 0, "v": [0, 1]}]}}})",
       f + "/bones/Arm/position/0/v: expected a list of 3 numbers"},
      {"key past the end", R"({"length": 1, "bones": {"Arm": {"position": [{"t": 2, "v": [0, 1, 0]}]}}})",
       f + "/length: the last key (at 2.000000 s) lies past the length"},
      {"no length", R"({"bones": {"Arm": {"position": [{"t": 0, "v": [0, 1, 0]}]}}})",
       f + "/length: missing, and the last key is at 0"},
      {"no bones", R"({"length": 1})", f + "/bones: expected an object"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("animation/c.clip.json", c.text);
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::loadClip(dir.path(), "animation/c.clip.json", errors)) << c.what;
    EXPECT_NE(joined(errors).find(shownIn(dir, c.expected)), std::string::npos) << c.what << "\n got:\n" << joined(errors);
  }
}

TEST(ClipFile, SamplesBetweenKeysAndWrapsWhenLooping) {
  TempDir dir;
  // The last keys are at 1 s but the clip lasts 2 s, leaving a second half in which the last key
  // must hold.
  dir.write("a.clip.json", R"({"length": 2, "bones": {"Arm": {
    "rotation": [{"t": 0, "euler": [0, 0, 0]}, {"t": 1, "euler": [0, 90, 0]}],
    "position": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [2, 0, 0]}]}}})");
  std::vector<std::string> errors;
  auto clip = engine::loadClip(dir.path(), "a.clip.json", errors);
  ASSERT_TRUE(clip) << joined(errors);
  const auto& arm = clip->tracks[0];
  // Halfway between 0 and 90 degrees about one axis is 45 degrees. glm::angle gives radians, hence
  // the conversion.
  EXPECT_NEAR(glm::degrees(glm::angle(arm.rotationAt(0.5f))), 45.0f, 1e-3f);
  // x goes from 0 to 2 in one second, so a quarter of the way is 0.5.
  EXPECT_NEAR(arm.positionAt(0.25f).x, 0.5f, 1e-6f);
  EXPECT_NEAR(arm.positionAt(1.5f).x, 2.0f, 1e-6f) << "holds the last key until the clip ends";
  // timeAt takes passes through the clip, not seconds, and returns seconds. Looping keeps the
  // fraction: 0.25 of 2 s is 0.5 s. Without looping, 1.25 is capped at one pass, which is 2 s. The
  // flag is passed in, so the file needs no "loop".
  EXPECT_FLOAT_EQ(clip->timeAt(1.25f, true), 0.5f);   // a quarter into the second pass
  EXPECT_FLOAT_EQ(clip->timeAt(1.25f, false), 2.0f);  // held at the end
}

}  // namespace
