/*
 * Translates the text of an input binding into an InputSource, a kind plus a code, and back again.
 * For mouse, pad and pointer sources the code is an index into the name tables here, which parse
 * searches and name reads; keys are left to the key module.
 */
#include "engine/input/bindings.h"

#include <array>
#include <cctype>
#include <charconv>

#include "engine/input/keys.h"

namespace engine {

namespace {

// The position in each table is the enum value, so the order must follow the enum.
constexpr std::array<std::string_view, static_cast<int>(PadButton::Count)> kPadButtons{
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright"};
constexpr std::array<std::string_view, static_cast<int>(PadAxis::Count)> kPadAxes{
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
constexpr std::array<std::string_view, static_cast<int>(MouseButton::Count)> kMouseButtons{
    "left", "middle", "right", "x1", "x2"};
constexpr std::array<std::string_view, static_cast<int>(PointerAxis::Count)> kPointer{
    "mouse x", "mouse y", "mouse wheel", "touch stick x", "touch stick y", "touch drag x", "touch drag y"};

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view n) {
  // Index 0 is a valid result, which is why callers test for >= 0.
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == n) return static_cast<int>(i);
  return -1;
}

// Turns "  Pad   A " into "pad a". The unsigned char cast is needed because tolower is undefined
// for negative values.
std::string lowered(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Collapse runs of spaces so "pad  a" and "mouse x " still read.
  std::string squeezed;
  for (char c : out) {
    if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
    squeezed += c;
  }
  if (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  return squeezed;
}

}  // namespace

bool InputSource::delta() const {
  // Codes overlap between kinds, so the kind is checked before the code is read as an axis. The
  // two touch stick axes yield false.
  if (kind != Kind::Pointer) return false;
  auto a = static_cast<PointerAxis>(code);
  return a == PointerAxis::MouseX || a == PointerAxis::MouseY || a == PointerAxis::Wheel ||
         a == PointerAxis::DragX || a == PointerAxis::DragY;
}

std::optional<InputSource> InputSource::parse(std::string_view raw) {
  std::string n = lowered(raw);
  if (n.empty()) return std::nullopt;
  // Has to precede the "mouse " branch, which would look up "mouse x" as a button called "x" and
  // refuse it. "mouse x1" is not in this table and goes on to become button 3.
  if (int i = indexOf(kPointer, n); i >= 0) return InputSource{Kind::Pointer, i};
  if (n.starts_with("mouse ")) {
    int i = indexOf(kMouseButtons, std::string_view(n).substr(6));
    if (i < 0) return std::nullopt;
    return InputSource{Kind::Mouse, i};
  }
  if (n.starts_with("pad ")) {
    auto rest = std::string_view(n).substr(4);
    if (int i = indexOf(kPadButtons, rest); i >= 0) return InputSource{Kind::PadButton, i};
    if (int i = indexOf(kPadAxes, rest); i >= 0) return InputSource{Kind::PadAxis, i};
    return std::nullopt;
  }
  // "key<code>" is how a key without a name is written back.
  if (n.size() > 3 && n.starts_with("key")) {
    int code = 0;
    auto [p, ec] = std::from_chars(n.data() + 3, n.data() + n.size(), code);
    // The digits must reach the end of the text: "key65" gives 65, while "key65x", "key0" and a
    // number too large for int are refused.
    if (ec == std::errc() && p == n.data() + n.size() && code > 0) return InputSource{Kind::Key, code};
    return std::nullopt;
  }
  // A single space means the space bar; lowered() trims it away.
  if (raw == " ") return InputSource{Kind::Key, key::Space};
  // Zero counts as no such key.
  if (int code = key::fromName(n)) return InputSource{Kind::Key, code};
  return std::nullopt;
}

std::string InputSource::name() const {
  switch (kind) {
    case Kind::Key: return key::name(code);
    // at() throws std::out_of_range when the code lies outside the table.
    case Kind::Mouse: return "mouse " + std::string(kMouseButtons.at(code));
    case Kind::PadButton: return "pad " + std::string(kPadButtons.at(code));
    case Kind::PadAxis: return "pad " + std::string(kPadAxes.at(code));
    case Kind::Pointer: return std::string(kPointer.at(code));
  }
  return "?";
}

}  // namespace engine
