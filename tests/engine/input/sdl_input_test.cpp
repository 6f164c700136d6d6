// SDL events into Input, then what gameplay reads. No display: events are made by hand.
#include "engine/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/input_file.h"
#include "engine/input/keys.h"
#include "engine/input/virtual_pad.h"

namespace {

using engine::Input;
using engine::MouseButton;
using engine::TouchPhase;
using engine::Vec2;

constexpr int kK = 107, kX = 120;

// Small bindings so each case shows its own arithmetic.
constexpr const char* kBindings = R"({
  "axes": {
    "Horizontal": {"negative": ["a"], "positive": ["d"], "analog": ["pad leftx", "touch stick x"], "deadZone": 0.2},
    "Vertical": {"negative": ["s"], "positive": ["w"], "analog": ["pad lefty", "touch stick y"], "deadZone": 0.2},
    "Mouse X": {"analog": [{"source": "mouse x", "scale": 0.1}, {"source": "touch drag x", "scale": 0.5}]},
    "Mouse Y": {"analog": [{"source": "mouse y", "scale": 0.1}]},
    "Aim": {"positive": ["mouse right"], "analog": ["pad lefttrigger"], "deadZone": 0.1}
  },
  "buttons": {"Jump": ["space", "pad a"], "Fly": ["f", "pad righttrigger"]},
  "keys": {"k": ["mouse left", "pad x"]},
  "touch": {
    "stick": {"zone": [0, 300, 900, 780], "radius": 100, "deadZone": 0.1},
    "drag": {"zone": [900, 0, 1020, 1080]},
    "buttons": [
      {"id": "attack", "rect": [1500, 850, 200, 200], "key": "x"},
      {"id": "jump", "rect": [1700, 850, 200, 200], "button": "Jump"}
    ]
  }
})";

std::filesystem::path writeTemp(const std::string& name, const std::string& text) {
  auto p = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".json");
  std::ofstream(p) << text;
  return p;
}

SDL_Event keyEvent(SDL_Keycode k, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.repeat = repeat;
  return e;
}
SDL_Event motion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x, e.motion.y = y, e.motion.xrel = dx, e.motion.yrel = dy;
  return e;
}
SDL_Event click(Uint8 button, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button, e.button.x = x, e.button.y = y;
  return e;
}
SDL_Event padAxis(SDL_GameControllerAxis axis, Sint16 value, SDL_JoystickID pad = 0) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad, e.caxis.axis = static_cast<Uint8>(axis), e.caxis.value = value;
  return e;
}
SDL_Event padButton(SDL_GameControllerButton b, bool down, SDL_JoystickID pad = 0) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad, e.cbutton.button = static_cast<Uint8>(b);
  return e;
}
// Positions as fractions of 1920x1080, as SDL sends them (0..1).
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1, e.tfinger.fingerId = id, e.tfinger.x = x / 1920, e.tfinger.y = y / 1080;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto file = writeTemp("bindings", kBindings);
    std::string error;
    ASSERT_TRUE(engine::loadInputContent(file, in, error)) << error;
    std::filesystem::remove(file);
    sdl.setWindowSize(1920, 1080);
    sdl.lookWanted = [this] { return lookWanted; };
    sdl.applyCapture = [this](bool on) { relativeMode.push_back(on); };
  }
  void send(const SDL_Event& e) { sdl.handle(e); }
  void frame() { in.beginFrame(); }

  Input in;
  engine::SdlInput sdl{in};
  bool lookWanted = true;
  std::vector<bool> relativeMode;  // what the window was told, in order
};

