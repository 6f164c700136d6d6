// The animator on a headless runtime: state machines frame by frame, parameters,
// poses, disabling, time scale and the look-at hook.
#include <gtest/gtest.h>

#include <functional>

#include "engine/animation/animation_service.h"
#include "engine/animation/animator.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::Animator;
using engine::SceneObject;
using engine::Vec3;

// Four frames make one second, which is the length of the test clips and of Punch.
constexpr double kDt = 0.25;  // exact in binary, so normalized times compare exactly

// A test calls start() first, since hero and arm are null until then. It may still add files,
// bones or a rest pose afterwards, as long as this happens before the first frame(), when the
// animator starts.
class AnimatorTest : public ::testing::Test {
 protected:
  // Writes the controller, starts the runtime with the animation service and puts an
  // animator on "Hero", whose child "Arm" is a bone.
  Animator& start(const std::string& controllerJson, const std::string& clipJson = "") {
    t.content.write("animation/test.controller.json", controllerJson);
    if (!clipJson.empty()) t.content.write("animation/test.clip.json", clipJson);
    t.start();
    t.rt->addService(std::make_unique<engine::AnimationService>());
    hero = &t.rt->world().create("Hero");
    arm = &t.rt->world().create("Arm", hero);
    auto& a = hero->addComponent<Animator>();
    a.controller.path = "animation/test.controller.json";
    return a;
  }
  void frame() { t.rt->frame(kDt); }
  std::string log() {
    std::string s;
    for (auto& l : t.rt->log().lines()) s += l + "\n";
    return s;
  }

  testing_support::TempRuntime t;
  SceneObject* hero = nullptr;
  SceneObject* arm = nullptr;
};

// Idle loops; the trigger "punch" leads from any state to Punch (1 s, not looping),
// which returns to Idle once "done" is set.
const char* kPunch = R"({
  "parameters": [{"name": "punch", "type": "trigger"}, {"name": "done", "type": "bool"}],
  "layers": [{"name": "Base",
    "states": [{"name": "Idle", "loop": true}, {"name": "Punch", "length": 1}],
    "transitions": [{"from": "any", "to": "Punch", "conditions": [{"param": "punch"}]},
                    {"from": "Punch", "to": "Idle", "duration": 0.5, "conditions": [{"param": "done", "op": "true"}]}]}]})";

TEST_F(AnimatorTest, TriggerLeadsToStateWhoseNormalizedTimeCountsPasses) {
  Animator& a = start(kPunch);
  frame();  // the default state starts with the animator and runs this frame's step
  EXPECT_EQ(a.currentStateName(0), "Idle");
  // Idle names neither a clip nor a length, and a step of 0.25 s reads as 0.25, so such a state
  // counts as one second long.
  EXPECT_EQ(a.normalizedTime(0), 0.25f);

  a.setTrigger("punch");
  EXPECT_TRUE(a.isTriggerSet("punch"));
  frame();  // fires: the new state starts at 0 in this frame
  EXPECT_EQ(a.currentStateName(0), "Punch");
  EXPECT_FALSE(a.isTriggerSet("punch")) << "the transition it fired consumes the trigger";
  EXPECT_FALSE(a.isInTransition(0)) << "no duration: an immediate switch";
  // The firing frame gives the first value, 0, and the six frames below bring the list to seven.
  std::vector<float> seen{a.normalizedTime(0)};
  for (int i = 0; i < 6; ++i) {
    frame();
    seen.push_back(a.normalizedTime(0));
  }
  // Past one pass it keeps counting though Punch does not loop.
  EXPECT_EQ(seen, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f}));
  EXPECT_EQ(a.currentStateName(0), "Punch") << "any-state transitions do not restart their own target";

  a.setBool("done", true);
  // The firing frame adds nothing to the fade, so 0.5 s needs two more frames. The target is
  // already the current state while the fade runs.
  frame();  // a 0.5 s cross-fade back to Idle
  EXPECT_EQ(a.currentStateName(0), "Idle");
  EXPECT_EQ(a.normalizedTime(0), 0.0f);
  EXPECT_TRUE(a.isInTransition(0));
  frame();
  EXPECT_TRUE(a.isInTransition(0));
  frame();
  EXPECT_FALSE(a.isInTransition(0));
  // Idle's time ran during the fade: two steps of 0.25 from 0.
  EXPECT_EQ(a.normalizedTime(0), 0.5f);
}

