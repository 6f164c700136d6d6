// What the screens ask of the surviving objects: the ad manager found by name at each
// call, the music player, the coin-label holder; and the loading screen's percentage.
#include <gtest/gtest.h>

#include "engine/web/web_client.h"

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/common/device_calls.h"
#include "game/flow/entry_screens.h"
#include "game/flow/touch_controls_panel.h"
#include "game/flow/ui_controller.h"
#include "game/menus/audio_player.h"
#include "game/menus/ui_manager.h"
#include "tests/game/support/game_runtime.h"

namespace {

// Stands in for the ad manager: counts what was asked of it.
struct FakeAds : engine::Component, game::AdRequests {
  // The names are kept in call order. The test clears them between steps, so each comparison
  // covers one step alone.
  std::vector<std::string> asked;
  void ShowInterstitial() override { asked.push_back("ShowInterstitial"); }
  void ShowRewardedAd() override { asked.push_back("ShowRewardedAd"); }
  void ShowRewardedInterstitialAd() override { asked.push_back("ShowRewardedInterstitialAd"); }
  void ShowBannerAd() override { asked.push_back("ShowBannerAd"); }
  void HideBannerAd() override { asked.push_back("HideBannerAd"); }
};

// showPauseMenu() is a toggle: one call pauses and sets the time scale to 0, and the next closes
// the menu and sets it back to 1. Just the opening call asks for an interstitial.
TEST(AdPlacements, PauseRequestsAnInterstitialOnOpeningOnlyAndNoManagerIsSkipped) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& ui = w.create("uiController").addComponent<game::uiController>();
  t.frames(1);
  ui.showPauseMenu();  // no "Ads_Manager": the screen still works
  EXPECT_TRUE(ui.paused);
  EXPECT_EQ(t.rt->time().timeScale(), 0);
  // Closes the menu again, so that the next call is an opening one.
  ui.showPauseMenu();

  // The manager appears after the controller has already run, and is found by this object name.
  auto& ads = w.create("Ads_Manager").addComponent<FakeAds>();
  t.frames(1);
  // The frame just run may already have asked for the banner, so the list is emptied before the
  // menu opens.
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

TEST(Loading, PercentageRoundsToTheNearestWholeAndIsEmptyAtZero) {
  struct Case {
    float progress;
    const char* shown;
  } cases[] = {{0, ""}, {0.004f, ""}, {0.006f, "1"}, {0.45f, "45"}, {0.899f, "90"}};
  for (const auto& c : cases) EXPECT_EQ(game::uiManager::percentText(c.progress), c.shown) << c.progress;
}

// Letters and dots pass unchanged, while "&", "=", space and "/" become %26, %3D, %20 and %2F.
// Left as they are, "&" and "=" in an id would read as a further query parameter.
TEST(Links, TheStoreLinkEncodesThePackageId) {
  EXPECT_EQ(engine::urlEncode("com.roarstrike.game"), "com.roarstrike.game");
  EXPECT_EQ(engine::urlEncode("a&b=c d/e"), "a%26b%3Dc%20d%2Fe");

  game_test::GameRuntime t;
  t.start();
  auto& caller = t.rt->world().create("Caller").addComponent<engine::Text>();
  t.rt->settings().set("storeBaseUrl", "https://store.roarstrike.invalid/");
  t.rt->settings().set("packageId", "a&b=c d/e");
  EXPECT_EQ(game::storeDetailsLink(caller), "https://store.roarstrike.invalid/store/apps/details?id=a%26b%3Dc%20d%2Fe");
  t.rt->settings().set("packageId", "");
  EXPECT_EQ(game::storeDetailsLink(caller), "") << "no id, no link";
}

// The two survivors follow opposite rules: the newest music player replaces the older one, while
// the first coin holder stays and a later copy is removed.
TEST(Survivors, MusicPlayerAndCoinHolderKeepOneInstance) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  game::audioPlayer::playMusic({"sounds/none.wav"});  // no player yet: nothing happens

  auto& first = w.create("Music");
  first.setActive(false);
  first.addComponent<engine::AudioSource>();
  first.addComponent<game::audioPlayer>();
  first.setActive(true);
  EXPECT_TRUE(first.persistent());
  EXPECT_EQ(game::audioPlayer::aSource(), first.getComponent<engine::AudioSource>());
  auto& second = w.create("Music 2");
  second.setActive(false);
  second.addComponent<engine::AudioSource>();
  second.addComponent<game::audioPlayer>();
  second.setActive(true);
  t.frames(1);
  EXPECT_EQ(game::audioPlayer::aSource(), second.getComponent<engine::AudioSource>()) << "the newest takes over";
  EXPECT_EQ(w.find("Music"), nullptr) << "and the older one's music stops with its object";

  auto& holder = w.create("Coins");
  holder.setActive(false);
  auto& label = w.create("Label", &holder).addComponent<engine::Text>();
  auto& script = holder.addComponent<game::ManagerScript>();
  // The label is assigned while the holder is still inactive, so it is in place when the script
  // comes alive.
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
  // Once the holder is destroyed Instance() must return null, not a pointer to the dead script.
  w.destroy(holder);
  t.frames(1);
  EXPECT_EQ(game::ManagerScript::Instance(), nullptr);
}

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
  // The filter on shown buttons is separate from the layout. Hiding empties the layout, and
  // showing must bring back both authored buttons with the filter still at "jump".
  touch.setShownButtons({"jump"});  // a hero who cannot fly
  controls.setActive(false);  // a dialogue opens
  EXPECT_TRUE(touch.layout().buttons.empty());
  controls.setActive(true);
  ASSERT_EQ(touch.layout().buttons.size(), 2u);
  EXPECT_EQ(touch.shownButtons(), std::vector<std::string>{"jump"}) << "the buttons come back as they went";

  auto& menu = w.create("Touch Controls Away");
  menu.setActive(false);
  // With this flag false the panel works the other way round: the controls are away while its
  // object is live and return once it is destroyed. It is set before activation, since activating
  // is what hides them.
  menu.addComponent<game::touchControlsPanel>().showWhileLive = false;
  menu.setActive(true);
  EXPECT_TRUE(touch.layout().buttons.empty());
  w.destroy(menu);  // the menu scene ends
  t.frames(1);
  EXPECT_EQ(touch.layout().buttons.size(), 2u);
}

}  // namespace
