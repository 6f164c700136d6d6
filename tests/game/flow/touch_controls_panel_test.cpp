// The touch controls follow the panel that carries them.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/flow/touch_controls_panel.h"
#include "tests/game/support/game_runtime.h"

namespace {

TEST(TouchControls, ShownWithThePlayerControlsAndAwayInMenus) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& touch = t.rt->input().touchControls();
  engine::TouchLayout authored;
  authored.buttons.push_back({"jump", {{10, 10}, {100, 100}}, 0, "Jump", "", "Jump"});
  authored.buttons.push_back({"fly", {{10, 200}, {100, 100}}, 0, "Fly", "", "Fly"});
  touch.setLayout(authored);

  auto& controls = w.create("playerControls");
  controls.addComponent<game::touchControlsPanel>();
  t.frames(1);
  // Narrows the shown buttons without changing the layout, so the two must be restored separately:
  // the layout with both buttons, the selection with "jump" alone.
  touch.setShownButtons({"jump"});  // a hero who cannot fly
  controls.setActive(false);  // a dialogue opens
  EXPECT_TRUE(touch.layout().buttons.empty());
  controls.setActive(true);
  ASSERT_EQ(touch.layout().buttons.size(), 2u);
  EXPECT_EQ(touch.shownButtons(), std::vector<std::string>{"jump"}) << "the buttons come back as they went";

  auto& menu = w.create("Touch Controls Away");
  // Inactive while the component is added, so that `showWhileLive` is already false when the panel
  // goes live and it clears the buttons instead of showing them.
  menu.setActive(false);
  menu.addComponent<game::touchControlsPanel>().showWhileLive = false;
  menu.setActive(true);
  EXPECT_TRUE(touch.layout().buttons.empty());
  w.destroy(menu);  // the menu scene ends
  // The buttons are back once this frame has passed after the destruction, since `controls` was
  // active all along.
  t.frames(1);
  EXPECT_EQ(touch.layout().buttons.size(), 2u);
}

}  // namespace