TEST_F(SdlInputTest, KeyEventsGiveHeldAndEdges) {
  send(keyEvent(SDLK_k, true));
  frame();
  EXPECT_TRUE(in.key(kK));
  EXPECT_TRUE(in.keyDown(kK));
  EXPECT_EQ(in.pressedThisFrame(), engine::InputSource::parse("k"));  // what a rebinding menu takes
  send(keyEvent(SDLK_k, true, /*repeat=*/true));
  frame();
  EXPECT_TRUE(in.key(kK));
  EXPECT_FALSE(in.keyDown(kK));
  send(keyEvent(SDLK_k, false));
  frame();
  EXPECT_FALSE(in.key(kK));
  EXPECT_TRUE(in.keyUp(kK));
  frame();
  EXPECT_FALSE(in.keyUp(kK));

  // Pressed and released between two frames: still one frame down, then up.
  send(keyEvent(SDLK_SPACE, true));
  send(keyEvent(SDLK_SPACE, false));
  frame();
  EXPECT_TRUE(in.keyDown(engine::key::Space));
  EXPECT_TRUE(in.buttonDown("Jump"));
  frame();
  EXPECT_TRUE(in.keyUp(engine::key::Space));
  EXPECT_TRUE(in.buttonUp("Jump"));

  // Let go and pressed again between two frames (a quick second tap on a slow frame):
  // a new press, not a key that stayed down.
  send(keyEvent(SDLK_ESCAPE, true));
  frame();
  ASSERT_TRUE(in.keyDown(engine::key::Escape));
  send(keyEvent(SDLK_ESCAPE, false));
  send(keyEvent(SDLK_ESCAPE, true));
  send(keyEvent(SDLK_ESCAPE, false));
  frame();
  EXPECT_TRUE(in.keyDown(engine::key::Escape));
  frame();
  EXPECT_TRUE(in.keyUp(engine::key::Escape));

  // The system back key is a key of its own, not escape; non-printable keys keep SDL's numbers.
  send(keyEvent(SDLK_AC_BACK, true));
  send(keyEvent(SDLK_UP, true));
  frame();
  EXPECT_TRUE(in.keyDown(engine::key::Back));
  EXPECT_FALSE(in.key(engine::key::Escape));
  EXPECT_TRUE(in.key(engine::key::Up));
  EXPECT_EQ(engine::key::fromName("back"), engine::key::Back);
  EXPECT_EQ(engine::key::name(engine::key::Back), "back");
}

TEST_F(SdlInputTest, AxesFromKeysAndGamepadWithDeadZone) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    float horizontal, vertical;
  };
  const Case cases[] = {
      {"d", {keyEvent(SDLK_d, true)}, 1, 0},
      {"a and d cancel", {keyEvent(SDLK_a, true), keyEvent(SDLK_d, true)}, 0, 0},
      {"w", {keyEvent(SDLK_w, true)}, 0, 1},
      {"stick inside the dead zone", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 6000)}, 0, 0},
      {"stick past the dead zone is rescaled", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(0.6 * 32767))}, 0.5f, 0},
      {"stick pushed down reads negative", {padAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767)}, 0, -1},
      {"key and stick together stay within -1..1", {keyEvent(SDLK_d, true), padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767)}, 1, 0},
      {"the pad pushed furthest wins", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767, 0), padAxis(SDL_CONTROLLER_AXIS_LEFTX, -3000, 1)}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Input fresh;
    fresh.setBindings(in.bindings());
    engine::SdlInput s(fresh);
    for (auto& e : c.events) s.handle(e);
    fresh.beginFrame();
    EXPECT_NEAR(fresh.axis("Horizontal"), c.horizontal, 1e-4);
    EXPECT_NEAR(fresh.axis("Vertical"), c.vertical, 1e-4);
  }

  // Trigger as an axis 0..1 and as a button; the right mouse button gives the full value.
  send(padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, static_cast<Sint16>(0.55 * 32767)));
  send(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
  frame();
  EXPECT_NEAR(in.axis("Aim"), 0.5f, 1e-3);
  EXPECT_TRUE(in.button("Fly"));
  send(padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0));
  sdl.setPointerCaptured(true);  // looking around already: the click is the game's
  send(click(SDL_BUTTON_RIGHT, true, 10, 10));
  frame();
  EXPECT_EQ(in.axis("Aim"), 1.0f);

  // A pad that goes away lets go of everything it held.
  send(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
  frame();
  ASSERT_EQ(in.axis("Horizontal"), 1.0f);
  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = 0;
  send(removed);
  frame();
  EXPECT_EQ(in.axis("Horizontal"), 0.0f);
  EXPECT_FALSE(in.button("Fly"));
}

