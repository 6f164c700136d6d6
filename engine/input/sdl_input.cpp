#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <optional>

#include "engine/input/keys.h"

namespace engine {

// Owns the open handles, keyed by instance id because that is what removal events carry. Defined
// here so the header needs no SDL types.
struct SdlInput::Controllers {
  std::map<SDL_JoystickID, SDL_GameController*> open;
};

SdlInput::SdlInput(Input& input)
    : applyCapture([](bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }),
      input_(input),
      controllers_(std::make_unique<Controllers>()) {}

SdlInput::~SdlInput() {
  // Once the window has shut the subsystem down, SDL has closed them itself.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  for (auto& [id, c] : controllers_->open) SDL_GameControllerClose(c);
}

void SdlInput::setWindowSize(int width, int height) {
  input_.setScreenSize(Vec2(static_cast<float>(width), static_cast<float>(height)));
}

void SdlInput::setPointerCaptured(bool captured) {
  if (captured != captured_ && applyCapture) applyCapture(captured);
  captured_ = captured;
  input_.setPointerCaptured(captured);
}

bool SdlInput::wantsLook() const { return !input_.touchMode() && !input_.taken() && lookWanted && lookWanted(); }

void SdlInput::updateCapture() {
  if (captured_ && !wantsLook()) setPointerCaptured(false);
}

int SdlInput::keyCode(int sdlKeycode) {
  return sdlKeycode;  // engine key codes are SDL's keycodes by construction
}

namespace {

static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT == static_cast<int>(PadButton::DpadRight));
static_assert(SDL_CONTROLLER_AXIS_TRIGGERRIGHT == static_cast<int>(PadAxis::RightTrigger));
static_assert(SDLK_a == 'a' && SDLK_UP == key::Up && SDLK_LSHIFT == key::LeftShift && SDLK_F1 == key::F1 &&
              SDLK_AC_BACK == key::Back && SDLK_ESCAPE == key::Escape);

std::optional<MouseButton> mouseButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_X1: return MouseButton::X1;
    case SDL_BUTTON_X2: return MouseButton::X2;
    default: return std::nullopt;
  }
}

float axisValue(Uint8 axis, Sint16 raw) {
  // Sint16 reaches -32768, which divides to slightly below -1, hence the clamp.
  float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  // SDL's stick y grows downwards; every engine axis reads up as positive.
  if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
  return v;
}

}  // namespace

bool SdlInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) return true;
      // Escape gives the pointer back and still reaches the game (which may open its menu).
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) setPointerCaptured(false);
      input_.deviceKey(keyCode(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      return true;

    // SDL echoes touches as mouse events and vice versa; each is taken from its own kind only.
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      input_.deviceMouseMotion(Vec2(e.motion.x, e.motion.y), Vec2(e.motion.xrel, e.motion.yrel), captured_);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        if (captured_ && !wantsLook()) {
          // A dialogue came up under a hidden pointer: the click was aimed at the game, not
          // at whatever button happens to sit where the pointer was left. (In touch mode
          // the mouse is a finger, whose press stands.)
          setPointerCaptured(false);
          if (!input_.touchMode()) {
            swallowed_ = e.button.button;
            return true;
          }
        }
        const Vec2 at(e.button.x, e.button.y);
        const bool onUi = input_.uiHitTest && input_.uiHitTest(at);
        if (!captured_ && !onUi && wantsLook()) {
          setPointerCaptured(true);
          swallowed_ = e.button.button;
          return true;
        }
      } else if (swallowed_ && e.button.button == swallowed_) {
        swallowed_ = 0;
        return true;
      }
      if (auto b = mouseButton(e.button.button))
        input_.deviceMouseButton(*b, e.type == SDL_MOUSEBUTTONDOWN, Vec2(e.button.x, e.button.y));
      return true;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      float y = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      input_.deviceMouseWheel(y);
      return true;
    }

    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      const Vec2 screen = input_.screenSize();
      const Vec2 pos(e.tfinger.x * screen.x, e.tfinger.y * screen.y);
      const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
      input_.deviceTouch(static_cast<std::int64_t>(e.tfinger.fingerId), phase, pos);
      return true;
    }

    case SDL_CONTROLLERDEVICEADDED: {
      // `which` is a device index here, an instance id everywhere else.
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (!controllers_->open.emplace(id, c).second) SDL_GameControllerClose(c);
        input_.devicePadAdded(id);
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = controllers_->open.find(e.cdevice.which); it != controllers_->open.end()) {
        SDL_GameControllerClose(it->second);
        controllers_->open.erase(it);
      }
      input_.devicePadRemoved(e.cdevice.which);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis < static_cast<int>(PadAxis::Count))
        input_.devicePadAxis(e.caxis.which, static_cast<PadAxis>(e.caxis.axis), axisValue(e.caxis.axis, e.caxis.value));
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // The engine numbers pad buttons as SDL does, up to the d-pad.
      if (e.cbutton.button < static_cast<int>(PadButton::Count))
        input_.devicePadButton(e.cbutton.which, static_cast<PadButton>(e.cbutton.button),
                               e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;

    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        setWindowSize(e.window.data1, e.window.data2);
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        setPointerCaptured(false);
        input_.releaseDevices();
        return true;
      }
      return false;
    case SDL_APP_WILLENTERBACKGROUND:
      setPointerCaptured(false);
      input_.releaseDevices();
      return true;
    default: return false;
  }
}

}  // namespace engine
