#pragma once
// What a named axis or button is made of. Every physical input has a short text name
// ("space", "k", "mouse right", "pad a", "pad leftx", "touch stick x") so bindings read
// the same in content/input.json, in the user's file and in a rebinding menu.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Gamepad buttons and axes, numbered as the game-controller layer numbers them.
enum class PadButton : int {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
enum class PadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class MouseButton : int { Left, Middle, Right, X1, X2, Count };
// Mouse deltas (y up), the wheel, and the on-screen controls.
enum class PointerAxis : int { MouseX, MouseY, Wheel, StickX, StickY, DragX, DragY, Count };

struct InputSource {
  enum class Kind : unsigned char { Key, Mouse, PadButton, PadAxis, Pointer };
  Kind kind = Kind::Key;
  int code = 0;  // key code, or the enum value for its kind

  // Inputs that read as a level (-1..1) rather than pressed / not pressed.
  bool analog() const { return kind == Kind::PadAxis || kind == Kind::Pointer; }
  // Mouse and drag movement: summed per frame, not clamped.
  bool delta() const;

  static std::optional<InputSource> parse(std::string_view name);
  std::string name() const;
  bool operator==(const InputSource&) const = default;
  auto operator<=>(const InputSource&) const = default;
};

struct AnalogBinding {
  InputSource source;
  float scale = 1.0f;
  bool invert = false;
  bool operator==(const AnalogBinding&) const = default;
};

// Keys give -1/0/+1 at once; analog inputs add their scaled value. The sum of keys and
// sticks is clamped to -1..1; deltas (mouse, drag) are added on top unclamped.
struct AxisBinding {
  std::vector<InputSource> negative, positive;
  std::vector<AnalogBinding> analog;
  float deadZone = 0.2f;  // for gamepad axes; the value is rescaled past it
  bool operator==(const AxisBinding&) const = default;
};

// Held while any of its inputs is (an analog input counts past half way: triggers).
struct ButtonBinding {
  std::vector<InputSource> inputs;
  bool operator==(const ButtonBinding&) const = default;
};

struct InputBindings {
  std::map<std::string, AxisBinding, std::less<>> axes;
  std::map<std::string, ButtonBinding, std::less<>> buttons;
  // Extra inputs that also hold a key code, so code reading keys directly (attacks)
  // answers to the gamepad as well.
  std::map<int, std::vector<InputSource>> keys;
  bool operator==(const InputBindings&) const = default;
};

}  // namespace engine
