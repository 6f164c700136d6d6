// Game time standing still: the game's rule that nothing is hurt then reads this.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/time.h"

namespace {

TEST(Time, StandsStillWhenHeldOrScaledToNothing) {
  struct Case {
    float scale;
    bool held, still;
  } cases[] = {{1, false, false}, {0.25f, false, false}, {0, false, true}, {1, true, true}, {0, true, true}};
  for (const auto& c : cases) {
    engine::Time t;
    t.setTimeScale(c.scale);
    t.setHeld(c.held);
    t.beginFrame(1.0 / 60);
    EXPECT_EQ(t.standingStill(), c.still) << "scale " << c.scale << ", held " << c.held;
    EXPECT_EQ(t.deltaTime() == 0, c.still) << "agrees with the frame's step";
  }
}

// A hit-stop holds game time for its length of real time, a frame cut across its end
// keeps the rest, and a shorter stop inside a longer one does not lengthen it.
TEST(Time, AHitStopHoldsGameTimeForItsLengthOnly) {
  engine::Time t;
  t.beginFrame(0.01);
  t.stopFor(0.05f);
  t.stopFor(0.02f);
  double game = t.time();
  for (int i = 0; i < 4; ++i) t.beginFrame(0.01);
  EXPECT_DOUBLE_EQ(t.time(), game) << "stopped for 0.04 s of 0.05";
  EXPECT_FALSE(t.standingStill()) << "a stop is not a pause: blows in it still count";
  t.beginFrame(0.03);
  EXPECT_NEAR(t.deltaTime(), 0.02, 1e-6) << "the frame across its end runs for what lies past it";
  t.setTimeScale(0.5f);
  t.beginFrame(0.02);
  EXPECT_NEAR(t.deltaTime(), 0.01, 1e-6) << "then time runs at the scale again";
  EXPECT_EQ(t.stopLeft(), 0);
  EXPECT_NEAR(t.unscaledTime(), 0.01 + 0.04 + 0.03 + 0.02, 1e-9) << "real time never stops";
}

// A stop leaves part of a fixed step over; a new scene must not inherit it, or the same
// level's physics steps land on other frames after another level ran (a replay differs).
TEST(Time, ANewSceneStartsItsFixedStepsAfresh) {
  // A kill's stop in the first frame, then steady frames: the fixed steps taken per frame.
  auto stepsPerFrame = [](engine::Time& t) {
    std::vector<int> steps;
    t.stopFor(0.01f);
    for (int i = 0; i < 4; ++i) {
      t.beginFrame(1.0 / 60);
      int n = 0;
      while (t.takeFixedStep()) ++n;
      steps.push_back(n);
    }
    return steps;
  };
  engine::Time fresh;
  const std::vector<int> expected = stepsPerFrame(fresh);

  engine::Time used;
  used.stopFor(0.0047f);  // the last scene's last stop left 12 ms of a step over
  used.beginFrame(1.0 / 60);
  while (used.takeFixedStep()) {
  }
  used.startScene();
  EXPECT_EQ(stepsPerFrame(used), expected);
}

}  // namespace
