/*
 * Guards reads and writes of saved numbers. Crediting first asks whether the stored value is
 * readable and passes the reason back if not, while clamping skips such a value silently. Of the
 * writers here, only seeding saves at once; after the others the caller has to save.
 */
#include "game/common/saved_progress.h"

#include <algorithm>

#include "engine/prefs/prefs.h"

namespace game {

std::string unreadableBalance(const engine::Prefs& prefs, std::string_view key) {
  // A stored 0 is still a readable int; only a present key without an int goes on to the messages.
  if (!prefs.hasKey(key) || prefs.intValue(key)) return "";
  const std::string where = "'" + std::string(key) + "' in " + prefs.file().string();
  if (const std::string* held = prefs.heldBack(key)) {
    constexpr std::size_t kShown = 40;
    const std::string shown = held->size() <= kShown ? *held : held->substr(0, kShown) + "…";
    return where + " holds " + shown + ", which the game cannot read; it is kept as it is";
  }
  return where + " holds the text \"" + prefs.getString(key) + "\", not a number; it is kept as it is";
}

std::string creditCoins(engine::Prefs& prefs, std::string_view key, std::int64_t amount) {
  if (std::string why = unreadableBalance(prefs, key); !why.empty()) return why;
  // A balance of 30 with an amount of -50 sums to -20 and is stored as 0.
  prefs.setInt(key, std::max(0, addSaturated(prefs.getInt(key), amount)));
  return "";
}

std::int32_t readOrSeed(engine::Prefs& prefs, std::string_view key, std::int32_t seed, bool* seeded) {
  const bool missing = !prefs.hasKey(key);
  if (seeded) *seeded = missing;
  if (!missing) return prefs.getInt(key);
  prefs.setInt(key, seed);
  prefs.save();
  return seed;
}

std::string clampSaved(engine::Prefs& prefs, std::string_view key, std::int32_t lo, std::int32_t hi,
                       std::optional<std::int32_t> instead) {
  const auto value = prefs.intValue(key);
  if (!value || (*value >= lo && *value <= hi)) return "";
  // With bounds 0 to 9, a saved 12 becomes 9 and a -3 becomes 0. `instead` is not checked against
  // the bounds.
  const std::int32_t clamped = instead ? *instead : *value < lo ? lo : hi;
  prefs.setInt(key, clamped);
  return "Saved '" + std::string(key) + "' was " + std::to_string(*value) + ", outside " + std::to_string(lo) +
         " to " + std::to_string(hi) + "; set it to " + std::to_string(clamped) + ".";
}

}  // namespace game
