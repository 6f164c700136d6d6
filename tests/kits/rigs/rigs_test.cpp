// The shipped rigs (content/rigs) and their controllers (content/animation), run as the
// game runs them: every template builds, its model parts and clips find their bones,
// the humanoid's ragdoll waits asleep, and each state the game asks for is reachable.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "engine/animation/animator.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
// after the physics types it names
#include "engine/physics/ragdoll.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_asset.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/content.h"
#include "engine/scene/registry.h"
#include "kits/rigs/rig_ragdoll.h"
#include "tests/support/temp_runtime.h"

namespace fs = std::filesystem;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Builds the rig templates in a temporary copy of the content folder and checks them while frames
// run. RigsTest registers the ragdoll component, copies the files and starts the runtime, and
// make() then turns a template path into a live object. The controller tests describe expectations
// as Case rows, which runCases plays one by one on fresh rigs: a Setter writes animator
// parameters, frames pass, and the current state's name is compared. The build test also reads the
// model files and the runtime's log, because a misnamed bone need not stop a rig from building.
const fs::path kContent = ROARSTRIKE_CONTENT_DIR;
// The ragdoll test expects the same from each of these: 11 bodies, 10 joints and a head at
// Pelvis/Spine/Head. A rig with another skeleton does not belong in this list.
const char* const kHumanoids[] = {"rigs/humanoid.json", "rigs/hero.json", "rigs/soldier.json"};

// Used for failure messages; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += l + "\n";
  return s;
}

// Searches depth first by bare name, so a caller need not know the bone's path. The root itself is
// not compared, and if a name occurs twice the first in child order wins.
SceneObject* findBone(SceneObject& root, const std::string& name) {
  for (SceneObject* c : root.children()) {
    if (c->name() == name) return c;
    if (SceneObject* found = findBone(*c, name)) return found;
  }
  return nullptr;
}

using Setter = std::function<void(engine::Animator&)>;

// Runs `first`, lets `wait` seconds pass on the animator's own clock, then `next`.
Setter then(Setter first, float wait, Setter next) {
  // Captures by value because the returned setter outlives this call; references to the parameters
  // would dangle.
  return [=](engine::Animator& a) {
    first(a);
    // Only the animator is stepped, not the world, so a case can reach a later state inside a
    // single setter call. The count is cut to whole steps: a wait of 0.5 gives 30 steps of 1/60 s.
    for (int i = 0; i < static_cast<int>(wait * 60); ++i) a.step(1.0f / 60);
    next(a);
  };
}

// Every template file under content/rigs (composite models are not templates).
std::vector<std::string> rigTemplates() {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(kContent / "rigs")) {
    const std::string name = e.path().filename().string();
    // The "rigs/" prefix makes each path relative to the content root, the form that make() and
    // the `named` table use.
    if (e.path().extension() == ".json" && name.find(".model.") == std::string::npos) out.push_back("rigs/" + name);
  }
  // Directory order is unspecified; sorting keeps the run and its failure traces in the same order
  // everywhere.
  std::sort(out.begin(), out.end());
  return out;
}

class RigsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The component type is registered and the content copied before start(), so both are in place
    // when the first template is loaded.
    t.registry.add<kits::RigRagdoll>("RigRagdoll");
    const auto to = t.content.path();
    // copy_file throws if the target exists, so overwriting lets the shipped project.json replace
    // one already in the temporary folder.
    fs::copy_file(kContent / "project.json", to / "project.json", fs::copy_options::overwrite_existing);
    fs::copy(kContent / "rigs", to / "rigs", fs::copy_options::recursive);
    fs::copy(kContent / "animation", to / "animation", fs::copy_options::recursive);
    t.start();
  }

  // Takes a path relative to the content root. Load errors fail the test but do not stop it, and a
  // template without data comes back as nullptr, so callers check the result before using the rig.
  SceneObject* make(const std::string& rel, const Vec3& at = Vec3(0)) {
    std::vector<std::string> errors;
    auto data = t.rt->content().loadTemplate(rel, errors);
    EXPECT_TRUE(errors.empty()) << joined(errors);
    if (!data) return nullptr;
    return t.rt->world().instantiate(engine::TemplateRef{rel, data}, at, engine::Quat(1, 0, 0, 0));
  }

  // Fresh log lines since `from` that name a fault.
  std::vector<std::string> faultsSince(std::size_t from) {
    std::vector<std::string> out;
    // Matches on fragments of text, so a harmless new log message containing "not " or "content/"
    // would count as a fault here too.
    for (auto& l : t.rt->log().lines(from))
      if (l.find("no bone") != std::string::npos || l.find("not ") != std::string::npos ||
          l.find("unknown") != std::string::npos || l.find("content/") != std::string::npos)
        out.push_back(l);
    return out;
  }

  testing_support::TempRuntime t;
};

