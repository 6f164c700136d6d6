// The keyboard's and gamepad's focus: which buttons it can reach, how it moves, what
// presses it, and where it goes when panels open and close. Driven through Input's
// device calls, as the window's events would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/ui/screen_controls.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Button;
using engine::PadAxis;
using engine::PadButton;
using engine::SceneObject;
using engine::UiImage;
using engine::Vec2;
namespace key = engine::key;

struct Pressed : engine::Component {
  std::vector<int> got;
  void hitWith(int v) { got.push_back(v); }
  static void describe(engine::TypeBuilder<Pressed>& t) { t.method("hitWith", &Pressed::hitWith); }
};

class UiFocus : public ::testing::Test, public ui_test::UiFixture {
 protected:
  UiFocus() {
    pressed = &t.rt->world().create("Listener").addComponent<Pressed>();
    t.rt->input().devicePadAdded(0);
  }

  Button& button(const std::string& name, Vec2 pos, int arg, SceneObject* parent = nullptr, Vec2 size = {200, 100}) {
    auto& o = element(name, pos, size, parent);
    o.addComponent<UiImage>();
    auto& b = o.addComponent<Button>();
    b.onClick.push_back({pressed, "hitWith", arg});
    return b;
  }
  // A dialogue: a backdrop over the whole screen that takes presses, inactive until shown.
  SceneObject& dialogue(const std::string& name) {
    auto& d = element(name, {0, 0}, {1920, 1080});
    d.addComponent<UiImage>();
    d.setActive(false);
    return d;
  }
  std::string focused() const { return ui->focused() ? ui->focused()->object().name() : "(none)"; }
  void frame() { t.frames(1); }
  void tapKey(int code) {
    t.rt->input().deviceKey(code, true);
    frame();
    t.rt->input().deviceKey(code, false);
    frame();
  }
  void tapPad(PadButton b) {
    t.rt->input().devicePadButton(0, b, true);
    frame();
    t.rt->input().devicePadButton(0, b, false);
    frame();
  }

  Pressed* pressed = nullptr;
};

TEST_F(UiFocus, ArrowsWalkAGridAndEnterPresses) {
  // 1 2
  // 3 4   and a fifth far off to the right of 2, a little lower
  button("One", {100, 100}, 1);
  button("Two", {400, 100}, 2);
  button("Three", {100, 300}, 3);
  button("Four", {400, 300}, 4);
  button("Five", {1400, 160}, 5);
  frame();
  EXPECT_EQ(focused(), "One") << "the first button takes the focus when the screen opens";

  struct Step {
    int key;
    const char* expect;
  };
  const std::vector<Step> road = {{key::Right, "Two"}, {key::Down, "Four"},  {key::Left, "Three"},
                                  {key::Left, "Three"} /* nothing there */,  {key::Up, "One"},
                                  {key::Right, "Two"}, {key::Right, "Five"}, {key::Down, "Five"}};
  for (const Step& s : road) {
    tapKey(s.key);
    EXPECT_EQ(focused(), s.expect) << "after " << key::name(s.key);
  }
  tapKey(key::Return);
  EXPECT_EQ(pressed->got, std::vector<int>{5});
  EXPECT_TRUE(ui->focusShown()) << "the keys lead: the ring is drawn";
  t.rt->input().deviceMouseMotion({10, 10}, {3, 0});
  frame();
  EXPECT_FALSE(ui->focusShown()) << "the mouse leads: no ring";
}

// Two taps of one arrow whose presses fall in consecutive frames (each tap down and up
// between two frames, as on a slow frame) are two steps, not one arrow held on.
TEST_F(UiFocus, TapsInConsecutiveFramesAreEachAStep) {
  button("One", {100, 100}, 1);
  button("Two", {400, 100}, 2);
  button("Three", {700, 100}, 3);
  frame();
  for (int i = 0; i < 2; ++i) {
    t.rt->input().deviceKey(key::Right, true);
    t.rt->input().deviceKey(key::Right, false);
    frame();
  }
  EXPECT_EQ(focused(), "Three");
}

TEST_F(UiFocus, OnlyButtonsAPressWouldReach) {
  Button& covered = button("Covered", {100, 100}, 1);
  Button& off = button("Off", {100, 300}, 2);
  off.interactable = false;
  Button& skipped = button("Skipped", {100, 500}, 3);
  skipped.focusable = false;
  button("Open", {100, 700}, 4);
  auto& cover = element("Cover", {0, 0}, {600, 250});  // over "Covered" only
  cover.addComponent<UiImage>();
  frame();
  EXPECT_EQ(focused(), "Open");
  tapKey(key::Up);
  EXPECT_EQ(focused(), "Open") << "covered, disabled and unfocusable buttons are out of reach";
  cover.setActive(false);
  off.interactable = true;
  frame();
  tapKey(key::Up);
  EXPECT_EQ(focused(), "Off");
  tapKey(key::Up);
  EXPECT_EQ(focused(), "Covered");
  (void)covered;
}