// Only Ready has a transition on "attack", so while the animator is in Idle nothing can consume
// the trigger.
TEST_F(AnimatorTest, TriggerNobodyUsesStaysSetUntilATransitionTakesIt) {
  Animator& a = start(R"({
    "parameters": [{"name": "attack", "type": "trigger"}, {"name": "armed", "type": "bool"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Ready"}, {"name": "Attack"}],
      "transitions": [{"from": "Idle", "to": "Ready", "conditions": [{"param": "armed", "op": "true"}]},
                      {"from": "Ready", "to": "Attack", "conditions": [{"param": "attack"}]}]}]})");
  frame();
  a.setTrigger("attack");
  // Several frames pass to show that a waiting trigger does not run out with time.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(a.currentStateName(0), "Idle");
  EXPECT_TRUE(a.isTriggerSet("attack"));

  a.setBool("armed", true);
  // Both conditions hold now, so the animator could go through Ready to Attack at once; the checks
  // show that the second step waits a frame.
  frame();
  EXPECT_EQ(a.currentStateName(0), "Ready") << "one transition per layer per frame";
  frame();
  EXPECT_EQ(a.currentStateName(0), "Attack");
  EXPECT_FALSE(a.isTriggerSet("attack"));

  a.setTrigger("attack");
  // No frame runs between setting and resetting, so the reset alone must have cleared the trigger.
  a.resetTrigger("attack");
  EXPECT_FALSE(a.isTriggerSet("attack"));
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheStateAndForItsConditions) {
  Animator& a = start(R"({
    "parameters": [{"name": "go", "type": "bool"}],
    "layers": [{"name": "Base", "states": [{"name": "A", "loop": true}, {"name": "B"}, {"name": "C"}],
      "transitions": [{"from": "A", "to": "B", "exitTime": 0.75},
                      {"from": "B", "to": "C", "exitTime": 0.5, "conditions": [{"param": "go", "op": "true"}]}]}]})");
  frame();
  EXPECT_EQ(a.currentStateName(0), "A");
  frame();
  EXPECT_EQ(a.normalizedTime(0), 0.5f);
  // The third step makes 0.5 + 0.25 = 0.75, equal to the exit time, so reaching it is enough.
  frame();  // A reaches 0.75 and leaves in the same step
  EXPECT_EQ(a.currentStateName(0), "B");
  EXPECT_EQ(a.normalizedTime(0), 0.0f);
  // Four steps take B from 0 to 1.0, twice its exit time of 0.5.
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(a.currentStateName(0), "B") << "past its exit time, B still waits for \"go\"";
  a.setBool("go", true);
  // The exit time is a threshold and not a single moment: B leaves in the first frame in which
  // "go" holds, though 0.5 is long past.
  frame();
  EXPECT_EQ(a.currentStateName(0), "C");
}

// Idle's own transition to Walk stands first in the list, so the result below shows that order in
// the file does not put it ahead of an any-state one.
TEST_F(AnimatorTest, AnyStateTransitionsLeaveEveryStateAndMayRestartTheirTarget) {
  Animator& a = start(R"({
    "parameters": [{"name": "hit", "type": "trigger"}, {"name": "walk", "type": "bool"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Hit"}],
      "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"param": "walk", "op": "true"}]},
                      {"from": "any", "to": "Hit", "toSelf": true, "conditions": [{"param": "hit"}]}]}]})");
  frame();
  a.setTrigger("hit");
  a.setBool("walk", true);
  frame();
  EXPECT_EQ(a.currentStateName(0), "Hit") << "any-state transitions are tried before the state's own";
  // Moves Hit on to 0.25 first; otherwise a time of 0 after the second trigger would not prove a
  // restart.
  frame();
  EXPECT_EQ(a.normalizedTime(0), 0.25f);
  a.setTrigger("hit");
  frame();
  EXPECT_EQ(a.currentStateName(0), "Hit");
  EXPECT_EQ(a.normalizedTime(0), 0.0f) << "toSelf restarts the state";
}

