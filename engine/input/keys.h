#pragma once
// The engine's key codes: lower-case ASCII for printable keys (k = 107), and the
// windowing layer's codes for the rest, so platform events map one to one.
#include <string>
#include <string_view>

namespace engine::key {

constexpr int Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Delete = 127;
constexpr int kSpecial = 1 << 30;
constexpr int F1 = kSpecial | 58;  // F1..F12 are consecutive
constexpr int Right = kSpecial | 79, Left = kSpecial | 80, Down = kSpecial | 81, Up = kSpecial | 82;
constexpr int LeftCtrl = kSpecial | 224, LeftShift = kSpecial | 225, LeftAlt = kSpecial | 226;
constexpr int RightCtrl = kSpecial | 228, RightShift = kSpecial | 229, RightAlt = kSpecial | 230;
// The system back key (Android's back button), a key of its own: a desktop's escape and a
// phone's back do different things in a level.
constexpr int Back = kSpecial | 270;

// Case-insensitive: "k", "7", "escape", "space", "return", "up", "f1", "shift" …; 0 if unknown.
int fromName(std::string_view name);
std::string name(int code);

}  // namespace engine::key
