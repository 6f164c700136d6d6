/*
 * Translates key names to engine key codes and back. Both directions search one alias table from
 * the top, while single printable characters and function keys are worked out by arithmetic.
 */
#include "engine/input/keys.h"

#include <array>
#include <cctype>
#include <utility>

namespace engine::key {

namespace {
// Order matters: name() returns the first alias with a matching code, so 13 reads "return" rather
// than "enter", and 27 reads "escape".
constexpr std::array<std::pair<std::string_view, int>, 22> kNamed{{
    {"backspace", Backspace}, {"tab", Tab}, {"return", Return}, {"enter", Return}, {"escape", Escape},
    {"esc", Escape}, {"back", Back}, {"space", Space}, {"delete", Delete}, {"right", Right}, {"left", Left},
    {"down", Down}, {"up", Up}, {"ctrl", LeftCtrl}, {"leftctrl", LeftCtrl}, {"shift", LeftShift},
    {"leftshift", LeftShift}, {"alt", LeftAlt}, {"leftalt", LeftAlt}, {"rightctrl", RightCtrl},
    {"rightshift", RightShift}, {"rightalt", RightAlt},
}};
}

int fromName(std::string_view name) {
  std::string n;
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n.size() == 1 && std::isprint(static_cast<unsigned char>(n[0]))) return n[0];
  for (auto& [k, v] : kNamed)
    if (k == n) return v;
  if (n.size() >= 2 && n[0] == 'f') {
    int f = 0;
    for (std::size_t i = 1; i < n.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(n[i]))) return 0;
      f = f * 10 + (n[i] - '0');
    }
    // "f5" gives F1 + 4; "f0" and "f13" fall through to 0, the unknown code.
    if (f >= 1 && f <= 12) return F1 + f - 1;
  }
  return 0;
}

std::string name(int code) {
  // Space (32) and Delete (127) are left out so that the table names them.
  if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
  for (auto& [k, v] : kNamed)
    if (v == code) return std::string(k);
  if (code >= F1 && code < F1 + 12) return "f" + std::to_string(code - F1 + 1);
  return "key" + std::to_string(code);
}

}  // namespace engine::key
