// The main menu: the loading screen's percentage.
#include <gtest/gtest.h>

#include "game/menus/ui_manager.h"

namespace {

TEST(Loading, PercentageRoundsToTheNearestWholeAndIsEmptyAtZero) {
  struct Case {
    float progress;
    const char* shown;
  } cases[] = {{0, ""}, {0.004f, ""}, {0.006f, "1"}, {0.45f, "45"}, {0.899f, "90"}};
  for (const auto& c : cases) EXPECT_EQ(game::uiManager::percentText(c.progress), c.shown) << c.progress;
}

}  // namespace
