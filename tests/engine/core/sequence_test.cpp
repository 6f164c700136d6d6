// Timed sequences and delayed calls: when they run, resume and end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_runtime.h"

using engine::Component;
using engine::Sequence;
using testing_support::TempRuntime;

namespace {

// Runs coroutine sequences on a component and writes down the frame in which each part ran, as
// "what@frame", so a test can compare the whole trace at once. The fixture puts one Seq on an
// object; tests start its sequences or delayed calls, drive frames by hand and read the trace, the
// ping counters or the scheduler's count. The sequences use the component through this, so they
// must end with it, and several tests stop, deactivate or destroy it halfway to check that.
struct Seq : Component {
  std::vector<std::string> trace;
  bool flag = false;
  int pings = 0;
  int lastArg = -1;

  std::uint64_t frame() const { return world().time().frameCount(); }
  void mark(const std::string& what) { trace.push_back(what + "@" + std::to_string(frame())); }

  Sequence waits(double seconds) {
    mark("begin");
    co_await engine::wait(seconds);
    mark("waited");
  }
  Sequence frames() {
    mark("f0");
    co_await engine::nextFrame();
    mark("f1");
    co_await engine::nextFrame();
    mark("f2");
  }
  Sequence until() {
    // The condition marks each test it gets, which makes the number of tests and their frames
    // visible in the trace.
    co_await engine::waitUntil([this] {
      mark("test");
      return flag;
    });
    mark("passed");
  }
  Sequence stopsItself() {
    mark("a");
    // Called while this sequence is itself running: the code goes on to the next co_await and must
    // not be resumed after it.
    stopAllSequences();
    co_await engine::nextFrame();
    mark("never");
  }
  Sequence destroysItsObject() {
    co_await engine::nextFrame();
    // The object lives until the end of the frame, so the code up to the next co_await still has a
    // valid component.
    world().destroy(object());
    co_await engine::nextFrame();
    mark("never");
  }
  void ping() { ++pings; }
  void pingWith(int x) { lastArg = x; }

