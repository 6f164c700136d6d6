// The controls a player sees, as the interface lists them: buttons whatever holds them,
// the outermost drawn box or label of each group, the touch controls shown, and what a
// behaviour drew itself this frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Rect;
using engine::Vec2;

// Keeps the order and drops the rectangles, so one comparison checks both which controls are
// listed and in what sequence.
std::vector<std::string> listed(const std::vector<engine::ScreenControl>& controls) {
  std::vector<std::string> out;
  for (const auto& c : controls) out.push_back(c.kind + " " + c.name);
  return out;
}

TEST(UiControls, EachGroupOnceButtonsAlwaysTouchControlsWhenShownAndReportsForOneFrame) {
  ui_test::UiFixture f;
  f.ui->setScreenSize({1920, 1080});
  // The card has an image, so it stands for its group: the title inside it is not listed, while
  // the button inside it still is.
  auto& panel = f.element("Card", {100, 100}, {600, 400});
  panel.addComponent<engine::UiImage>();
  f.element("Card Title", {10, 10}, {300, 50}, &panel).addComponent<engine::Text>().text = "Paused";
  auto& ok = f.element("Resume", {10, 100}, {200, 80}, &panel);
  ok.addComponent<engine::UiImage>();
  ok.addComponent<engine::Button>();
  f.element("Resume Label", {0, 0}, {200, 80}, &ok).addComponent<engine::Text>().text = "Resume";
  f.element("Caption", {900, 40}, {200, 40}, nullptr).addComponent<engine::Text>().text = "Score";
  // A label without text and, below it, an image with zero alpha show nothing, so neither may be
  // listed.
  f.element("Empty Caption", {900, 90}, {200, 40}, nullptr).addComponent<engine::Text>();
  f.element("Clear Frame", {900, 140}, {200, 40}, nullptr).addComponent<engine::UiImage>().colour.a = 0;
  f.ui->reportControl("Map", "minimap", {{1600, 20}, {300, 300}});

  EXPECT_EQ(listed(f.ui->controls()),
            (std::vector<std::string>{"box Card", "button Resume", "text Caption", "minimap Map"}));
  const auto controls = f.ui->controls();
  // The button's own (10, 100) is added to the card's (100, 100), giving (110, 200); on this 1920
  // by 1080 screen the size stays 200 by 80.
  EXPECT_EQ(controls[1].rect, (Rect{{110, 200}, {200, 80}})) << "screen pixels, at the canvas's scale";

  engine::Input& in = f.t.rt->input();
  engine::TouchLayout layout;
  // The ring's rectangle, checked at the end, comes from the centre (300, 800) and radius 100: its
  // corner is (200, 700) and its sides are 200.
  layout.stick = {true, {{0, 300}, {900, 780}}, {300, 800}, 100};
  layout.buttons = {{"jump", {{1700, 850}, {150, 150}}}, {"hero", {{200, 140}, {140, 140}}}};
  // "hero" is hidden, so it must stay out of the list even in touch mode.
  layout.buttons[1].hidden = true;
  in.touchControls().setLayout(layout);
  EXPECT_EQ(listed(f.ui->controls()).front(), "box Card") << "touch controls count in touch mode only";
  in.setTouchMode(true);
  f.ui->beginFrame();  // a new frame: last frame's reports are gone
  // Touch controls come ahead of the canvas, and the minimap is gone because nothing reported it
  // again after beginFrame.
  EXPECT_EQ(listed(f.ui->controls()),
            (std::vector<std::string>{"stick stick", "touchButton jump", "box Card", "button Resume", "text Caption"}));
  EXPECT_EQ(f.ui->controls()[0].rect, (Rect{{200, 700}, {200, 200}})) << "the stick's ring at rest";
}

}  // namespace
