// Scene switches: by name and index, objects kept across loads, and background loads
// that are parsed off the main thread and switched in only when released.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_runtime.h"

using engine::Component;
using testing_support::TempRuntime;

namespace {

std::vector<std::string> g_hooks;

struct Tracker : Component {
  void note(const char* hook) { g_hooks.push_back(object().name() + "." + hook); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
};

// Records which thread built it, and can hold the background loader mid-scene so the
// test sees progress part way.
struct Gate : Component {
  static inline std::mutex mutex;
  static inline std::condition_variable cv;
  static inline bool closed = false;
  static inline bool reached = false;
  static inline std::vector<std::thread::id> builtOn;

  Gate() {
    std::unique_lock lock(mutex);
    builtOn.push_back(std::this_thread::get_id());
    reached = true;
    cv.notify_all();
    cv.wait(lock, [] { return !closed; });
  }
  static void setClosed(bool c) {
    std::lock_guard lock(mutex);
    closed = c;
    cv.notify_all();
  }
};

// Opens the gate however the test ends, so the loader thread can always be joined.
struct GateGuard {
  GateGuard() { Gate::setClosed(true); }
  ~GateGuard() { Gate::setClosed(false); }
};

std::string bigScene(int objects, int gateAt) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < objects; ++i) {
    s += i ? "," : "";
    s += R"({"name": "Obj)" + std::to_string(i) + "\"";
    if (i == gateAt) s += R"(, "components": [{"type": "Gate"}])";
    s += "}";
  }
  return s + "]}";
}

bool logHas(engine::Log& log, const std::string& fragment) {
  for (auto& l : log.lines())
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

class Scenes : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hooks.clear();
    {
      std::lock_guard lock(Gate::mutex);
      Gate::builtOn.clear();
      Gate::reached = false;
    }
    t.registry.add<Tracker>("Tracker");
    t.registry.add<Gate>("Gate");
    t.content.write("project.json", R"({"scenes": ["first", "second", "big", "broken"]})");
    t.content.write("scenes/first.json",
                    R"({"objects": [{"name": "F", "components": [{"type": "Tracker"}], "children": [{"name": "FChild"}]}]})");
    t.content.write("scenes/second.json", R"({"objects": [{"name": "S"}]})");
    t.content.write("scenes/big.json", bigScene(200, 150));
    t.content.write("scenes/broken.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})");
    t.start();
    ASSERT_TRUE(t.rt->scenes().loadNow(0));
  }
  engine::SceneManager& scenes() { return t.rt->scenes(); }
  engine::World& world() { return t.rt->world(); }
  // Polls until `done` holds; a generous bound only so a broken loader fails instead of hanging.
  template <class F>
  bool framesUntil(F done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      t.frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  TempRuntime t;
};

TEST_F(Scenes, LoadsByNameAndIndexKeepingMarkedObjects) {
  EXPECT_EQ(scenes().currentIndex(), 0);
  EXPECT_EQ(scenes().currentName(), "first");
  ASSERT_NE(world().find("FChild"), nullptr);

  auto& keeper = world().create("Keeper");
  auto& held = world().create("Held", &keeper);
  held.addComponent<Tracker>();
  world().keepAcrossLoads(held);  // keeps the whole root
  t.frames(1);

  ASSERT_TRUE(scenes().loadNow("second"));
  EXPECT_EQ(scenes().currentIndex(), 1);
  EXPECT_EQ(scenes().currentName(), "second");
  EXPECT_EQ(world().find("F", true), nullptr);
  EXPECT_EQ(world().find("FChild", true), nullptr);
  EXPECT_NE(world().find("S"), nullptr);
  ASSERT_EQ(world().find("Held"), &held);
  EXPECT_TRUE(held.getComponent<Tracker>()->isLive());
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"F.disable", "F.destroy"}));

  // A deferred load switches at the end of the frame.
  scenes().load(0);
  EXPECT_EQ(scenes().currentName(), "second");
  t.frames(1);
  EXPECT_EQ(scenes().currentName(), "first");
  EXPECT_NE(world().find("Keeper"), nullptr);

  EXPECT_FALSE(scenes().loadNow(7));
  EXPECT_EQ(scenes().currentIndex(), 0);
  EXPECT_TRUE(logHas(t.rt->log(), "scene index 7 is not in the scene list"));
}

TEST_F(Scenes, BackgroundLoadWaitsForReleaseAndParsesOffTheMainThread) {
  GateGuard gate;
  auto load = scenes().loadAsync("big");
  load->setAllowActivation(false);
  {
    std::unique_lock lock(Gate::mutex);
    ASSERT_TRUE(Gate::cv.wait_for(lock, std::chrono::seconds(20), [] { return Gate::reached; }));
  }
  const float partWay = load->progress();
  EXPECT_GT(partWay, 0.0f);
  EXPECT_LT(partWay, 0.9f);
  t.frames(3);
  EXPECT_EQ(scenes().currentName(), "first");

  Gate::setClosed(false);
  ASSERT_TRUE(framesUntil([&] { return load->progress() >= 0.9f; }));
  t.frames(120);  // held: however long it waits, no switch
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(scenes().currentName(), "first");
  EXPECT_EQ(world().find("Obj0"), nullptr);

  load->setAllowActivation(true);
  EXPECT_EQ(scenes().currentName(), "first") << "the switch waits for the end of a frame";
  ASSERT_TRUE(framesUntil([&] { return load->isDone(); }));
  EXPECT_EQ(scenes().currentName(), "big");
  EXPECT_EQ(scenes().currentIndex(), 2);
  EXPECT_TRUE(load->isDone());
  EXPECT_FALSE(load->failed());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_NE(world().find("Obj199"), nullptr);
  EXPECT_EQ(world().find("F", true), nullptr);

  std::lock_guard lock(Gate::mutex);
  ASSERT_EQ(Gate::builtOn.size(), 1u);
  EXPECT_NE(Gate::builtOn[0], std::this_thread::get_id());
}

// 0.9 must mean "ready to switch in": the worker still tears down the parsed file after
// the last object is built, and a release made on seeing 0.9 before the hand-over would
// miss the next frame. A large scene makes that gap wide enough to catch.
TEST_F(Scenes, ReleaseOnSeeingNinetyPercentSwitchesAtTheNextFrameEnd) {
  t.content.write("scenes/huge.json", bigScene(20000, -1));
  auto load = scenes().loadAsync("huge");
  load->setAllowActivation(false);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (load->progress() < 0.9f && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_FLOAT_EQ(load->progress(), 0.9f);

  load->setAllowActivation(true);
  t.frames(1);
  EXPECT_EQ(scenes().currentName(), "huge");
  EXPECT_TRUE(load->isDone());
  ASSERT_TRUE(framesUntil([&] { return load->isDone(); }));  // lets the worker finish either way
}

TEST_F(Scenes, BrokenBackgroundLoadFailsAndKeepsTheCurrentScene) {
  auto load = scenes().loadAsync("broken");
  ASSERT_TRUE(framesUntil([&] { return load->isDone(); }));
  EXPECT_TRUE(load->failed());
  EXPECT_EQ(scenes().currentName(), "first");
  EXPECT_NE(world().find("F"), nullptr);
  EXPECT_TRUE(logHas(t.rt->log(), "scene 'broken' (background load) refused"));
  EXPECT_TRUE(logHas(t.rt->log(),
                     t.rt->content().shown("scenes/broken.json") +
                         ": /objects/0/components/0/type: unknown component type 'Nope'"));
}

}  // namespace
