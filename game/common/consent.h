#pragma once
// The player's consent answer in the saved progress, read by the entry screens, the ad
// manager and the options. Readers that ask "accepted?" compare with kConsentAccepted,
// so the decline's own value changes nothing for them.
namespace game {

inline constexpr const char* kConsentKey = "ConsentDialouge";  // spelled as the saved files have it
inline constexpr int kConsentUnanswered = 0;                    // also what a missing key reads as
inline constexpr int kConsentAccepted = 1;
inline constexpr int kConsentDeclined = 2;

}  // namespace game