TEST_F(SdlInputTest, GamepadButtonsDriveNamedButtonsAndBoundKeys) {
  send(padButton(SDL_CONTROLLER_BUTTON_A, true));
  send(padButton(SDL_CONTROLLER_BUTTON_X, true));
  frame();
  EXPECT_TRUE(in.buttonDown("Jump"));
  // Attacks are read by key code; the pad's X holds K.
  EXPECT_TRUE(in.keyDown(kK));
  EXPECT_EQ(in.pressedThisFrame(), engine::InputSource::parse("pad a"));  // the pad's own button, not K
  send(padButton(SDL_CONTROLLER_BUTTON_X, false));
  frame();
  EXPECT_TRUE(in.keyUp(kK));
  EXPECT_TRUE(in.button("Jump"));
  EXPECT_FALSE(in.pressedThisFrame());
}

// Only a captured pointer looks around; a free one moves over the screen, also after the
// capture was given back.
TEST_F(SdlInputTest, MouseLooksOnlyWhileThePointerIsCaptured) {
  send(motion(100, 100, 30, 0));
  frame();
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  EXPECT_EQ(in.mousePosition(), Vec2(100, 100));
  EXPECT_EQ(in.mouseDelta(), Vec2(30, 0));
  sdl.setPointerCaptured(true);
  send(motion(100, 100, 30, 0));
  frame();
  EXPECT_NEAR(in.axis("Mouse X"), 3.0f, 1e-5);
  sdl.setPointerCaptured(false);  // escape gave it back
  send(motion(130, 100, 30, 0));
  frame();
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  EXPECT_EQ(in.mousePosition(), Vec2(130, 100));
}