TEST_F(UiFocus, APanelTakesTheFocusAndGivesItBack) {
  button("Play", {100, 100}, 1);
  button("Heroes", {100, 300}, 2);
  SceneObject& levels = dialogue("Levels");
  button("Level 1", {600, 400}, 10, &levels);
  button("Level 2", {900, 400}, 11, &levels);
  Button& close = button("Back", {750, 800}, 12, &levels);
  frame();
  tapKey(key::Down);
  EXPECT_EQ(focused(), "Heroes");

  levels.setActive(true);
  frame();
  EXPECT_EQ(focused(), "Level 1") << "the panel's first button";
  tapKey(key::Up);
  EXPECT_EQ(focused(), "Level 1") << "the menu under the backdrop is out of reach";
  tapKey(key::Right);
  EXPECT_EQ(focused(), "Level 2");

  // Disabled under the focus: the nearest takes it.
  ui->setFocus(&close);
  EXPECT_EQ(focused(), "Back");
  close.interactable = false;
  frame();
  EXPECT_NE(focused(), "Back");
  EXPECT_TRUE(focused() == "Level 1" || focused() == "Level 2") << focused();

  levels.setActive(false);
  frame();
  EXPECT_EQ(focused(), "Heroes") << "back to the button that opened the panel";
}

TEST_F(UiFocus, TheGamepadMovesPressesAndStepsBack) {
  auto& in = t.rt->input();
  button("One", {100, 100}, 1);
  button("Two", {100, 300}, 2);
  button("Three", {100, 500}, 3);
  button("Four", {100, 700}, 4);
  frame();
  tapPad(PadButton::DpadDown);
  EXPECT_EQ(focused(), "Two");
  EXPECT_TRUE(ui->focusShown());
  EXPECT_EQ(in.lastDevice(), engine::InputDevice::Gamepad);

  // The stick held down: one step at once, then it repeats after a pause.
  in.devicePadAxis(0, PadAxis::LeftY, -0.9f);
  frame();
  EXPECT_EQ(focused(), "Three");
  t.frames(12);  // 0.2 s
  EXPECT_EQ(focused(), "Three") << "no repeat before 0.4 s";
  t.frames(18);
  EXPECT_EQ(focused(), "Four");
  in.devicePadAxis(0, PadAxis::LeftY, -0.3f);  // within the dead travel
  t.frames(30);
  EXPECT_EQ(focused(), "Four");
  in.devicePadAxis(0, PadAxis::LeftY, 0);

  tapPad(PadButton::A);
  EXPECT_EQ(pressed->got, std::vector<int>{4});

  // B is an escape tapped in that frame alone, heard even while play is held.
  in.setPlayHeld(true);
  in.devicePadButton(0, PadButton::B, true);
  frame();
  EXPECT_TRUE(in.keyDown(key::Escape));
  frame();
  EXPECT_FALSE(in.key(key::Escape)) << "held B is one escape";
  in.devicePadButton(0, PadButton::B, false);
  frame();
  tapPad(PadButton::DpadUp);
  EXPECT_EQ(focused(), "Three") << "the d-pad moves under a held play as well";
  in.setPlayHeld(false);
}

TEST_F(UiFocus, WithNothingToFocusThePadIsTheGames) {
  auto& in = t.rt->input();
  Button& pause = button("Pause", {100, 100}, 1);
  pause.focusable = false;
  frame();
  EXPECT_EQ(focused(), "(none)");
  in.devicePadButton(0, PadButton::B, true);
  frame();
  EXPECT_FALSE(in.keyDown(key::Escape)) << "B punches in play; it is no back";
  in.devicePadButton(0, PadButton::B, false);
  tapPad(PadButton::A);
  EXPECT_TRUE(pressed->got.empty());
}

TEST_F(UiFocus, TheControlsListSaysWhichHasTheFocus) {
  button("One", {100, 100}, 1);
  button("Two", {100, 300}, 2);
  frame();
  tapKey(key::Down);
  std::vector<std::string> focusedNames;
  for (const engine::ScreenControl& c : ui->controls())
    if (c.focused) focusedNames.push_back(c.name);
  EXPECT_EQ(focusedNames, std::vector<std::string>{"Two"});
}

}  // namespace