TEST(AnimatorConditions, EachOperatorOnEachType) {
  struct Case {
    const char* param;  // "b" bool, "f" float, "i" int
    const char* op;
    const char* value;  // JSON, or "" for none
    std::function<void(Animator&)> set;
    bool fires;
  };
  // Values equal to the limit are included for "greater" and "less" and must not fire, which pins
  // both as strict. Cases with an empty setter test the default values, false and 0.
  const std::vector<Case> cases = {
      {"b", "true", "", [](Animator& a) { a.setBool("b", true); }, true},
      {"b", "true", "", [](Animator&) {}, false},
      {"b", "false", "", [](Animator&) {}, true},
      {"f", "greater", "0.5", [](Animator& a) { a.setFloat("f", 0.6f); }, true},
      {"f", "greater", "0.5", [](Animator& a) { a.setFloat("f", 0.5f); }, false},
      {"f", "less", "0.5", [](Animator& a) { a.setFloat("f", 0.4f); }, true},
      {"f", "less", "0.5", [](Animator& a) { a.setFloat("f", 0.5f); }, false},
      {"i", "equals", "3", [](Animator& a) { a.setInt("i", 3); }, true},
      {"i", "equals", "3", [](Animator& a) { a.setInt("i", 4); }, false},
      {"i", "notEquals", "3", [](Animator& a) { a.setInt("i", 4); }, true},
      {"i", "greater", "3", [](Animator& a) { a.setInt("i", 3); }, false},
      {"i", "greater", "3", [](Animator& a) { a.setInt("i", 4); }, true},
      {"i", "less", "3", [](Animator& a) { a.setInt("i", 2); }, true},
      {"i", "less", "-1", [](Animator&) {}, false},  // the default is 0
  };
  for (const auto& c : cases) {
    // A fresh runtime for each case keeps parameters and states from carrying over to the next.
    testing_support::TempRuntime t;
    // The last case gives {"param": "i", "op": "less", "value": -1}. An empty value leaves the key
    // out altogether, as the bool operators take none.
    std::string cond = std::string(R"({"param": ")") + c.param + R"(", "op": ")" + c.op + "\"" +
                       (*c.value ? std::string(", \"value\": ") + c.value : "") + "}";
    t.content.write("c.controller.json", R"({
      "parameters": [{"name": "b", "type": "bool"}, {"name": "f", "type": "float"}, {"name": "i", "type": "int"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Go"}],
        "transitions": [{"from": "Idle", "to": "Go", "conditions": [)" + cond + "]}]}]}");
    t.start();
    t.rt->addService(std::make_unique<engine::AnimationService>());
    auto& a = t.rt->world().create("Npc").addComponent<Animator>();
    a.controller.path = "c.controller.json";
    // The parameter is set before the first frame, so a condition that holds fires in the same
    // step that starts Idle.
    c.set(a);
    t.rt->frame(kDt);
    // The condition text is added to the message because the state name alone would not tell which
    // case failed.
    EXPECT_EQ(a.currentStateName(0), c.fires ? "Go" : "Idle") << cond;
  }
}

// Arm turns 0 → 90 degrees about Y over 1 s and slides 0 → 1 along X.
const char* kSwingClip = R"({"length": 1, "loop": true, "bones": {"Arm": {
  "rotation": [{"t": 0, "euler": [0, 0, 0]}, {"t": 1, "euler": [0, 90, 0]}],
  "position": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [1, 0, 0]}]}}})";
// Rest has no clip, so fading to it brings the bones back to the pose they had when the animator
// started.
const char* kSwing = R"({"parameters": [{"name": "stop", "type": "trigger"}],
  "layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "animation/test.clip.json"}, {"name": "Rest"}],
    "transitions": [{"from": "Swing", "to": "Rest", "duration": 0.5, "conditions": [{"param": "stop"}]}]}]})";

// The y angle from glm::eulerAngles stays within -90 to 90 degrees, so this suits only turns in
// that range; the tests read at most 67.5.
float yaw(const SceneObject& o) { return glm::degrees(glm::eulerAngles(o.transform().localRotation())).y; }

TEST_F(AnimatorTest, WritesTheSampledPoseAndCrossFadesToTheRestPose) {
  Animator& a = start(kSwing, kSwingClip);
  // The clip keeps y at 0, so a y of 2 tells the rest pose from the animated one, which the yaw of
  // 0 cannot do.
  arm->transform().setLocalPosition({0, 2, 0});  // rest pose: captured when the animator starts
  frame();
  // A quarter of the clip: 90 * 0.25 = 22.5 degrees, and 0.25 along X.
  EXPECT_NEAR(yaw(*arm), 22.5f, 1e-3f);
  EXPECT_NEAR(arm->transform().localPosition().x, 0.25f, 1e-6f);
  frame();
  EXPECT_NEAR(yaw(*arm), 45.0f, 1e-3f);
  a.setTrigger("stop");
  // Swing is at 0.75 here, so the yaw is 90 * 0.75 = 67.5.
  frame();  // fade starts: all Swing (at 0.75), none of Rest
  EXPECT_NEAR(yaw(*arm), 67.5f, 1e-3f);
  frame();  // half-way: Swing wrapped to 0 blends with the rest pose
  EXPECT_NEAR(yaw(*arm), 0.0f, 1e-3f);
  // Half of Swing's y of 0 and half of the rest pose's 2 make 1. The yaw is 0 on both sides of the
  // blend, so only y shows that it is half-way.
  EXPECT_NEAR(arm->transform().localPosition().y, 1.0f, 1e-5f);
  frame();  // done: the bone is back at rest
  EXPECT_NEAR(yaw(*arm), 0.0f, 1e-3f);
  EXPECT_NEAR(arm->transform().localPosition().y, 2.0f, 1e-5f);
}

