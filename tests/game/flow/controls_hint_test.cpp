// The level's hints name what a level designer got wrong in the moves: a component type
// no hero could carry, a touch button the layout lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "game/flow/controls_hint.h"
#include "tests/game/flow/shipped_game.h"

namespace {

// Loads the shipped game's level scene, opens play through the objective dialogue's button and
// reads the hint's texts after some frames. The first test adds two faulty moves to the live
// component, has them read again, and looks for a log line for each. The second sends pad and key
// events and compares the wording before and after. Both mark the hero as purchased before the
// scene loads, and both run frames between a change and the read of its text.
TEST(ControlsHint, AMistypedMoveIsNamedInTheLogAndTheOthersStillShow) {
  game_test::ShippedGame game;
  auto rt = game.start();
  rt->prefs().setString("Grimhold", "purchased");  // the free hero, placed
  ASSERT_TRUE(rt->scenes().loadNow("env"));
  rt->input().setTouchMode(true);
  for (int i = 0; i < 3; ++i) rt->frame(1.0 / 60);
  ASSERT_TRUE(rt->world().find("showObjectiveDialogue")->getComponent<engine::Button>()->press());  // play begins
  auto* hint = rt->world().findFirst<game::controlsHint>(true);
  ASSERT_NE(hint, nullptr);
  // The first move fails on its component type. The second leaves the type empty, so only its
  // touch button can be at fault, and each move leads to a log line of its own.
  hint->moves.push_back({"FlyingCarpet", "C carpet", "", {"carpet"}});
  hint->moves.push_back({"", "B bounce", "", {"bounce"}});
  hint->object().setActive(false);
  hint->object().setActive(true);  // read again
  for (int i = 0; i < 3; ++i) rt->frame(1.0 / 60);

  const auto lines = rt->log().lines(0);
  // Whole lines are compared, so a change in the wording of either message fails the test.
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("controlsHint on 'controlsHint': moves: no component type 'FlyingCarpet'"));
  EXPECT_TRUE(has("controlsHint on 'controlsHint': moves: no touch button 'bounce' in content/input.json"));
  const std::string text = hint->hintText->text;
  // The two faults end differently: a move with an unknown type loses its words, while one with an
  // unknown touch button keeps them.
  EXPECT_EQ(text.find("carpet"), std::string::npos) << text;
  EXPECT_NE(text.find("bounce"), std::string::npos) << text;
  EXPECT_TRUE(rt->input().touchControls().buttonShown(0)) << "the known buttons are still offered";
}

}  // namespace

// The bar and the help follow the device the player used last: a pad's buttons once the
// pad was touched, the keys again after a key.
TEST(ControlsHint, TheWordsFollowTheLastDevice) {
  game_test::ShippedGame game;
  auto rt = game.start();
  rt->prefs().setString("Grimhold", "purchased");
  ASSERT_TRUE(rt->scenes().loadNow("env"));
  for (int i = 0; i < 3; ++i) rt->frame(1.0 / 60);
  ASSERT_TRUE(rt->world().find("showObjectiveDialogue")->getComponent<engine::Button>()->press());
  auto* hint = rt->world().findFirst<game::controlsHint>(true);
  ASSERT_NE(hint, nullptr);
  // Read afresh at each call, because the hint rewrites its text when the device changes.
  const auto bar = [&] { return hint->hintText->text; };
  const auto help = [&] { return hint->helpText->text; };
  rt->frame(1.0 / 60);
  EXPECT_NE(bar().find("WASD"), std::string::npos) << bar();
  EXPECT_NE(help().find("Jump attack: K."), std::string::npos) << help();

  auto& in = rt->input();
  in.devicePadAdded(0);
  // Press and release are a frame apart, so a frame runs with the button down.
  in.devicePadButton(0, engine::PadButton::A, true);
  rt->frame(1.0 / 60);
  in.devicePadButton(0, engine::PadButton::A, false);
  rt->frame(1.0 / 60);
  // The words of a hint are joined by no-break spaces (U+00A0); a search with plain spaces would
  // not match.
  for (const char* words : {"Left\u00a0stick\u00a0move", "X\u00a0jump\u00a0attack", "Start\u00a0pause"})
    EXPECT_NE(bar().find(words), std::string::npos) << words << " in " << bar();
  EXPECT_EQ(bar().find("WASD"), std::string::npos) << bar();
  EXPECT_NE(help().find("Jump attack: X or RT."), std::string::npos) << help();
  EXPECT_NE(help().find("the right stick"), std::string::npos) << help();

  // The pad is still connected here, so it is the latest use that decides the wording, not which
  // devices are present.
  in.deviceKey('w', true);
  rt->frame(1.0 / 60);
  in.deviceKey('w', false);
  rt->frame(1.0 / 60);
  EXPECT_NE(bar().find("WASD"), std::string::npos) << bar();
}