// A click into the view takes the pointer and is nothing else for the game; a click on
// the interface never takes it; the pointer comes back on escape, focus loss, touch mode,
// and as soon as look is no longer wanted (a dialogue came up).
TEST_F(SdlInputTest, AClickIntoTheViewCapturesThePointerAndDoesNothingElse) {
  in.uiHitTest = [](Vec2 p) { return p.x < 200 && p.y < 200; };
  SDL_Event focusLost{};
  focusLost.type = SDL_WINDOWEVENT;
  focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  struct Case {
    const char* what;
    std::function<void()> release;
    bool released;
  };
  const Case cases[] = {
      {"escape", [&] { send(keyEvent(SDLK_ESCAPE, true)); }, true},
      {"focus lost", [&] { send(focusLost); }, true},
      {"a dialogue came up", [&] { lookWanted = false; sdl.updateCapture(); }, true},
      {"touch mode", [&] { in.setTouchMode(true); sdl.updateCapture(); }, true},
      {"a full-screen ad took the input", [&] { in.setTaken(true); sdl.updateCapture(); }, true},
      {"the phone's back key is not escape", [&] { send(keyEvent(SDLK_AC_BACK, true)); sdl.updateCapture(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sdl.setPointerCaptured(false);
    in.setTouchMode(false);
    in.setTaken(false);
    lookWanted = true;
    relativeMode.clear();
    frame();

    send(click(SDL_BUTTON_LEFT, true, 50, 50));  // on the interface: kept free
    send(click(SDL_BUTTON_LEFT, false, 50, 50));
    frame();
    EXPECT_FALSE(sdl.pointerCaptured());
    frame();

    send(click(SDL_BUTTON_LEFT, true, 900, 500));
    frame();
    EXPECT_TRUE(sdl.pointerCaptured());
    EXPECT_TRUE(in.pointerCaptured());
    EXPECT_FALSE(in.mouseButtonRaw(MouseButton::Left)) << "the capturing click reaches nobody";
    EXPECT_FALSE(in.keyDown(kK)) << "the capturing click does not attack";
    send(click(SDL_BUTTON_LEFT, false, 900, 500));
    frame();
    EXPECT_FALSE(in.keyUp(kK));
    send(click(SDL_BUTTON_LEFT, true, 900, 500));  // the next one does
    frame();
    EXPECT_TRUE(in.keyDown(kK));
    send(click(SDL_BUTTON_LEFT, false, 900, 500));
    frame();

    c.release();
    EXPECT_EQ(sdl.pointerCaptured(), !c.released);
    const std::vector<bool> told = c.released ? std::vector<bool>{true, false} : std::vector<bool>{true};
    EXPECT_EQ(relativeMode, told);
  }

  // A click that comes before the frame noticed a dialogue gives the pointer back and
  // presses nothing: the hidden pointer was not aimed at the dialogue's buttons.
  sdl.setPointerCaptured(true);
  lookWanted = false;
  frame();
  send(click(SDL_BUTTON_LEFT, true, 50, 50));
  frame();
  EXPECT_FALSE(sdl.pointerCaptured());
  EXPECT_FALSE(in.mouseButtonRaw(MouseButton::Left));
  send(click(SDL_BUTTON_LEFT, false, 50, 50));
  frame();
  EXPECT_FALSE(in.mouseButtonRaw(MouseButton::Left));

  // With no view to look around in, a click into it stays a click.
  sdl.setPointerCaptured(false);
  in.setTouchMode(false);
  lookWanted = false;
  frame();
  send(click(SDL_BUTTON_LEFT, true, 900, 500));
  frame();
  EXPECT_FALSE(sdl.pointerCaptured());
  EXPECT_TRUE(in.keyDown(kK));
}

TEST_F(SdlInputTest, MouseAxesAreDeltasThatResetEachFrame) {
  sdl.setPointerCaptured(true);
  send(motion(100, 100, 6, 2));
  send(motion(104, 98, 4, -6));  // up by 4 in total
  frame();
  EXPECT_NEAR(in.axis("Mouse X"), 1.0f, 1e-5);
  EXPECT_NEAR(in.axis("Mouse Y"), 0.4f, 1e-5);
  EXPECT_EQ(in.mousePosition(), Vec2(104, 98));
  EXPECT_EQ(in.mouseDelta(), Vec2(10, -4));
  frame();
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  EXPECT_EQ(in.mouseDelta(), Vec2(0, 0));
  EXPECT_EQ(in.mousePosition(), Vec2(104, 98));

  // Mouse events SDL makes up from touches are not the mouse.
  SDL_Event fake = motion(0, 0, 50, 0);
  fake.motion.which = SDL_TOUCH_MOUSEID;
  send(fake);
  frame();
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);

  send(click(SDL_BUTTON_LEFT, true, 5, 5));
  frame();
  EXPECT_TRUE(in.mouseButtonDown(MouseButton::Left));
  EXPECT_TRUE(in.keyDown(kK));  // left click attacks
}

TEST_F(SdlInputTest, PressOnTheInterfaceNeitherTurnsTheCameraNorFires) {
  // The interface covers the top-left 200x200.
  in.uiHitTest = [](Vec2 p) { return p.x < 200 && p.y < 200; };

  // A free pointer presses the interface: no capture, no attack.
  send(click(SDL_BUTTON_LEFT, true, 50, 50));
  send(motion(90, 50, 40, 0));  // dragging a slider
  frame();
  EXPECT_FALSE(sdl.pointerCaptured());
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  EXPECT_FALSE(in.mouseButton(MouseButton::Left));
  EXPECT_FALSE(in.key(kK));
  EXPECT_TRUE(in.mouseButtonRaw(MouseButton::Left));  // the interface still sees it
  send(click(SDL_BUTTON_LEFT, false, 90, 50));

  // Motion from a source that looks (not a free SDL pointer) does not turn the camera
  // while the interface holds the press.
  in.deviceMouseButton(MouseButton::Left, true, Vec2(50, 50));
  in.deviceMouseMotion(Vec2(90, 50), Vec2(40, 0), true);
  frame();
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  in.deviceMouseButton(MouseButton::Left, false, Vec2(90, 50));
  in.deviceMouseMotion(Vec2(900, 500), Vec2(40, 0), true);
  frame();
  EXPECT_NEAR(in.axis("Mouse X"), 4.0f, 1e-5);

  // A captured pointer is hidden: its press at the same place is the game's.
  sdl.setPointerCaptured(true);
  send(click(SDL_BUTTON_LEFT, true, 50, 50));
  frame();
  EXPECT_TRUE(in.keyDown(kK));
  EXPECT_TRUE(in.mouseButton(MouseButton::Left));
  send(click(SDL_BUTTON_LEFT, false, 50, 50));

  // Away from the interface it fires too.
  frame();
  send(click(SDL_BUTTON_LEFT, true, 900, 500));
  frame();
  EXPECT_TRUE(in.keyDown(kK));

  // A finger on the interface inside the camera's drag area drives nothing.
  in.uiHitTest = [](Vec2 p) { return p.x > 1200 && p.y < 200; };
  send(click(SDL_BUTTON_LEFT, false, 900, 500));
  send(finger(SDL_FINGERDOWN, 1, 1300, 100));
  send(finger(SDL_FINGERMOTION, 1, 1400, 100));
  frame();
  ASSERT_TRUE(in.touchMode());
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_TRUE(in.touches()[0].overUi);
  // Outside it, the drag turns the camera: 100 reference pixels at 0.5.
  send(finger(SDL_FINGERDOWN, 2, 1300, 500));
  send(finger(SDL_FINGERMOTION, 2, 1400, 500));
  frame();
  EXPECT_NEAR(in.axis("Mouse X"), 50.0f, 1e-3);
}

// A dialogue open: the controls of play read idle at once and come back as they are held,
// while the interface keeps its clicks, and escape and the back key their presses (they
// step back out of the dialogue).
TEST_F(SdlInputTest, PlayHeldKeepsOnlyTheInterfaceEscapeAndTheBackKey) {
  sdl.setPointerCaptured(true);
  send(click(SDL_BUTTON_LEFT, true, 900, 500));
  send(motion(940, 500, 40, 0));
  // Escape last: it also gives the pointer back, and a click after that would only take it.
  for (SDL_Keycode k : {SDLK_w, SDLK_k, SDLK_SPACE, SDLK_ESCAPE, SDLK_AC_BACK}) send(keyEvent(k, true));
  frame();
  ASSERT_NE(in.axis("Mouse X"), 0.0f);

  in.setPlayHeld(true);
  EXPECT_EQ(in.axis("Mouse X"), 0.0f) << "within the frame, for readers after the dialogue opened";
  EXPECT_EQ(in.axis("Vertical"), 0.0f);
  EXPECT_FALSE(in.key(kK) || in.keyDown(kK));
  EXPECT_FALSE(in.button("Jump") || in.buttonDown("Jump"));
  EXPECT_FALSE(in.mouseButton(MouseButton::Left) || in.mouseButtonDown(MouseButton::Left));
  EXPECT_TRUE(in.mouseButtonRaw(MouseButton::Left));
  EXPECT_TRUE(in.keyDown(engine::key::Back));
  EXPECT_TRUE(in.keyDown(engine::key::Escape));

  in.setPlayHeld(false);
  EXPECT_EQ(in.axis("Vertical"), 1.0f);
  EXPECT_TRUE(in.key(kK));
  EXPECT_TRUE(in.button("Jump"));
}

TEST_F(SdlInputTest, FloatingStickDrivesHorizontalAndVertical) {
  in.setTouchMode(true);
  send(finger(SDL_FINGERDOWN, 7, 300, 800));  // where the thumb lands is the centre
  frame();
  EXPECT_EQ(in.axis("Horizontal"), 0.0f);
  auto view = in.touchControls().stickView();
  EXPECT_TRUE(view.active);
  EXPECT_EQ(view.centre, Vec2(300, 800));

  send(finger(SDL_FINGERMOTION, 7, 450, 800));  // past the 100 px radius: full right
  frame();
  EXPECT_NEAR(in.axis("Horizontal"), 1.0f, 1e-5);
  EXPECT_NEAR(in.touchControls().stickView().knobOffset.x, 100.0f, 1e-3);

  send(finger(SDL_FINGERMOTION, 7, 300, 745));  // up by 55: past the 0.1 dead zone
  frame();
  EXPECT_NEAR(in.axis("Vertical"), 0.5f, 1e-4);
  EXPECT_NEAR(in.axis("Horizontal"), 0.0f, 1e-5);

  send(finger(SDL_FINGERUP, 7, 300, 745));
  frame();
  EXPECT_EQ(in.axis("Vertical"), 0.0f);
  EXPECT_FALSE(in.touchControls().stickView().active);

  // On a screen twice the size the stick travels twice as far.
  sdl.setWindowSize(3840, 2160);
  send(finger(SDL_FINGERDOWN, 8, 300, 800));
  send(finger(SDL_FINGERMOTION, 8, 350, 800));  // 100 px on this screen: half the radius
  frame();
  EXPECT_NEAR(in.axis("Horizontal"), (0.5f - 0.1f) / 0.9f, 1e-4);
}

TEST_F(SdlInputTest, OnScreenButtonsHoldKeysAndNamedButtons) {
  in.setTouchMode(true);
  send(finger(SDL_FINGERDOWN, 1, 1600, 950));  // attack: key x
  send(finger(SDL_FINGERDOWN, 2, 1800, 950));  // jump
  send(finger(SDL_FINGERMOTION, 2, 1300, 950));  // sliding off does not turn the camera
  frame();
  EXPECT_TRUE(in.keyDown(kX));
  EXPECT_TRUE(in.buttonDown("Jump"));
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  auto buttons = in.touchControls().buttonViews();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_TRUE(buttons[0].pressed);
  EXPECT_EQ(buttons[0].rect.pos, Vec2(1500, 850));

  send(finger(SDL_FINGERUP, 1, 1600, 950));
  send(finger(SDL_FINGERUP, 2, 1300, 950));
  frame();
  EXPECT_TRUE(in.keyUp(kX));
  EXPECT_FALSE(in.button("Jump"));

  // A tap shorter than a frame still presses once.
  send(finger(SDL_FINGERDOWN, 3, 1600, 950));
  send(finger(SDL_FINGERUP, 3, 1600, 950));
  frame();
  EXPECT_TRUE(in.keyDown(kX));
  frame();
  EXPECT_TRUE(in.keyUp(kX));
}

TEST_F(SdlInputTest, TouchModeTurnsOnWithTheFirstFingerOrByRequest) {
  EXPECT_FALSE(in.touchMode());
  // Off: the mouse is a mouse.
  sdl.setPointerCaptured(true);
  send(click(SDL_BUTTON_LEFT, true, 300, 800));
  send(motion(400, 800, 100, 0));
  frame();
  EXPECT_EQ(in.axis("Horizontal"), 0.0f);
  EXPECT_NEAR(in.axis("Mouse X"), 10.0f, 1e-5);
  send(click(SDL_BUTTON_LEFT, false, 400, 800));

  // --touch on a desktop: the left button is a finger and the mouse no longer looks around.
  in.setTouchMode(true);
  send(click(SDL_BUTTON_LEFT, true, 300, 800));
  send(motion(400, 800, 100, 0));
  frame();
  EXPECT_NEAR(in.axis("Horizontal"), 1.0f, 1e-5);
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  EXPECT_FALSE(in.key(kK));

  Input other;
  engine::SdlInput s(other);
  s.setWindowSize(1920, 1080);
  s.handle(finger(SDL_FINGERDOWN, 1, 10, 10));
  EXPECT_TRUE(other.touchMode());
}

TEST_F(SdlInputTest, TouchesCarryIdPositionAndPhase) {
  send(finger(SDL_FINGERDOWN, 4, 100, 200));
  frame();
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].id, 4);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
  EXPECT_NEAR(in.touches()[0].position.y, 200.0f, 1e-3);
  send(finger(SDL_FINGERMOTION, 4, 110, 200));
  frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
  EXPECT_NEAR(in.touches()[0].delta.x, 10.0f, 1e-3);
  frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
  send(finger(SDL_FINGERUP, 4, 110, 200));
  frame();
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
  frame();
  EXPECT_TRUE(in.touches().empty());
}

