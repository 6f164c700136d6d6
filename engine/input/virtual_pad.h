#pragma once
// A gamepad made in SDL's own virtual joystick driver. Tests and scripted sessions press
// its buttons and push its sticks; SDL then sends the same controller events a real pad
// sends (added, button, axis), which the window's pump or pumpInto() hands to SdlInput,
// so the whole event path runs. Needs SDL initialised with SDL_INIT_GAMECONTROLLER.
#include <memory>
#include <string>

#include "engine/input/bindings.h"

namespace engine {

class SdlInput;

class VirtualPad {
 public:
  // Attached, or null with `why` set (SDL not initialised, no virtual driver).
  static std::unique_ptr<VirtualPad> attach(std::string& why);
  ~VirtualPad();  // detaches: SDL sends the pad's removal
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  void setButton(PadButton b, bool down);
  // As the engine reads pads: sticks -1..1 right and up positive, triggers 0..1.
  void setAxis(PadAxis a, float value);
  // "a", "dpdown", "leftx" … (a gamepad source of content/input.json without "pad ");
  // false when the name is no pad button or axis. A button is down for any value but 0.
  bool set(const std::string& name, float value);

  // Without a window's pump: takes SDL's queued events and gives them to `input`.
  static void pumpInto(SdlInput& input);

 private:
  VirtualPad() = default;
  int device_ = -1;
  struct Joystick;
  Joystick* joystick_ = nullptr;
};

}  // namespace engine
