// The in-level screens: the ads they place, and the lose screen a death opens.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/common/death.h"
#include "game/common/device_calls.h"
#include "game/flow/ui_controller.h"
#include "tests/game/support/game_runtime.h"

namespace {

// Stands in for the ad manager: counts what was asked of it.
struct FakeAds : engine::Component, game::AdRequests {
  std::vector<std::string> asked;
  void ShowInterstitial() override { asked.push_back("ShowInterstitial"); }
  void ShowRewardedAd() override { asked.push_back("ShowRewardedAd"); }
  void ShowRewardedInterstitialAd() override { asked.push_back("ShowRewardedInterstitialAd"); }
  void ShowBannerAd() override { asked.push_back("ShowBannerAd"); }
  void HideBannerAd() override { asked.push_back("HideBannerAd"); }
};

TEST(AdPlacements, PauseRequestsAnInterstitialOnOpeningOnlyAndNoManagerIsSkipped) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& ui = w.create("uiController").addComponent<game::uiController>();
  t.frames(1);
  ui.showPauseMenu();  // no "Ads_Manager": the screen still works
  EXPECT_TRUE(ui.paused);
  EXPECT_EQ(t.rt->time().timeScale(), 0);
  ui.showPauseMenu();

  auto& ads = w.create("Ads_Manager").addComponent<FakeAds>();
  t.frames(1);
  ads.asked.clear();
  ui.showPauseMenu();
  EXPECT_EQ(ads.asked, std::vector<std::string>{"ShowInterstitial"});
  ads.asked.clear();
  ui.showPauseMenu();
  EXPECT_TRUE(ads.asked.empty()) << "closing asks for nothing";
  EXPECT_EQ(t.rt->time().timeScale(), 1);
  t.frames(1);
  EXPECT_EQ(ads.asked, std::vector<std::string>{"ShowBannerAd"}) << "the banner every frame";
}

// The hero's Death opens the lose screen with its reason; under a dialogue that holds the
// clock (the pause menu) it waits, and opens once play runs again. An NPC's opens nothing.
TEST(InLevelScreens, TheHerosDeathOpensTheLoseScreenOnceTimeRunsAgain) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& ui = w.create("uiController").addComponent<game::uiController>();
  auto& lose = w.create("loseMenu");
  lose.setActive(false);
  ui.ingameUiItems.loseMenu = &lose;
  auto& reason = w.create("reasonText").addComponent<engine::Text>();
  ui.reasonText = &reason;
  auto& hero = w.create("Hero");
  auto& npc = w.create("Npc");
  t.frames(1);

  const std::string civilian = "A Civilian Was Killed.";
  w.events<game::Death>().raise({npc, game::Damageable::Side::npc, 20, false, civilian});
  t.frames(1);
  EXPECT_FALSE(lose.activeSelf()) << "an NPC's death loses nothing";

  ui.showPauseMenu();
  {
    const std::string dead = "You are dead.";  // gone before the screen opens: the reason is kept
    w.events<game::Death>().raise({hero, game::Damageable::Side::hero, 0, false, dead});
  }
  t.frames(2);
  EXPECT_FALSE(lose.activeSelf()) << "held under the pause menu";
  ui.showPauseMenu();
  t.frames(1);
  EXPECT_TRUE(lose.activeSelf());
  EXPECT_TRUE(ui.lost);
  EXPECT_EQ(reason.text, "You are dead.");
}

}  // namespace