TEST_F(SdlInputTest, FocusLossReleasesWhatDevicesHeld) {
  send(keyEvent(SDLK_d, true));
  send(padButton(SDL_CONTROLLER_BUTTON_A, true));
  frame();
  ASSERT_EQ(in.axis("Horizontal"), 1.0f);
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  send(lost);
  frame();
  EXPECT_EQ(in.axis("Horizontal"), 0.0f);
  EXPECT_TRUE(in.buttonUp("Jump"));
}

TEST_F(SdlInputTest, InjectedStateAddsToDevicesAndOverridesAxes) {
  // What the automation interface does: keys and buttons add, an axis overrides.
  in.setKey('d', true);
  frame();
  EXPECT_EQ(in.axis("Horizontal"), 1.0f);  // injected keys drive bindings too
  send(keyEvent(SDLK_d, true));
  send(keyEvent(SDLK_d, false));  // the real key going up does not drop the injected one
  frame();
  EXPECT_TRUE(in.key('d'));
  in.setKey('d', false);

  send(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
  in.setAxis("Horizontal", 0.5f);
  in.setButton("Dodge", true);  // a name no binding has
  frame();
  EXPECT_EQ(in.axis("Horizontal"), 0.5f);
  EXPECT_TRUE(in.buttonDown("Dodge"));
  in.setAxis("Horizontal", 0);
  in.releaseAll();
  frame();
  EXPECT_EQ(in.axis("Horizontal"), 1.0f);  // the pad again
  EXPECT_TRUE(in.buttonUp("Dodge"));
}

}  // namespace

