#pragma once
// Rules for the progress the game keeps in the preferences store: coins and scores never
// wrap around, a balance the store could not read is never written over, and saved numbers
// outside what the game ships (a level past the last, a hero not in the roster) are pulled
// back into range and said so.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Prefs;
}

namespace game {

// a + b held at the int32 limits: a balance at the top stays at the top.
constexpr std::int32_t addSaturated(std::int32_t a, std::int64_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

// "" when `key` is missing or holds an int; else why the game must not write over it (the
// file holds a value the store kept as it was, or a string).
std::string unreadableBalance(const engine::Prefs& prefs, std::string_view key);

// Adds `amount` to the balance under `key` (saturating, never below 0) without saving.
// Returns "" when done, else why nothing was written (unreadableBalance).
std::string creditCoins(engine::Prefs& prefs, std::string_view key, std::int64_t amount);

// The int under `key`. When the store holds none, `seed` is written and saved first and
// `seeded` (when given) is set, so the caller can say so in its log.
std::int32_t readOrSeed(engine::Prefs& prefs, std::string_view key, std::int32_t seed, bool* seeded = nullptr);

// When the int under `key` lies outside [lo, hi], writes `instead` or else the nearest bound
// (not saved) and returns what was done for the log; else "". A missing or unreadable key
// is left alone.
std::string clampSaved(engine::Prefs& prefs, std::string_view key, std::int32_t lo, std::int32_t hi,
                       std::optional<std::int32_t> instead = std::nullopt);

}  // namespace game
