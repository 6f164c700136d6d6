#include "engine/input/virtual_pad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/input/sdl_input.h"

namespace engine {

struct VirtualPad::Joystick {
  SDL_Joystick* sdl = nullptr;
};

std::unique_ptr<VirtualPad> VirtualPad::attach(std::string& why) {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    why = "SDL's game controllers are not initialised";
    return nullptr;
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = static_cast<Uint16>(PadButton::Count);
  desc.button_mask = (1u << static_cast<int>(PadButton::Count)) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = "virtual gamepad";
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  if (device < 0) {
    why = std::string("SDL refused a virtual joystick: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<VirtualPad> pad(new VirtualPad);
  pad->device_ = device;
  // The virtual driver takes values only on a joystick opened here; the game opens its
  // own controller on the added event, as it would for a real pad.
  pad->joystick_ = new Joystick{SDL_JoystickOpen(device)};
  if (!pad->joystick_->sdl) {
    why = std::string("the virtual joystick could not be opened: ") + SDL_GetError();
    return nullptr;
  }
  pad->setAxis(PadAxis::LeftTrigger, 0);
  pad->setAxis(PadAxis::RightTrigger, 0);
  return pad;
}

VirtualPad::~VirtualPad() {
  // After SDL's joysticks were shut down, the joystick and the device are gone already.
  const bool up = SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
  if (joystick_) {
    if (joystick_->sdl && up) SDL_JoystickClose(joystick_->sdl);
    delete joystick_;
  }
  if (device_ >= 0 && up) SDL_JoystickDetachVirtual(device_);
}

void VirtualPad::setButton(PadButton b, bool down) {
  SDL_JoystickSetVirtualButton(joystick_->sdl, static_cast<int>(b), down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualPad::setAxis(PadAxis a, float value) {
  const bool stickY = a == PadAxis::LeftY || a == PadAxis::RightY;
  const bool trigger = a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
  long raw = 0;
  if (trigger) {
    // The controller layer maps a joystick's whole axis onto a trigger's travel: at rest
    // the axis sits at its minimum.
    raw = std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f) - 32768;
  } else {
    value = std::clamp(value, -1.0f, 1.0f);
    raw = std::lround((stickY ? -value : value) * 32767.0f);  // SDL's y grows downwards
  }
  SDL_JoystickSetVirtualAxis(joystick_->sdl, static_cast<int>(a), static_cast<Sint16>(raw));
}

bool VirtualPad::set(const std::string& name, float value) {
  const auto source = InputSource::parse("pad " + name);
  if (!source) return false;
  if (source->kind == InputSource::Kind::PadButton) setButton(static_cast<PadButton>(source->code), value != 0.0f);
  else if (source->kind == InputSource::Kind::PadAxis) setAxis(static_cast<PadAxis>(source->code), value);
  else return false;
  return true;
}

void VirtualPad::pumpInto(SdlInput& input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) input.handle(e);
}

}  // namespace engine
