// The dynamic resolution's choices against a scene whose cost follows its pixel count.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/resolution_governor.h"

namespace {

using engine::ResolutionGovernor;

constexpr double kBudget = 1000.0 / 60;

// Frames of a scene costing `fixedMs` plus `fullMs` of fill at full size, run until the
// scale has had time to settle.
float settle(ResolutionGovernor& g, double fixedMs, double fullMs, int frames = 400) {
  for (int i = 0; i < frames; ++i) g.frame(fixedMs + fullMs * g.scale() * g.scale(), kBudget);
  return g.scale();
}

TEST(ResolutionGovernor, SettlesOnTheLargestScaleThatHoldsTheCapAndNeverGoesBelowTheFloor) {
  struct Case {
    const char* what;
    double fixedMs, fullMs;
    float lowest, expected;
  } cases[] = {
      {"light scene: full size", 2, 8, 0.7f, 1.0f},
      {"a third over: the largest step under the cap", 4, 18, 0.7f, 0.8f},
      {"far over: held at the floor", 10, 40, 0.7f, 0.7f},
      {"far over with a lower floor", 4, 40, 0.5f, 0.55f},
  };
  for (const auto& c : cases) {
    ResolutionGovernor g;
    g.setRange(c.lowest, 1);
    EXPECT_FLOAT_EQ(settle(g, c.fixedMs, c.fullMs), c.expected) << c.what;
    const double ms = c.fixedMs + c.fullMs * g.scale() * g.scale();
    if (c.expected > c.lowest) EXPECT_LE(ms, kBudget) << c.what;
  }
}

TEST(ResolutionGovernor, ClimbsBackWhenTheLoadGoesAndIgnoresBrokenTimes) {
  ResolutionGovernor g;
  g.setRange(0.7f, 1);
  EXPECT_FLOAT_EQ(settle(g, 10, 40), 0.7f);
  EXPECT_FLOAT_EQ(settle(g, 1, 5), 1.0f);
  // A wild reading among normal ones moves nothing; negative or NaN ones are dropped.
  for (int i = 0; i < 200; ++i) g.frame(i % 3 == 0 ? -5.0 : (i % 3 == 1 ? std::nan("") : 6.0), kBudget);
  EXPECT_FLOAT_EQ(g.scale(), 1.0f);
  // One slow window drops it at once; the range clamps what it holds.
  for (int i = 0; i < ResolutionGovernor::kWindow; ++i) g.frame(40, kBudget);
  EXPECT_FLOAT_EQ(g.scale(), 0.7f);
  g.setRange(0.8f, 0.9f);
  EXPECT_FLOAT_EQ(g.scale(), 0.8f);
  g.reset();
  EXPECT_FLOAT_EQ(g.scale(), 0.9f);
}

TEST(ResolutionGovernor, ADropThatDoesNotMakeFramesFasterIsTakenBackAndNotTriedForAWhile) {
  ResolutionGovernor g;
  g.setRange(0.7f, 1);
  // A GPU whose stretch of a smaller picture costs what the pixels saved: 30 ms at any scale.
  EXPECT_FLOAT_EQ(settle(g, 30, 0, ResolutionGovernor::kWindow), 0.7f) << "first it tries";
  EXPECT_FLOAT_EQ(settle(g, 30, 0, ResolutionGovernor::kWindow), 1.0f) << "then takes it back";
  EXPECT_FLOAT_EQ(settle(g, 30, 0, ResolutionGovernor::kWindow * (ResolutionGovernor::kRememberWindows - 2)), 1.0f)
      << "and does not try again while it remembers";
  // Later it tries again; when the pixels are the cost, the drop holds.
  EXPECT_FLOAT_EQ(settle(g, 4, 40), 0.7f);
}

}  // namespace