TEST_F(AnimatorTest, DisabledAnimatorAndZeroTimeScaleHoldThePose) {
  Animator& a = start(kSwing, kSwingClip);
  frame();
  frame();
  // An assertion that ends the test, since the checks below all build on this pose.
  ASSERT_NEAR(yaw(*arm), 45.0f, 1e-3f);

  a.setEnabled(false);
  // Two running frames would have moved the clip from 0.5 to 1.0. Time stays at 0.5 instead, and
  // the step after enabling goes on from there to 0.75.
  frame();
  frame();
  EXPECT_NEAR(yaw(*arm), 45.0f, 1e-3f);
  EXPECT_EQ(a.normalizedTime(0), 0.5f);
  a.setEnabled(true);
  frame();
  EXPECT_EQ(a.normalizedTime(0), 0.75f);

  t.rt->time().setTimeScale(0);
  a.setTrigger("stop");
  // With a time scale of 0 even a due transition is not taken, so the state, its time and the pose
  // all stay as they were.
  frame();
  frame();
  EXPECT_EQ(a.currentStateName(0), "Swing");
  EXPECT_EQ(a.normalizedTime(0), 0.75f);
  EXPECT_NEAR(yaw(*arm), 67.5f, 1e-3f);
  t.rt->time().setTimeScale(1);
  frame();
  EXPECT_EQ(a.currentStateName(0), "Rest") << "the trigger waited for time to run again";
}

TEST_F(AnimatorTest, UpperLayerOverridesOnlyItsBonesByItsWeight) {
  Animator& a = start(R"({"layers": [
      {"name": "Base", "states": [{"name": "Swing", "clip": "animation/test.clip.json"}]},
      {"name": "Upper", "weight": 0.5, "bones": ["Arm"], "states": [{"name": "Hold", "clip": "animation/hold.clip.json"}]},
      {"name": "Legs", "bones": ["Leg"], "states": [{"name": "Hold", "clip": "animation/hold.clip.json"}]}]})",
                      kSwingClip);
  // The clip file and the Leg bone are added after start() but before the first frame, early
  // enough for the animator to find both. With a single key per bone, the clip holds the same pose
  // at any time.
  t.content.write("animation/hold.clip.json",
                  R"({"length": 1, "bones": {"Arm": {"rotation": [{"t": 0, "euler": [0, 0, 0]}]},
                                             "Leg": {"rotation": [{"t": 0, "euler": [0, 0, 30]}]}}})");
  auto& leg = t.rt->world().create("Leg", hero);
  frame();
  frame();  // Base has Arm at 45; Upper pulls half-way to 0; Legs alone drives Leg
  // Base gives 45 degrees, and a weight of 0.5 toward Upper's 0 leaves 22.5. Leg gets its full 30,
  // as its layer names no weight.
  EXPECT_NEAR(yaw(*arm), 22.5f, 1e-3f);
  EXPECT_NEAR(glm::degrees(glm::eulerAngles(leg.transform().localRotation())).z, 30.0f, 1e-3f);
  // Layer 1 is Upper. Without it Base shows through alone, now at 0.75 of the clip: 67.5 degrees.
  a.setLayerWeight(1, 0);
  frame();
  EXPECT_NEAR(yaw(*arm), 67.5f, 1e-3f);
}

