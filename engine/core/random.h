#pragma once
// The run's one source of randomness. The world owns a root stream seeded once per run
// (`--seed`, a script's seed step, or the default); everything that draws takes either the
// root or a stream forked from it by name.
//
//   Random& r = world().random();
//   float t = r.nextFloat();            // [0, 1)
//   float d = r.range(2.0f, 5.0f);      // [2, 5)
//   int i = r.range(0, n);              // 0 … n-1 (n > 0)
//   Random bot = r.fork("bot");         // independent stream, same for the same seed
//
// A fork depends only on the root's seed and the name, not on how much anyone drew
// before: a consumer with its own stream (the bot, effects) cannot shift another's
// numbers, so a visual-only draw never changes gameplay. Two forks of one name are equal;
// give instances distinct names when they must differ.
//
// Every number comes from our own arithmetic (SplitMix64), not from the standard
// library's distributions, whose output differs between library builds: one seed gives
// the same run on desktop and phone.
#include <cstdint>
#include <string_view>

namespace engine {

class Random {
 public:
  using result_type = std::uint64_t;
  // Scripted, headless and bot runs start from this unless told otherwise.
  static constexpr std::uint64_t kDefaultSeed = 20240611u;

  explicit Random(std::uint64_t seed = kDefaultSeed) { reseed(seed); }

  // Restarts the stream: the same seed gives the same numbers from here on.
  void reseed(std::uint64_t seed) {
    seed_ = seed;
    state_ = seed;
  }
  std::uint64_t seed() const { return seed_; }

  // 64 random bits.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // [0, 1), 24 bits of precision (every value a float holds exactly).
  float nextFloat() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
  // [a, b); a when b <= a.
  float range(float a, float b) { return b > a ? a + (b - a) * nextFloat() : a; }
  // a … b-1; a when b <= a.
  int range(int a, int b) {
    if (b <= a) return a;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(a + static_cast<std::int64_t>(next() % span));
  }

  // An independent stream named `name`, from this stream's seed (draws nothing here).
  Random fork(std::string_view name) const {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a over the name
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    Random mixer(seed_ ^ h);
    return Random(mixer.next());
  }

  // So that standard algorithms can draw from it (their distributions are the library's,
  // so what they make differs between builds).
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }
  result_type operator()() { return next(); }

 private:
  std::uint64_t seed_ = 0, state_ = 0;
};

}  // namespace engine
