#pragma once
// Turns the window's SDL events into Input state. The window layer owns one, created
// after SDL_Init (with SDL_INIT_GAMECONTROLLER for pads), and passes every event from
// its pump to handle(). Needs no window of its own: tests feed it hand-made events.
#include <functional>
#include <memory>

#include "engine/input/input.h"

union SDL_Event;

namespace engine {

class SdlInput {
 public:
  explicit SdlInput(Input& input);
  ~SdlInput();  // closes the controllers it opened
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Returns true when the event was input (keys, mouse, touch, pads, focus, resize).
  bool handle(const SDL_Event& e);
  // The window's size in the units mouse events use (SDL_GetWindowSize); touch
  // positions arrive as 0..1 and are scaled by it. Resize events keep it current.
  void setWindowSize(int width, int height);
  // Mouse motion turns the camera only while the pointer is captured for looking (the
  // window's relative mode); a free pointer just moves over the screen.
  void setPointerCaptured(bool captured);
  bool pointerCaptured() const { return captured_; }

  // Desktop mouse look. While `lookWanted` says there is a view to look around in (unset:
  // never), a click that the interface does not take captures the pointer, and does
  // nothing else: it is not a press for the game. Escape, losing focus, touch mode, or
  // look no longer wanted (checked at each press and by updateCapture) give it back.
  std::function<bool()> lookWanted;
  // Turns the window's relative mouse mode on or off; SDL's own by default.
  std::function<void(bool on)> applyCapture;
  // Once a frame, after the game has updated: frees the pointer when a dialogue came up.
  void updateCapture();

  // Engine key code for an SDL keycode (the same number).
  static int keyCode(int sdlKeycode);

 private:
  struct Controllers;
  Input& input_;
  std::unique_ptr<Controllers> controllers_;
  bool wantsLook() const;

  bool captured_ = false;
  int swallowed_ = 0;  // the button whose click captured: its release is not the game's either
};

}  // namespace engine