TEST_F(RigsTest, EveryRigBuildsWithItsBonesAndAWorkingController) {
  const auto rigs = rigTemplates();
  // Guards against a loop that passes because it found nothing to check. The three humanoids, the
  // lion and the robot already make five.
  ASSERT_GE(rigs.size(), 5u);
  // Bones other parts of the game look up by name.
  const std::map<std::string, std::vector<std::string>> named = {
      {"rigs/lion.json", {"Body", "Head", "Jaw", "FrontLowerLeg.L", "HindLowerLeg.R", "TailTip"}},
      {"rigs/robot.json", {"Hips", "UpperBody", "Gun.L", "Gun.R", "Muzzle.L", "Muzzle.R", "Foot.L"}},
  };
  // The fallback for a template without an entry in `named`. A new rig that is not humanoid needs
  // its own entry there, or it is checked against these names.
  const std::vector<std::string> humanoidBones = {"Pelvis", "Spine", "Head", "UpperArm.L", "LowerArm.L", "Hand.L",
                                                  "UpperArm.R", "LowerArm.R", "Hand.R", "UpperLeg.L", "LowerLeg.L",
                                                  "Foot.L", "UpperLeg.R", "LowerLeg.R", "Foot.R"};
  for (const auto& rel : rigs) {
    SCOPED_TRACE(rel);
    // Taken before the rig is built, so faults logged during loading count as well as those from
    // the frames that follow.
    const std::size_t logFrom = t.rt->log().lines().size();
    SceneObject* rig = make(rel, {3, 0, 0});
    ASSERT_NE(rig, nullptr);
    auto it = named.find(rel);
    for (auto& bone : it != named.end() ? it->second : humanoidBones)
      EXPECT_NE(findBone(*rig, bone), nullptr) << bone;
    t.frames(3);
    auto* animator = rig->getComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->ready());
    EXPECT_EQ(faultsSince(logFrom), std::vector<std::string>{});

    // Composite parts follow bones by path; a wrong path only shows as a part left at
    // the rig's feet, so check each against the built rig.
    for (auto* r : rig->getComponents<engine::MeshRenderer>()) {
      ASSERT_EQ(r->shape, engine::MeshShape::Model);
      std::ifstream in(kContent / r->model.path);
      ASSERT_TRUE(in) << r->model.path;
      std::stringstream text;
      text << in.rdbuf();
      engine::ModelAsset model;
      std::vector<std::string> errors;
      ASSERT_TRUE(engine::parseModel(text.str(), r->model.path, model, errors)) << joined(errors);
      // These bones are paths from the rig's root, hence findChild rather than the search by bare
      // name above.
      for (auto& part : model.parts)
        EXPECT_NE(rig->findChild(part.bone), nullptr) << r->model.path << ": bone " << part.bone;
    }
    t.rt->world().destroy(*rig);
    t.frames(1);
  }
}

TEST_F(RigsTest, HumanoidRagdollSleepsWithTheAnimationThenFallsInOnePiece) {
  for (const char* rel : kHumanoids) {
    SCOPED_TRACE(rel);
    SceneObject* rig = make(rel, {0, 2, 0});
    ASSERT_NE(rig, nullptr);
    auto* rr = rig->getComponent<kits::RigRagdoll>();
    ASSERT_NE(rr, nullptr);
    // Built at creation, before any start, so health components gathering limbs find them.
    engine::Ragdoll* doll = rr->ragdoll();
    ASSERT_NE(doll, nullptr);
    // Eleven bodies joined into one tree need ten joints, one fewer than the bodies.
    EXPECT_EQ(doll->bodies.size(), 11u);
    EXPECT_EQ(doll->joints.size(), 10u);
    SceneObject* pelvis = rig->findChild("Pelvis");
    SceneObject* head = rig->findChild("Pelvis/Spine/Head");
    // The resting height, read before frames run; both the sleeping and the falling check measure
    // against it.
    const float pelvisY = pelvis->transform().position().y;

    t.frames(30);  // animated, with gravity on: nothing falls while asleep
    EXPECT_FALSE(doll->awake());
    for (auto& b : doll->bodies) EXPECT_TRUE(b->isKinematic());
    for (auto& c : doll->colliders) EXPECT_FALSE(c->enabled());
    // The margin leaves room for the idle clip's sway. Half a second of free fall under ordinary
    // gravity would be about 1.2 m, far outside it.
    EXPECT_NEAR(pelvis->transform().position().y, pelvisY, 0.06f);
    // Measured while the animation still holds the pose, to compare with the same distance after
    // the fall.
    const float span = glm::length(head->transform().position() - pelvis->transform().position());

    rr->wake();
    // With the animator off, clips no longer write the bones that the bodies now move.
    EXPECT_FALSE(rig->getComponent<engine::Animator>()->enabled());
    t.frames(40);
    EXPECT_LT(pelvis->transform().position().y, pelvisY - 1.0f);
    // Compares a distance, not a direction, so the doll may tumble freely; a joint that let go
    // would let the two drift apart.
    EXPECT_NEAR(glm::length(head->transform().position() - pelvis->transform().position()), span, 0.15f);
    t.rt->world().destroy(*rig);
    t.frames(1);
  }
}

