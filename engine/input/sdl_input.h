#pragma once
// Turns the window's SDL events into Input state. The window layer owns one, created
// after SDL_Init (with SDL_INIT_GAMECONTROLLER for pads), and passes every event from
// its pump to handle(). Needs no window of its own: tests feed it hand-made events.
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
  void setPointerCaptured(bool captured) { captured_ = captured; }
  bool pointerCaptured() const { return captured_; }

  // Engine key code for an SDL keycode (the same number, with the system back key folded
  // onto escape).
  static int keyCode(int sdlKeycode);

 private:
  struct Controllers;
  Input& input_;
  std::unique_ptr<Controllers> controllers_;
  bool captured_ = false;
};

}  // namespace engine
