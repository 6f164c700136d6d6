// The entry scene's survivors: the coin-label holder.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/flow/entry_screens.h"
#include "tests/game/support/game_runtime.h"

namespace {

// Builds the coin label's holder by hand and follows it from activation to destruction. The first
// script becomes the shared instance and its object persists, a second object is gone after a
// frame, and a new balance reaches the label's text.
TEST(ManagerScript, TheCoinHolderKeepsOneInstanceAndShowsTheBalance) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& holder = w.create("Coins");
  // Inactive until CoinsTxt is set, so the script goes live with its label already in place.
  holder.setActive(false);
  auto& label = w.create("Label", &holder).addComponent<engine::Text>();
  auto& script = holder.addComponent<game::ManagerScript>();
  script.CoinsTxt = &label;
  holder.setActive(true);
  auto& copy = w.create("Coins 2");
  copy.setActive(false);
  copy.addComponent<game::ManagerScript>();
  copy.setActive(true);
  t.frames(1);
  EXPECT_EQ(game::ManagerScript::Instance(), &script) << "the first instance wins";
  EXPECT_EQ(w.find("Coins 2"), nullptr);
  EXPECT_TRUE(holder.persistent());
  script.setCoins(1250);
  EXPECT_EQ(script.Coins(), 1250);
  EXPECT_EQ(label.text, "1250");
  w.destroy(holder);
  t.frames(1);
  EXPECT_EQ(game::ManagerScript::Instance(), nullptr);
}

}  // namespace