// One row of a controller test. `seconds` counts from when `set` returns, so time spent inside
// then() comes on top: "lands" spends 1 s in the air and is read 0.3 s after touching down.
struct Case {
  const char* what;
  int layer;
  Setter set;
  float seconds;
  const char* state;
};

// Each case on a fresh rig from `make`: set parameters, run the frames, read the state.
void runCases(const std::function<SceneObject*()>& make, testing_support::TempRuntime& t, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SceneObject* rig = make();
    // A failed ASSERT leaves runCases and skips the remaining rows, while a wrong state below is
    // only an EXPECT and the next row still runs.
    ASSERT_NE(rig, nullptr);
    auto* a = rig->getComponent<engine::Animator>();
    t.frames(1);
    ASSERT_TRUE(a->ready());
    c.set(*a);
    // The extra frame makes sure the setter's values are seen even for a very short time: 0.1 s
    // gives 7 frames, 0.5 s gives 31.
    t.frames(static_cast<int>(c.seconds * 60) + 1);
    EXPECT_EQ(std::string(a->currentStateName(c.layer)), c.state);
    t.rt->world().destroy(*rig);
    t.frames(1);
  }
}

TEST_F(RigsTest, HumanoidControllerReachesTheStatesTheGameAsksFor) {
  using A = engine::Animator;
  auto nothing = [](A&) {};
  // Movement is driven through two sets of parameters that must lead to the same states: Speed and
  // Grounded, or Forward, OnGround and Jump. Layer 0 holds movement and layer 1 the attacks and
  // roars, which rest in "none". Short times catch a state before it ends: punch is read after 0.1
  // s, and after 1 s it must be over.
  const std::vector<Case> cases = {
      {"idle at rest", 0, nothing, 0.5f, "idle"},
      {"locomotion walk", 0, [](A& a) { a.setFloat("Speed", 1.5f); }, 0.5f, "walk"},
      {"locomotion run", 0, [](A& a) { a.setFloat("Speed", 5); }, 0.8f, "run"},
      {"character walk", 0, [](A& a) { a.setFloat("Forward", 0.4f); }, 0.5f, "walk"},
      {"character run", 0, [](A& a) { a.setFloat("Forward", 1); }, 0.8f, "run"},
      {"character stops", 0, then([](A& a) { a.setFloat("Forward", 1); }, 1, [](A& a) { a.setFloat("Forward", 0); }), 0.8f, "idle"},
      {"character take-off", 0, [](A& a) { a.setBool("OnGround", false), a.setFloat("Jump", 4); }, 0.2f, "jump"},
      {"character walks off a ledge", 0, [](A& a) { a.setBool("OnGround", false), a.setFloat("Jump", -3); }, 0.4f, "fall"},
      {"locomotion airborne rises then falls", 0, [](A& a) { a.setBool("Grounded", false); }, 1.0f, "fall"},
      {"lands", 0, then([](A& a) { a.setBool("Grounded", false); }, 1, [](A& a) { a.setBool("Grounded", true); }), 0.3f, "idle"},
      {"hovers", 0, [](A& a) { a.setBool("Fly", true); }, 0.5f, "hover"},
      {"flies", 0, [](A& a) { a.setBool("Fly", true), a.setFloat("Speed", 6); }, 0.5f, "fly"},
      {"flying slowly hovers, never walks", 0, [](A& a) { a.setBool("Fly", true), a.setFloat("Speed", 1.5f); }, 0.8f, "hover"},
      {"flight ends in the air", 0, then([](A& a) { a.setBool("Fly", true), a.setFloat("Speed", 6); }, 1, [](A& a) { a.setBool("Fly", false), a.setBool("Grounded", false); }), 0.3f, "fall"},
      {"flight ends on the ground", 0, then([](A& a) { a.setBool("Fly", true); }, 1, [](A& a) { a.setBool("Fly", false); }), 0.3f, "idle"},
      {"punch", 1, [](A& a) { a.setTrigger("punch"); }, 0.1f, "punch"},
      {"punch ends", 1, [](A& a) { a.setTrigger("punch"); }, 1.0f, "none"},
      {"jump attack", 1, [](A& a) { a.setTrigger("jumpAttack"); }, 0.1f, "jumpAttack"},
      {"lion attack", 1, [](A& a) { a.setTrigger("lionAttack"); }, 0.1f, "lionAttack"},
      {"roar while held", 1, [](A& a) { a.setBool("roar", true); }, 3.0f, "roar"},
      {"roar released", 1, then([](A& a) { a.setBool("roar", true); }, 1, [](A& a) { a.setBool("roar", false); }), 0.5f, "none"},
      {"win roar", 1, [](A& a) { a.setBool("winRoar", true); }, 0.5f, "Win Roar"},
      // The win sequence fires "roar" as a trigger once the victory roar runs; it stays.
      {"win roar holds", 1, then([](A& a) { a.setBool("winRoar", true); }, 0.5f, [](A& a) { a.setTrigger("roar"), a.setTrigger("punch"); }), 3.0f, "Win Roar"},
      {"soldier fires", 1, [](A& a) { a.setBool("fire", true); }, 0.5f, "fire"},
  };
  // The rows above give the combat layer by number, so its position is checked before they run.
  ASSERT_EQ(make("rigs/humanoid.json")->getComponent<A>()->layerIndex("combat"), 1);
  runCases([&] { return make("rigs/humanoid.json"); }, t, cases);

  // The game waits on these normalized times in the states it triggers.
  SceneObject* rig = make("rigs/hero.json");
  auto* a = rig->getComponent<A>();
  t.frames(1);
  // Only asks whether the state exists, without playing it. The name must match the controller's
  // spelling: the parameter is winRoar, the state "Win Roar".
  for (const char* s : {"punch", "jumpAttack", "roar", "lionAttack", "Win Roar"}) EXPECT_TRUE(a->hasState(1, s)) << s;
}