// The whole event path of a real pad: SDL's virtual joystick, its controller events from
// SDL's own queue, SdlInput opening the controller, and what gameplay reads.
TEST(VirtualPadTest, SdlsOwnEventsReachTheBindings) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  Input in;
  auto file = writeTemp("pad-bindings", kBindings);
  std::string error;
  ASSERT_TRUE(engine::loadInputContent(file, in, error)) << error;
  std::filesystem::remove(file);
  engine::SdlInput sdl(in);
  std::string why;
  auto pad = engine::VirtualPad::attach(why);
  ASSERT_TRUE(pad) << why;
  const auto frame = [&] {
    engine::VirtualPad::pumpInto(sdl);
    in.beginFrame();
  };
  frame();
  EXPECT_EQ(in.gamepadCount(), 1) << "the added event opened the controller";
  EXPECT_EQ(in.padAxis(engine::PadAxis::LeftTrigger), 0.0f) << "a trigger at rest reads 0";
  EXPECT_FALSE(in.button("Fly"));

  struct Case {
    const char* control;
    float value;
    std::function<bool()> reads;
  };
  const std::vector<Case> cases = {
      {"a", 1, [&] { return in.buttonDown("Jump"); }},
      {"x", 1, [&] { return in.keyDown(kK); }},
      {"leftx", 1, [&] { return in.axis("Horizontal") > 0.99f; }},
      {"lefty", 0.6f, [&] { return std::fabs(in.axis("Vertical") - 0.5f) < 0.01f; }},  // up, past the dead zone
      {"lefttrigger", 1, [&] { return in.axis("Aim") > 0.99f; }},
      {"righttrigger", 0.8f, [&] { return in.button("Fly"); }},
      {"dpdown", 1, [&] { return in.padButtonDown(engine::PadButton::DpadDown); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pad->set(c.control, c.value)) << c.control;
    frame();
    EXPECT_TRUE(c.reads()) << c.control;
    EXPECT_EQ(in.lastDevice(), engine::InputDevice::Gamepad) << c.control;
    pad->set(c.control, 0);
    frame();
  }
  EXPECT_EQ(in.axis("Horizontal"), 0.0f);
  EXPECT_FALSE(in.button("Fly"));
  EXPECT_FALSE(pad->set("q", 1)) << "not a pad's control";

  pad.reset();
  frame();
  EXPECT_EQ(in.gamepadCount(), 0) << "detached: SDL sent the removal";
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
