// Hook order and the lifecycle rules behaviours rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_runtime.h"

using engine::Component;
using testing_support::TempRuntime;

namespace {

// Records hook calls as "id.hook" strings in this one shared list and compares the list with the
// expected order after each action. Recorder components append to it, and the fixture's take()
// returns the calls since the last look and empties the list, so each check covers just the
// actions between two takes. Frames are driven by hand through the temporary runtime, which
// separates what happens inside a call, such as create and enable, from what waits for a frame,
// such as start and destroy.
std::vector<std::string> g_calls;

struct Recorder : Component {
  explicit Recorder(std::string name = "r") : id(std::move(name)) {}
  std::string id;
  // Two recorders in one test need different ids to be told apart: id "late" with the late hook
  // gives "late.late".
  void note(const char* hook) { g_calls.push_back(id + "." + hook); }
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onFixedStep() override { note("fixed"); }
  void onUpdate() override { note("update"); }
  void onLateUpdate() override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is global and outlives each fixture, so whatever an earlier test left in it has to
    // go first.
    g_calls.clear();
    t.start();
  }
  engine::World& world() { return t.rt->world(); }
  // std::exchange hands out the old calls and leaves an empty list, so a call is never checked
  // twice.
  std::vector<std::string> take() { return std::exchange(g_calls, {}); }
  TempRuntime t;
};

using Calls = std::vector<std::string>;

TEST_F(Lifecycle, HooksRunInFrameOrderAndEndWithDestroy) {
  auto& o = world().create("A");
  o.addComponent<Recorder>();
  EXPECT_EQ(take(), (Calls{"r.create", "r.enable"}));
  t.frames(1);  // one fixed step per 1/60 s frame
  EXPECT_EQ(take(), (Calls{"r.start", "r.fixed", "r.update", "r.late"}));
  t.frames(1);
  EXPECT_EQ(take(), (Calls{"r.fixed", "r.update", "r.late"}));
  // Only marks the object: it still gets the whole next frame, and disable and destroy follow
  // after its late update.
  world().destroy(o);
  EXPECT_EQ(take(), Calls{}) << "destruction waits for the end of the frame";
  t.frames(1);
  EXPECT_EQ(take(), (Calls{"r.fixed", "r.update", "r.late", "r.disable", "r.destroy"}));
}

TEST_F(Lifecycle, CreationOnlyAtFirstActivation) {
  auto& o = world().create("A");
  o.setActive(false);
  auto& r = o.addComponent<Recorder>();
  t.frames(2);
  EXPECT_EQ(take(), Calls{}) << "an inactive object's components are not created";
  o.setActive(true);
  EXPECT_EQ(take(), (Calls{"r.create", "r.enable"}));
  // No frame has run since the activation, so start is still due. Switching off and on repeats
  // disable and enable but not create, and start comes once, in the first frame with the component
  // enabled.
  o.setActive(false);
  o.setActive(true);
  EXPECT_EQ(take(), (Calls{"r.disable", "r.enable"}));
  r.setEnabled(false);
  t.frames(1);
  EXPECT_EQ(take(), (Calls{"r.disable"})) << "a disabled component gets no start or updates";
  r.setEnabled(true);
  t.frames(1);
  EXPECT_EQ(take(), (Calls{"r.enable", "r.start", "r.fixed", "r.update", "r.late"}));
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNotEnabled) {
  auto& o = world().create("A");
  o.setActive(false);
  auto& r = o.addComponent<Recorder>();
  r.setEnabled(false);
  o.setActive(true);
  EXPECT_EQ(take(), (Calls{"r.create"}));
  world().destroy(o);
  t.frames(1);
  // There is no disable before destroy, because the component was never enabled: disable only
  // answers an earlier enable.
  EXPECT_EQ(take(), (Calls{"r.destroy"}));
}

TEST_F(Lifecycle, ParentDeactivationReachesChildrenAndChildFlagsStay) {
  auto& p = world().create("P");
  auto& c = world().create("C", &p);
  p.addComponent<Recorder>("p");
  c.addComponent<Recorder>("c");
  // Drops the create and enable calls of the setup, so the next check starts with the
  // deactivation.
  take();
  p.setActive(false);
  EXPECT_FALSE(c.activeInHierarchy());
  EXPECT_TRUE(c.activeSelf());
  EXPECT_EQ(take(), (Calls{"p.disable", "c.disable"}));
  // The child is already inactive through its parent, so this changes its own flag without calling
  // a hook.
  c.setActive(false);
  p.setActive(true);
  EXPECT_EQ(take(), (Calls{"p.enable"})) << "a child switched off itself stays off";
}

