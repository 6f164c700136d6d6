#pragma once
// Keys by engine key code, the mouse, touches, gamepads, and named axes and buttons
// made from them. Sources write raw state at any time: devices (through the window's
// event translation, SdlInput) and injected state (the automation interface, tests).
// Readers see a stable state for the whole frame, taken at beginFrame(), with
// pressed/released edges against the previous frame. A press and release between two
// frames still reads as pressed for one frame.
//
// Directions: named axes and every analog source read right and up as positive; mouse
// and touch positions are window pixels with y down.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"
#include "engine/input/bindings.h"
#include "engine/input/keys.h"
#include "engine/input/touch_controls.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// What the player used last: the interface shows that device's buttons and focus.
enum class InputDevice { Keyboard, Gamepad, Touch };  // Keyboard: the keyboard and the mouse

struct Touch {
  std::int64_t id = 0;
  Vec2 position{0, 0};  // window pixels
  Vec2 delta{0, 0};     // since the last frame
  TouchPhase phase = TouchPhase::Began;
  bool overUi = false;  // landed on an interface element; drives no control
};

class Input {
 public:
  Input();

  // --- Readers (stable for the frame) ---
  bool key(int code) const { return passes(code) && held_.count(code) > 0; }
  bool keyDown(int code) const { return passes(code) && held_.count(code) && !prevHeld_.count(code); }
  bool keyUp(int code) const { return passes(code) && !held_.count(code) && prevHeld_.count(code); }
  // The key as pressed (devices, injected, touch buttons), before bindings add to it, and
  // also while play is held: the interface's own navigation reads these.
  bool keyPressed(int code) const { return !taken_ && physical_.count(code) > 0; }
  bool keyPressedDown(int code) const { return keyPressed(code) && !prevPhysical_.count(code); }

  float axis(std::string_view name) const;
  bool button(std::string_view name) const { return !playHeld_ && buttons_.count(name) > 0; }
  bool buttonDown(std::string_view name) const;
  bool buttonUp(std::string_view name) const;

  // Mouse. Presses that landed on the interface belong to it and are left out of
  // mouseButton*; mouseButtonRaw sees every press (for the interface itself).
  Vec2 mousePosition() const { return mousePos_; }
  Vec2 mouseDelta() const { return mouseDelta_; }  // pixels this frame, y down
  float mouseWheel() const { return wheel_; }      // notches this frame, away from the user positive
  bool mouseButton(MouseButton b) const { return !playHeld_ && mouse_[idx(b)].held; }
  bool mouseButtonDown(MouseButton b) const {
    return !playHeld_ && mouse_[idx(b)].held && !mouse_[idx(b)].wasHeld;
  }
  bool mouseButtonUp(MouseButton b) const { return !playHeld_ && !mouse_[idx(b)].held && mouse_[idx(b)].wasHeld; }
  bool mouseButtonRaw(MouseButton b) const { return mouse_[idx(b)].rawHeld; }

  // Fingers down this frame, plus those lifted since the last one (phase Ended/Canceled).
  const std::vector<Touch>& touches() const { return touches_; }

  // Gamepads, all connected pads together.
  int gamepadCount() const { return static_cast<int>(pads_.size()); }
  bool padButton(PadButton b) const { return padHeld_[static_cast<int>(b)]; }
  bool padButtonDown(PadButton b) const { return padHeld_[static_cast<int>(b)] && !prevPadHeld_[static_cast<int>(b)]; }
  float padAxis(PadAxis a) const { return padAxes_[static_cast<int>(a)]; }  // no dead zone

  // The device of the latest press or move (a key, the mouse, a pad's button or a stick
  // pushed past half way, a finger); injected state does not count. Keyboard at first.
  InputDevice lastDevice() const { return lastDevice_; }

  // A key that reads as pressed in this frame only, as if tapped (the interface's back
  // on a gamepad, which the game hears as its escape).
  void tapKeyThisFrame(int code);

  // --- Injected sources: seen from the next frame start ---
  // Keys and buttons add to the devices; an axis set here overrides what devices say.
  void setKey(int code, bool held);
  void setAxis(std::string_view name, float value);  // 0 clears it
  void setButton(std::string_view name, bool held);
  void releaseAll();
  // Routed: injected state is read by someone who plays it on a device (a virtual
  // gamepad), and not applied here.
  void setInjectedRouted(bool on) { injectedRouted_ = on; }
  const std::set<int>& injectedKeys() const { return rawKeys_; }
  const std::map<std::string, float, std::less<>>& injectedAxes() const { return rawAxes_; }
  const std::set<std::string, std::less<>>& injectedButtons() const { return rawButtons_; }

  // --- Devices: the window's event translation calls these ---
  void deviceKey(int code, bool down);
  // `look`: the motion may turn the camera (the pointer is captured for looking).
  void deviceMouseMotion(Vec2 position, Vec2 delta, bool look = true);
  void deviceMouseButton(MouseButton b, bool down, Vec2 position);
  void deviceMouseWheel(float notches);
  // Began / Moved / Ended / Canceled, window pixels.
  void deviceTouch(std::int64_t id, TouchPhase phase, Vec2 position);
  void devicePadAdded(int pad);
  void devicePadRemoved(int pad);
  void devicePadButton(int pad, PadButton b, bool down);
  // Sticks -1..1 right and up positive, triggers 0..1.
  void devicePadAxis(int pad, PadAxis a, float value);
  // Focus lost: nothing a device holds stays held.
  void releaseDevices();

