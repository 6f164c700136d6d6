// The shipped level's navigation mesh is baked once per machine: every later start, of
// any level with any hero, takes it from the cache. A key that moved with what differs
// between starts (the group put out, the hero and where it stands) would bake again at
// every start, behind the loading screen.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/navigation/navigation_service.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/menus/ui_manager.h"
#include "tests/game/flow/shipped_game.h"

namespace {

constexpr double kStep = 1.0 / 60;

// A start of the game as a player with every hero and level would make it.
struct Machine : game_test::ShippedGame {
  std::unique_ptr<engine::Runtime> start() {
    auto rt = ShippedGame::start();
    rt->settings().set("ads.enabled", "false");
    for (const char* hero : {"Grimhold", "Tessa Vale", "Skyforge", "Nightreed"}) rt->prefs().setString(hero, "purchased");
    rt->prefs().setInt("totallevel", 7);
    return rt;
  }
};

// From the main menu, as the player starts a level: the level button, the loading
// screen's continue once it shows, frames until the level runs on its mesh (the load and
// the bake run on threads of their own; the bound only stops a hung test).
void startLevel(engine::Runtime& rt, int level, int hero) {
  rt.prefs().setInt("selectedHero", hero);
  ASSERT_TRUE(rt.scenes().loadNow("mainMenu"));
  rt.frame(kStep);
  auto* menu = rt.world().findFirst<game::uiManager>(true);
  ASSERT_NE(menu, nullptr);
  menu->startGame(level);
  ASSERT_TRUE(menu->async);
  const auto load = menu->async;
  auto* nav = rt.service<engine::NavigationService>();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    rt.frame(kStep);
    ASSERT_FALSE(load->failed());
    if (rt.scenes().currentName() == "env") {
      if (nav->hasMesh() && !nav->bakePending()) return;
    } else if (load->progress() >= 0.9f) {
      menu->continueLoadingScreen();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FAIL() << "level " << level + 1 << " did not come in on its navigation mesh within 60 s";
}

TEST(LevelNavigationCache, OnlyTheFirstStartOnAMachineBakesWhateverTheLevelAndHero) {
  Machine machine;
  {
    auto rt = machine.start();
    auto* nav = rt->service<engine::NavigationService>();
    ASSERT_NO_FATAL_FAILURE(startLevel(*rt, 0, 0));
    EXPECT_EQ(nav->recastBuilds(), 1);
    EXPECT_EQ(nav->cacheLoads(), 0);
    ASSERT_NO_FATAL_FAILURE(startLevel(*rt, 3, 2));
    ASSERT_NO_FATAL_FAILURE(startLevel(*rt, 7, 1));
    EXPECT_EQ(nav->recastBuilds(), 1);
    EXPECT_EQ(nav->cacheLoads(), 2);
  }
  // The next time the game is started, the kept mesh still fits.
  auto rt = machine.start();
  auto* nav = rt->service<engine::NavigationService>();
  ASSERT_NO_FATAL_FAILURE(startLevel(*rt, 5, 3));
  EXPECT_EQ(nav->recastBuilds(), 0);
  EXPECT_EQ(nav->cacheLoads(), 1);
  EXPECT_GT(nav->polygonCount(), 0);
}

}  // namespace