TEST_F(AnimatorTest, BrokenControllerIsReportedOnceAndLeavesAnimatorsIdle) {
  Animator& a = start(R"({"layers": [{"name": "Base", "states": [{"name": "A", "speed": "fast"}]}]})");
  // A second animator on the same file: the fault must be logged once for both of them, over all
  // three frames.
  auto& b = t.rt->world().create("Other").addComponent<Animator>();
  b.controller.path = "animation/test.controller.json";
  a.setTrigger("punch");  // no parameters to set: ignored quietly, the fault is already logged
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_FALSE(a.ready());
  EXPECT_EQ(a.currentStateName(0), "");
  EXPECT_EQ(a.normalizedTime(0), 0.0f);
  const std::string line =
      t.rt->content().shown("animation/test.controller.json") + ": /layers/0/states/0/speed: expected a number";
  std::size_t count = 0;
  // The comparison adds 1 for each log line that matches in full, so a longer line that merely
  // contains the text does not count.
  for (auto& l : t.rt->log().lines()) count += l == line;
  EXPECT_EQ(count, 1u) << log();

  auto& c = t.rt->world().create("Third").addComponent<Animator>();
  // A different path gets its own message, even after the first file has been reported.
  c.controller.path = "animation/none.controller.json";
  frame();
  EXPECT_NE(log().find(t.rt->content().shown("animation/none.controller.json") + ": missing file"), std::string::npos)
      << log();
  // This one never gets a path, which is reported with the object's name since there is no file to
  // name.
  auto& d = t.rt->world().create("Fourth").addComponent<Animator>();
  frame();
  EXPECT_FALSE(d.ready());
  EXPECT_NE(log().find("Animator on 'Fourth': no controller set"), std::string::npos) << log();
}

TEST_F(AnimatorTest, UnknownParametersAndWrongTypesAreLoggedOnce) {
  Animator& a = start(kPunch);
  frame();
  a.setFloat("speed", 1);
  // Repeats the unknown name so that the check below can show it was logged only for the first
  // call.
  a.setFloat("speed", 2);
  // "done" exists but is a bool, so this is refused with a message of its own, unlike the unknown
  // name above.
  a.setFloat("done", 1);
  EXPECT_EQ(a.getFloat("speed"), 0.0f);
  // Bools and triggers are both switches.
  a.setTrigger("done");
  EXPECT_TRUE(a.getBool("done"));
  const std::string s = log();
  const std::string unknown = "Animator on 'Hero': no parameter 'speed' in content/animation/test.controller.json";
  EXPECT_NE(s.find(unknown), std::string::npos) << s;
  // The first and the last place of the text are the same only when it occurs once.
  EXPECT_EQ(s.find(unknown), s.rfind(unknown)) << "logged once";
  EXPECT_NE(s.find("Animator on 'Hero': setFloat on bool parameter 'done' is ignored"), std::string::npos) << s;
}

// Turns the head toward a point while `on`; counts the look-at calls per layer.
struct Aimer : engine::Component {
  bool on = true;
  std::vector<int> layers;
  void onLookAt(int layer) override {
    // Recorded before the check of `on`, so a call counts even when the hook asks for nothing.
    layers.push_back(layer);
    if (!on) return;
    auto* a = getComponent<Animator>();
    // The target lies on the +X axis, so a head at the origin that faces it has the forward
    // direction (1, 0, 0) the test expects.
    a->setLookAtPosition({10, 0, 0});
    a->setLookAtWeight(1, 0, 1, 0, 0);
  }
};

TEST_F(AnimatorTest, LookAtHookTurnsTheHeadUntilItStopsAsking) {
  start(R"({"layers": [
      {"name": "Base", "states": [{"name": "Idle"}]},
      {"name": "Aim", "lookAt": {"head": "Head"}, "states": [{"name": "Idle"}]}]})");
  auto& head = t.rt->world().create("Head", hero);
  // The hook sits on the hero because it looks for the Animator on its own object.
  auto& aimer = hero->addComponent<Aimer>();
  frame();
  EXPECT_EQ(aimer.layers, (std::vector<int>{1})) << "only layers with look-at bones ask";
  const Vec3 f = head.transform().forward();
  EXPECT_NEAR(f.x, 1.0f, 1e-4f);
  EXPECT_NEAR(f.z, 0.0f, 1e-4f);

  aimer.on = false;
  // The hook is still called in this frame and brings the count to 2, but it sets no target. The
  // head turns back at once, so a look-at request does not outlast its frame.
  frame();
  EXPECT_NEAR(head.transform().forward().z, 1.0f, 1e-5f) << "back to the animated (rest) pose";

  aimer.on = true;
  // `on` is true again, so only the disabled state can keep the hook from running; the count stays
  // at the 2 calls of the earlier frames.
  aimer.setEnabled(false);
  frame();
  EXPECT_EQ(aimer.layers.size(), 2u) << "disabled components get no look-at call";
}

TEST(AnimatorType, IsRegisteredWithItsControllerField) {
  testing_support::TempRuntime t;
  const engine::TypeInfo* info = t.registry.find("Animator");
  // Must end the test on failure, because the next line uses the pointer.
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->findField("controller"));
}

}  // namespace