  void setScreenSize(Vec2 size) { touch_.setScreenSize(size); }
  Vec2 screenSize() const { return touch_.screenSize(); }

  // --- Touch controls ---
  // On: fingers drive the on-screen controls and the mouse's left button acts as a
  // finger (so a desktop can try the layout). The first real finger turns it on.
  void setTouchMode(bool on);
  bool touchMode() const { return touchMode_; }
  TouchControls& touchControls() { return touch_; }
  const TouchControls& touchControls() const { return touch_; }

  // Consulted for every mouse and finger press: true means the press landed on an
  // interface element and belongs to it, so it neither moves the camera nor fires.
  std::function<bool(Vec2 screenPos)> uiHitTest;
  // The pointer is captured for looking (hidden, motion unbounded): mouse presses then
  // belong to the game, never to the interface, which the hidden pointer cannot aim at.
  void setPointerCaptured(bool on) { pointerCaptured_ = on; }
  bool pointerCaptured() const { return pointerCaptured_; }

  // --- Bindings ---
  // The content's bindings; they become the defaults and replace any rebinding.
  void setBindings(InputBindings defaults);
  const InputBindings& bindings() const { return bindings_; }
  const InputBindings& defaultBindings() const { return defaults_; }
  // False when no such name is bound in the content.
  bool rebindAxis(std::string_view name, AxisBinding b);
  bool rebindButton(std::string_view name, ButtonBinding b);
  void rebindKey(int code, std::vector<InputSource> extra);
  void resetBindings() { bindings_ = defaults_; }
  // The first key, mouse or gamepad button that went down this frame ("press a key").
  std::optional<InputSource> pressedThisFrame() const { return pressedThisFrame_; }

  // Taken (by a full-screen ad): the game reads nothing at all, as if every key, button,
  // axis, finger and the mouse were released; the taker reads tappedWhileTaken().
  void setTaken(bool on) { taken_ = on; }
  bool taken() const { return taken_; }
  // A key, mouse button, pad button or finger went down this frame while taken.
  bool tappedWhileTaken() const { return tappedWhileTaken_; }

  // Play held (a dialogue is open): the controls of play read idle at once — named axes
  // and buttons, keys but escape and the back key (which step back out of dialogues), the
  // mouse buttons — while the interface keeps its clicks, positions and fingers.
  void setPlayHeld(bool on) { playHeld_ = on; }
  bool playHeld() const { return playHeld_; }

  // Runtime side.
  void beginFrame();

 private:
  static int idx(MouseButton b) { return static_cast<int>(b); }
  static constexpr int kPadButtons = static_cast<int>(PadButton::Count);
  static constexpr int kPadAxes = static_cast<int>(PadAxis::Count);
  static constexpr int kMouseButtons = static_cast<int>(MouseButton::Count);
  // The mouse's left button, as a finger in touch mode.
  static constexpr std::int64_t kMouseFinger = -2;

  struct MouseButtonState {
    bool down = false, claimed = false;  // device side; claimed: pressed on the interface
    bool tapped = false, tappedRaw = false;
    bool held = false, wasHeld = false, rawHeld = false;  // this frame
  };
  struct Pad {
    std::array<bool, kPadButtons> buttons{};
    std::array<float, kPadAxes> axes{};
  };
  struct RawTouch {
    Vec2 position{0, 0}, reported{0, 0};
    bool beganPending = true, endPending = false, canceled = false, overUi = false;
  };

  bool held(const InputSource& s) const;
  float analog(const InputSource& s, float deadZone) const;
  bool mouseClaimed() const;
  bool passes(int code) const { return !playHeld_ || code == key::Back || code == key::Escape; }

  // Injected.
  std::set<int> rawKeys_;
  std::map<std::string, float, std::less<>> rawAxes_;
  std::set<std::string, std::less<>> rawButtons_;

  // Devices.
  std::set<int> deviceKeys_, tappedKeys_, repressedKeys_;
  std::array<MouseButtonState, kMouseButtons> mouse_{};
  Vec2 mousePosRaw_{0, 0}, mouseDeltaAcc_{0, 0}, mouseLookAcc_{0, 0};
  float wheelAcc_ = 0;
  std::map<int, Pad> pads_;
  std::array<bool, kPadButtons> padTapped_{};
  std::map<std::int64_t, RawTouch> rawTouches_;
  bool touchMode_ = false;
  bool pointerCaptured_ = false;
  TouchControls touch_;

  InputBindings defaults_, bindings_;

  // This frame.
  std::set<int> physical_, prevPhysical_;  // keys as pressed, before bindings add to them
  std::set<int> held_, prevHeld_;
  std::map<std::string, float, std::less<>> axes_;
  std::set<std::string, std::less<>> buttons_, prevButtons_;
  Vec2 mousePos_{0, 0}, mouseDelta_{0, 0}, mouseLook_{0, 0};
  float wheel_ = 0;
  std::array<bool, kPadButtons> padHeld_{}, prevPadHeld_{};
  std::array<float, kPadAxes> padAxes_{};
  std::vector<Touch> touches_;
  std::optional<InputSource> pressedThisFrame_;
  bool taken_ = false, tappedWhileTaken_ = false, mouseWasDownWhileTaken_ = false;
  bool playHeld_ = false;
  bool injectedRouted_ = false;
  InputDevice lastDevice_ = InputDevice::Keyboard;
  void noteDevice();
  void hideFromGame();
};

}  // namespace engine