struct Spawner : Component {
  int updates = 0;
  void onUpdate() override {
    // Adds the recorder in the first update only; a second one would mix its calls into the next
    // frame's list.
    if (updates++ == 0) object().addComponent<Recorder>("late");
  }
};

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsBeforeItsFirstUpdate) {
  world().create("A").addComponent<Spawner>();
  t.frames(1);
  EXPECT_EQ(take(), (Calls{"late.create", "late.enable"})) << "no update in the frame it was added";
  t.frames(1);
  EXPECT_EQ(take(), (Calls{"late.start", "late.fixed", "late.update", "late.late"}));
}

struct SelfDestroyer : Component {
  void onUpdate() override {
    world().destroy(object());
    world().destroy(object());  // twice is harmless
  }
};

TEST_F(Lifecycle, RemovalTakesEffectAtEndOfFrame) {
  auto& o = world().create("Gone");
  o.addComponent<SelfDestroyer>();
  // Taken before the frame runs: afterwards the plain references o and rec point to freed objects,
  // and only a Ref can still be asked.
  engine::Ref<engine::SceneObject> ref(&o);
  auto& keep = world().create("Keep");
  auto& rec = keep.addComponent<Recorder>();
  engine::Ref<Component> recRef(&rec);
  keep.removeComponent(rec);
  EXPECT_EQ(keep.getComponent<Recorder>(), &rec) << "still there until the frame ends";
  t.frames(1);
  EXPECT_FALSE(ref) << "a reference to a destroyed object reads null";
  EXPECT_FALSE(recRef);
  EXPECT_EQ(keep.getComponent<Recorder>(), nullptr);
  EXPECT_EQ(world().find("Gone"), nullptr);
  EXPECT_NE(world().find("Keep"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroyWaitsGameTime) {
  auto& o = world().create("Fx");
  engine::Ref<engine::SceneObject> ref(&o);
  world().destroy(o, 0.5f);
  // 29 frames are about 0.483 s, just short of the 0.5 s delay; the 30th frame reaches it.
  t.frames(29);  // 29/60 s
  EXPECT_TRUE(ref);
  t.frames(1);
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, SurvivorsOutliveSceneLoadsOthersAreDestroyed) {
  ASSERT_TRUE(t.rt->scenes().loadNow("a"));
  auto& keep = world().create("Ads_Manager");
  auto& child = world().create("Child", &keep);
  world().keepAcrossLoads(child);  // keeps the whole root
  auto& gone = world().create("SceneThing");
  gone.addComponent<Recorder>("gone");
  take();
  // loadNow replaces the scene inside the call, so the destroy hooks are there without running a
  // frame.
  ASSERT_TRUE(t.rt->scenes().loadNow("b"));
  EXPECT_EQ(take(), (Calls{"gone.disable", "gone.destroy"}));
  // Comparing addresses shows that the same objects lived on, not new ones with the same names.
  EXPECT_EQ(world().find("Ads_Manager"), &keep);
  EXPECT_EQ(world().find("Child"), &child);
  EXPECT_EQ(t.rt->scenes().currentName(), "b");
  EXPECT_EQ(t.rt->scenes().currentIndex(), 1);
}

}  // namespace

namespace {

struct Overlay : Component {
  explicit Overlay(std::string name = "o") : id(std::move(name)) {}
  std::string id;
  void onInterface() override { g_calls.push_back(id); }
};

TEST_F(Lifecycle, InterfaceOnTopDrawsAfterEveryOther) {
  // The overlay became live first, as a kept object does before a scene's own.
  world().create("Ad").addComponent<Overlay>("ad").setInterfaceOnTop(true);
  // These two have no flag and keep the order in which they were created, behind which the flagged
  // overlay is placed.
  world().create("Map").addComponent<Overlay>("map");
  world().create("Hud").addComponent<Overlay>("hud");
  t.frames(1);
  EXPECT_EQ(take(), (Calls{"map", "hud", "ad"}));
}

}  // namespace
