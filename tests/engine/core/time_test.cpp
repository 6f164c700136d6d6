// Game time standing still: the game's rule that nothing is hurt then reads this.
#include <gtest/gtest.h>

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

}  // namespace