TEST_F(RigsTest, LionAndRobotControllers) {
  using A = engine::Animator;
  // The lion's attack sits on layer 0 with its run, unlike the humanoid's. It must still be
  // playing 1.5 s after the trigger.
  runCases([&] { return make("rigs/lion.json"); }, t,
           {{"lion runs", 0, [](A&) {}, 0.5f, "run"},
            {"lion strikes", 0, [](A& a) { a.setTrigger("attack"); }, 1.5f, "attack"}});
  // In the last row movement stays at 3.5 while fallback is set, so dying has to win over walking.
  runCases([&] { return make("rigs/robot.json"); }, t,
           {{"robot stands", 0, [](A&) {}, 0.5f, "idle"},
            {"robot chases", 0, [](A& a) { a.setFloat("movement", 3.5f); }, 0.5f, "walk"},
            {"robot stops", 0, then([](A& a) { a.setFloat("movement", 3.5f); }, 1, [](A& a) { a.setFloat("movement", 0); }), 0.6f, "idle"},
            {"robot dies", 0, [](A& a) { a.setFloat("movement", 3.5f), a.setBool("fallback", true); }, 2.0f, "fallback"}});

  // The game turns the upper body and aims the guns itself: no clip may write them.
  SceneObject* robot = make("rigs/robot.json");
  t.frames(1);
  // Checks the controller's own bone list rather than a pose, so a clip that does not happen to be
  // playing is covered too.
  const engine::ControllerAsset* asset = robot->getComponent<A>()->asset();
  ASSERT_NE(asset, nullptr);
  for (auto& b : asset->bones)
    for (const char* turned : {"UpperBody", "Gun.L", "Gun.R", "Muzzle.L", "Muzzle.R"}) EXPECT_NE(b.name, turned);
}

}  // namespace