  static void describe(engine::TypeBuilder<Seq>& t) {
    // Only these three can be reached by name through invoke and callMethod; the other sequences
    // are started directly.
    t.method("ping", &Seq::ping).method("pingWith", &Seq::pingWith).method("frames", &Seq::frames);
  }
};

class Sequences : public ::testing::Test {
 protected:
  void SetUp() override {
    t.start();
    obj = &t.rt->world().create("S");
    s = &obj->addComponent<Seq>();
  }
  using Trace = std::vector<std::string>;
  TempRuntime t;
  // Plain pointers, valid until a test destroys the object; after that a test has to use a Ref or
  // the scheduler.
  engine::SceneObject* obj = nullptr;
  Seq* s = nullptr;
};

TEST_F(Sequences, StartingRunsToFirstWaitInsideTheCaller) {
  s->startSequence("frames", s->frames());
  EXPECT_EQ(s->trace, (Trace{"f0@0"}));
  t.frames(2);
  EXPECT_EQ(s->trace, (Trace{"f0@0", "f1@1", "f2@2"}));
  EXPECT_EQ(s->runningSequences("frames"), 0);
}

TEST_F(Sequences, GameTimeWaitsResumeInTheFirstFrameAfterTheTime) {
  // dt 0.25: frame n ends at time 0.25 n. Started at time 0.25 (after frame 1).
  struct Case {
    // resumesAt counts the starting frame as 1. A 0.6 s wait needs three frames of 0.25 s, so it
    // resumes at 4, three frames after the start.
    double wait;
    std::uint64_t resumesAt;
  } cases[] = {{0.0, 2}, {0.25, 2}, {0.5, 3}, {0.6, 4}, {1.0, 5}};
  for (auto c : cases) {
    s->trace.clear();
    t.frames(1, 0.25);
    // The cases share one runtime and its frame count goes on, so the expected frame is relative:
    // the 0.6 s case starts in frame 28 and resumes in 31.
    auto started = s->frame();
    s->startSequence(s->waits(c.wait));
    for (int i = 0; i < 8; ++i) t.frames(1, 0.25);
    ASSERT_EQ(s->trace.size(), 2u) << "wait " << c.wait;
    EXPECT_EQ(s->trace[1], "waited@" + std::to_string(started + c.resumesAt - 1)) << "wait " << c.wait;
  }
}

TEST_F(Sequences, WaitUntilIsTestedOncePerFrameFromTheNextFrame) {
  s->startSequence(s->until());
  EXPECT_TRUE(s->trace.empty());
  t.frames(2);
  EXPECT_EQ(s->trace, (Trace{"test@1", "test@2"}));
  s->flag = true;
  t.frames(2);
  // The condition is true in frame 3 and the sequence goes on in that same frame.
  EXPECT_EQ(s->trace, (Trace{"test@1", "test@2", "test@3", "passed@3"}));
}

TEST_F(Sequences, TimeScaleZeroHoldsGameTimeWaitsOnly) {
  s->startSequence(s->waits(0.1));
  s->startSequence(s->frames());
  t.rt->time().setTimeScale(0);
  t.frames(30);
  EXPECT_EQ(s->trace, (Trace{"begin@0", "f0@0", "f1@1", "f2@2"})) << "frames still pass; game time does not";
  t.rt->time().setTimeScale(1);
  t.frames(6);  // 0.1 s is six frames of game time
  // 30 frames at scale 0 count for nothing, then six at scale 1 make up the 0.1 s.
  EXPECT_EQ(s->trace.back(), "waited@36");
}

TEST_F(Sequences, StopByNameEndsEveryInstanceAndOnlyThatName) {
  for (int i = 0; i < 3; ++i) s->startSequence("w", s->waits(1.0));
  s->startSequence("other", s->waits(0.5));
  EXPECT_EQ(s->runningSequences("w"), 3);
  s->stopSequence("w");
  EXPECT_EQ(s->runningSequences("w"), 0);
  t.frames(70);
  EXPECT_EQ(std::count(s->trace.begin(), s->trace.end(), "waited@30"), 1) << "'other' went on";
  // Four begins and one waited. 70 frames are enough for a 1.0 s wait to end at frame 60, so a
  // surviving "w" would add an entry.
  EXPECT_EQ(s->trace.size(), 5u);
}

TEST_F(Sequences, DeactivationEndsSequencesDisablingDoesNot) {
  s->startSequence("a", s->waits(0.5));
  s->setEnabled(false);
  t.frames(31);
  EXPECT_EQ(s->trace.back(), "waited@30") << "a disabled component's sequences run on";
  s->trace.clear();
  s->startSequence("b", s->waits(0.5));
  obj->setActive(false);
  EXPECT_EQ(s->runningSequences("b"), 0);
  // Activating the object again does not bring the sequence back: it would have resumed at frame
  // 61, well within the 60 frames that follow.
  obj->setActive(true);
  t.frames(60);
  EXPECT_EQ(s->trace, (Trace{"begin@31"}));
  obj->setActive(false);
  EXPECT_EQ(s->startSequence(s->frames()), 0u) << "refused on an inactive object";
  EXPECT_TRUE(t.rt->log().contains("sequence '' not started: object 'S' is inactive"));
}

TEST_F(Sequences, ASequenceMayStopItselfOrDestroyItsObject) {
  s->startSequence(s->stopsItself());
  s->startSequence(s->destroysItsObject());
  // By the end of the four frames obj and s are dangling, so the check goes through this Ref.
  engine::Ref<engine::SceneObject> ref(obj);
  t.frames(4);
  EXPECT_FALSE(ref);
}

TEST_F(Sequences, DelayedCallsByNameAndButtonStyleCalls) {
  s->invoke("ping", 0.5f);
  s->invoke("ping", 0.5f);
  s->invoke("pingWith", 0.25f, 7);
  EXPECT_TRUE(s->isInvoking("ping"));
  t.frames(15);
  EXPECT_EQ(s->lastArg, 7);
  EXPECT_EQ(s->pings, 0);
  // Cancels both pending pings at frame 15. They were due at frame 30, which the next 30 frames
  // pass.
  s->cancelInvoke("ping");
  t.frames(30);
  EXPECT_EQ(s->pings, 0);

  // The unknown name is reported at once, not after the 0.1 s delay.
  s->invoke("missing", 0.1f);
  EXPECT_TRUE(t.rt->log().lines().back().find("has no method 'missing'") != std::string::npos);
  EXPECT_TRUE(s->callMethod("pingWith", 3));
  EXPECT_EQ(s->lastArg, 3);
  EXPECT_FALSE(s->callMethod("pingWith")) << "an int method needs its argument";
  EXPECT_FALSE(s->callMethod("ping", 1)) << "a plain method takes none";
  EXPECT_TRUE(s->callMethod("frames")) << "a sequence starts under its own name";
  EXPECT_EQ(s->runningSequences("frames"), 1);
}

TEST_F(Sequences, DestroyedComponentsTakeTheirSequencesAndCallsAlong) {
  s->startSequence(s->waits(0.1));
  s->invoke("ping", 0.1f);
  t.rt->world().destroy(*obj);
  t.frames(1);
  // Asks the scheduler, since s is already freed. The wait and the ping were due after six frames,
  // so the 20 below would reach them.
  EXPECT_EQ(t.rt->world().scheduler().runningCount(), 0u);
  t.frames(20);  // nothing left to touch the freed component
}

}  // namespace
