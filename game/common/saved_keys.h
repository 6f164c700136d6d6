#pragma once
// The keys the game keeps in the preferences store, each with what a missing key reads
// as. Every spelling of a key in the game goes through these; a component whose key is a
// field (scenes may rename it) takes one of them as the field's default.
#include <cstdint>
#include <string_view>

namespace game {

// The player's consent answer, read by the entry screens, the ad manager and the options.
// Readers that ask "accepted?" compare with kConsentAccepted, so the decline's own value
// changes nothing for them.
inline constexpr int kConsentUnanswered = 0;  // also what a missing key reads as
inline constexpr int kConsentAccepted = 1;
inline constexpr int kConsentDeclined = 2;

struct SavedInt {
  std::string_view key;
  std::int32_t unset;  // what the store reads when the key is missing
};

inline constexpr SavedInt kSavedLevel{"level", 0};            // the level being played, from 0
inline constexpr SavedInt kSavedTotalLevel{"totallevel", 0};  // the highest level unlocked, as the menu reads it
inline constexpr SavedInt kSavedCoins{"coins", 0};
inline constexpr SavedInt kSavedHero{"selectedHero", 0};  // the roster's index of the hero played
inline constexpr SavedInt kSavedConsent{"ConsentDialouge", kConsentUnanswered};  // spelled as the saved files have it

}  // namespace game
