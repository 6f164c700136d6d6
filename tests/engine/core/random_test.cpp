// The run's random stream: repeatable from a seed, the same numbers on every build, forks
// that no other draw can shift.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "engine/core/random.h"

using engine::Random;

namespace {

std::vector<std::uint64_t> draws(Random r, int n) {
  std::vector<std::uint64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.next());
  return out;
}

TEST(Random, ASeedGivesTheSameNumbersOnEveryBuild) {
  // The published SplitMix64 sequence for seed 0: our own arithmetic, no library's.
  Random r(0);
  EXPECT_EQ(r.next(), 0xe220a8397b1dcdafull);
  EXPECT_EQ(r.next(), 0x6e789e6aa1b965f4ull);
  EXPECT_EQ(draws(Random(99), 20), draws(Random(99), 20));
  EXPECT_NE(draws(Random(99), 20), draws(Random(100), 20));

  Random again(5);
  const auto first = draws(again, 8);
  for (int i = 0; i < 3; ++i) again.next();
  again.reseed(5);
  EXPECT_EQ(draws(again, 8), first) << "reseeding starts the stream over";
  EXPECT_EQ(again.seed(), 5u);
}

TEST(Random, RangesStayInsideTheirBounds) {
  Random r(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const float f = r.nextFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    const float g = r.range(-2.5f, 4.0f);
    ASSERT_GE(g, -2.5f);
    ASSERT_LT(g, 4.0f);
    const int k = r.range(-3, 3);
    ASSERT_GE(k, -3);
    ASSERT_LT(k, 3);
    seen.insert(k);
  }
  EXPECT_EQ(seen.size(), 6u) << "every whole number of the range comes up";
  // An empty range gives its start rather than dividing by nothing.
  EXPECT_EQ(r.range(4, 4), 4);
  EXPECT_EQ(r.range(4, 1), 4);
  EXPECT_EQ(r.range(2.0f, 2.0f), 2.0f);
  // The widest int range does not overflow.
  const int wide = r.range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(Random, AForkDependsOnTheSeedAndItsNameOnly) {
  Random root(42);
  const Random before = root.fork("bot");
  for (int i = 0; i < 100; ++i) root.next();  // someone else drew from the root
  EXPECT_EQ(draws(root.fork("bot"), 10), draws(before, 10));
  EXPECT_NE(draws(root.fork("bot"), 10), draws(root.fork("effects"), 10));
  EXPECT_NE(draws(root.fork("bot"), 10), draws(Random(43).fork("bot"), 10));
  EXPECT_NE(draws(root.fork("bot"), 10), draws(Random(42), 10)) << "a fork is not the root itself";
}

}  // namespace
