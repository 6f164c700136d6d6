#pragma once
// The bot's own stream of chance: its aim errors, early and late presses, unnoticed
// discs. Seeded per run, so one seed plays one game; drawn by hand from a 64-bit
// generator so that every platform's standard library gives the same numbers.
#include <cmath>
#include <cstdint>

namespace game::autoplay {

class BotDice {
 public:
  explicit BotDice(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed) { state_ = seed ^ 0x9e3779b97f4a7c15ull; }

  // In [0, 1).
  float uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
  float uniform(float lo, float hi) { return lo + (hi - lo) * uniform(); }
  bool chance(float p) { return uniform() < p; }
  // Normally spread around 0 with this deviation.
  float normal(float deviation) {
    const float u = 1.0f - uniform(), v = uniform();
    return deviation * std::sqrt(-2.0f * std::log(u)) * std::cos(6.2831853f * v);
  }

 private:
  // splitmix64: small, fast and well spread for a stream of this size.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_ = 0;
};

}  // namespace game::autoplay
