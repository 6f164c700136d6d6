// The ad placements against a scripted SDK: start order, retries, reloads, the banner's
// inverted flag, app-open on resume, the one surviving manager, the reward of the offer.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>

#include "engine/core/world.h"
#include "engine/ui/log_console.h"
#include "game/menus/ad_manager.h"
#include "game/menus/options_menu.h"
#include "game/menus/ui_manager.h"
#include "tests/game/menus/fake_ad_sdk.h"
#include "tests/game/support/game_runtime.h"

namespace {

using game::AdManager;
using game_test::FakeAdSdk;
using kits::ads::Event;
using kits::ads::Format;
using Lines = std::vector<std::string>;

// A declared field, as the automation interface reaches it.
template <class T>
T& fieldOf(engine::Component& c, const char* name) {
  // The cast is unchecked, so T must be exactly the field's declared type, and the name must be a
  // declared field because the lookup result is used at once.
  return *static_cast<T*>(c.type().findField(name)->access(c.type().self(&c)));
}

// Each test gets a runtime with a scripted SDK and one AdManager that has lived for one frame. SDK
// initialisation is still pending at that point; a test that needs the other formats calls
// finishInitialising() itself.
class Ads : public ::testing::Test {
 protected:
  // Every placement has its own short id, and those ids are what the recorded calls show, such as
  // "load i" for the interstitial.
  void SetUp() override { start(R"({"values": {"ads.appKey": "k3y", "ads.interstitialId": "i", "ads.rewardedId": "r",
      "ads.rewardedInterstitialId": "ri", "ads.bannerId": "b", "ads.mrecId": "m", "ads.appOpenId": "ao"},
      "secret": ["ads.appKey"]})"); }
  void start(const std::string& settings, int consent = 0) {
    t.content.write("settings.json", settings);
    // The hook has to be set before start(), which runs it. The raw pointer is taken before the
    // service is moved into the runtime, which owns it from then on, so sdk is valid only as long
    // as t is.
    t.beforeKitServices = [this](engine::Runtime& rt) {
      auto s = std::make_unique<FakeAdSdk>();
      sdk = s.get();
      rt.addService(std::move(s));
    };
    t.start();
    // Preferences exist only once the runtime has started, and the choice has to be stored before
    // the manager is created and reads it. Zero leaves the preference unset, the state of a player
    // who was never asked.
    if (consent) t.rt->prefs().setInt("ConsentDialouge", consent);
    ads = &t.rt->world().create("Ads_Manager").addComponent<AdManager>();
    t.frames(1);
  }
  // The instance is static and outlives the runtime of each test. Left set, it would make the next
  // test's manager take itself for a duplicate and destroy itself.
  void TearDown() override { AdManager::instance = nullptr; }
  // Game seconds, in frames of 1/60 s.
  void run(double seconds) { t.frames(static_cast<int>(std::lround(seconds * 60))); }
  Lines logSince(std::size_t from) { return t.rt->log().lines(from); }

  game_test::GameRuntime t;
  FakeAdSdk* sdk = nullptr;
  AdManager* ads = nullptr;
};

TEST_F(Ads, StartsInOrderAndSetsUpEachFormatWhenTheSdkIsReady) {
  // Only the app-open ad is requested before initialisation has finished; all other formats wait
  // for it. take() also empties the record, so each later comparison holds only new calls.
  EXPECT_EQ(sdk->take(), (Lines{"key k3y", "non-personalised", "initialize", "load ao"}));
  const std::size_t before = t.rt->log().size();
  sdk->finishInitialising();
  EXPECT_EQ(sdk->take(), (Lines{"load i", "load r", "load ri", "create b top-centre", "colour b black",
                                "create m centre-left"}));
  EXPECT_EQ(logSince(before), (Lines{"Ad SDK initialised"}));
  // Searches the whole log, not just the part after initialisation, since the key is handed over
  // earlier than that.
  for (const auto& line : t.rt->log().lines()) EXPECT_EQ(line.find("k3y"), std::string::npos) << "the key is a secret";
}

TEST_F(Ads, AShowWithNothingLoadedRequestsALoadAndShowsNothing) {
  sdk->finishInitialising();
  sdk->take();
  ads->ShowInterstitial();
  ads->ShowRewardedAd();
  ads->ShowRewardedInterstitialAd();
  EXPECT_EQ(sdk->take(), (Lines{"load i", "load r", "load ri"}));
  // Marks the interstitial as loaded, which turns the same call from a load request into a
  // showing.
  sdk->ready = {"i"};
  ads->ShowInterstitial();
  EXPECT_EQ(sdk->take(), (Lines{"show i"}));
}

TEST_F(Ads, FailedLoadsRetryAfterGrowingDelaysUntilOneSucceeds) {
  sdk->finishInitialising();
  sdk->take();
  // The wait doubles with each failure in a row, 2, 4, 8 and so on, and stays at 64 from the sixth
  // on; the repeated last value checks that limit.
  for (double delay : {2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 64.0}) {
    sdk->fire(Format::Rewarded, Event::LoadFailed, "r");
    // Stops six frames short of the deadline. For the first delay that is 114 frames of 1/60 s,
    // then 6 more to reach 2 s.
    run(delay - 0.1);
    EXPECT_EQ(sdk->take(), Lines{}) << "not before " << delay << " s";
    run(0.1);
    EXPECT_EQ(sdk->take(), (Lines{"load r"})) << "after " << delay << " s";
  }
  EXPECT_TRUE(t.rt->log().contains("Rewarded ad failed to load with error code: NoFill"));
  // A successful load clears the failure count, so the failure right after it waits 2 s again and
  // not 64.
  sdk->fire(Format::Rewarded, Event::Loaded, "r");
  sdk->fire(Format::Rewarded, Event::LoadFailed, "r");
  run(2.0);
  EXPECT_EQ(sdk->take(), (Lines{"load r"})) << "a success starts the delays over";
}

TEST_F(Ads, DisplayFailuresAndDismissalsReloadAtOnce) {
  sdk->finishInitialising();
  // This failure brings the count to one. Its retry after 2 s is then dropped from the record
  // together with the start-up calls.
  sdk->fire(Format::Interstitial, Event::LoadFailed, "i");
  run(2.0);
  sdk->take();
  // A failed showing reloads within the event itself, without a delay or a frame. It leaves the
  // load-failure count at one, so the next failed load is the second and waits 4 s.
  sdk->fire(Format::Interstitial, Event::DisplayFailed, "i", kits::ads::ErrorCode::FullscreenAdNotReady);
  EXPECT_EQ(sdk->take(), (Lines{"load i"}));
  EXPECT_TRUE(t.rt->log().contains("Interstitial failed to display with error code: FullscreenAdNotReady"));
  sdk->fire(Format::Interstitial, Event::LoadFailed, "i");
  run(3.9);
  EXPECT_EQ(sdk->take(), Lines{}) << "the display failure kept the counter: the next delay is 4 s";
  run(0.1);
  EXPECT_EQ(sdk->take(), (Lines{"load i"}));
  sdk->fire(Format::RewardedInterstitial, Event::Hidden, "ri");
  sdk->fire(Format::AppOpen, Event::Hidden, "ao");
  EXPECT_EQ(sdk->take(), (Lines{"load ri", "load ao"}));
  EXPECT_TRUE(t.rt->log().contains("Rewarded interstitial ad dismissed"));
}

TEST_F(Ads, RewardsGrantOnlyTheShowingThatAskedForOne) {
  sdk->finishInitialising();
  int granted = 0;
  // Has to be set again before each showing, because a showing uses up the loaded ad.
  sdk->ready = {"r"};
  ads->ShowRewardedAd();
  sdk->fire(Format::Rewarded, Event::ReceivedReward, "r");
  EXPECT_TRUE(t.rt->log().contains("Rewarded ad received reward"));
  sdk->ready = {"r"};
  // The callback belongs to this showing alone. The first reward event runs it and clears it, so
  // the second event finds nothing to grant.
  ads->ShowRewardedAdFor([&] { ++granted; });
  sdk->fire(Format::Rewarded, Event::ReceivedReward, "r");
  sdk->fire(Format::Rewarded, Event::ReceivedReward, "r");
  EXPECT_EQ(granted, 1);
  sdk->fire(Format::RewardedInterstitial, Event::ReceivedReward, "ri");
  // Nothing loaded: the grant is dropped, never paid by a later ad.
  ads->ShowRewardedAdFor([&] { ++granted; });
  // An ad is ready now, but the request made while nothing was loaded has already lost its
  // callback, so this showing's reward must not raise the count.
  sdk->ready = {"r"};
  ads->ShowRewardedAd();
  sdk->fire(Format::Rewarded, Event::ReceivedReward, "r");
  // Dismissed without the reward: the grant goes with it.
  sdk->ready = {"r"};
  ads->ShowRewardedAdFor([&] { ++granted; });
  sdk->fire(Format::Rewarded, Event::Hidden, "r");
  // A reward arriving after the dismissal finds no callback. The count is still 1 after three
  // requests: one paid, one never shown and one closed early.
  sdk->fire(Format::Rewarded, Event::ReceivedReward, "r");
  EXPECT_EQ(granted, 1);
}

TEST_F(Ads, TheOptionsToggleSavesTheConsentAndTellsTheSdk) {
  sdk->take();
  auto& options = t.rt->world().create("optionsMenu").addComponent<game::optionsMenu>();
  options.toggleConsent();
  EXPECT_EQ(t.rt->prefs().getInt("ConsentDialouge"), 1);
  EXPECT_FALSE(t.rt->prefs().dirty()) << "saved at once";
  options.toggleConsent();
  EXPECT_EQ(t.rt->prefs().getInt("ConsentDialouge"), 2) << "off is a decline, remembered as one";
  EXPECT_EQ(sdk->take(), (Lines{"personalised", "non-personalised"}));
}

// The ad lines keep their fixed wording; the console reads an empty answer as ordinary.
TEST(AdLog, ANoFillIsInformationInTheLogConsoleAndOtherFailuresStayErrors) {
  game_test::GameRuntime t;
  t.start();
  auto* console = t.rt->service<engine::LogConsole>();
  ASSERT_NE(console, nullptr);
  t.rt->log().write("Banner ad failed to load with error code: NoFill");
  t.rt->log().write("Banner ad failed to load with error code: NoNetwork");
  t.frames(1);
  std::map<std::string, engine::LogKind> kinds;
  for (const auto& row : console->lines().rows(false)) kinds[*row.text] = row.kind;
  EXPECT_EQ(kinds["Banner ad failed to load with error code: NoFill"], engine::LogKind::Info);
  EXPECT_EQ(kinds["Banner ad failed to load with error code: NoNetwork"], engine::LogKind::Error);
}

TEST_F(Ads, TheBannerFlagIsInvertedOnEveryCall) {
  sdk->finishInitialising();
  sdk->take();
  // Both calls flip the flag, whichever way it stood. A show reaches the SDK only while the flag
  // is false, a hide reaches it either way. So "sss" shows, does nothing, and shows again, while
  // in "hs" the hide turns the flag to true and the show after it is swallowed.
  struct Case {
    const char* calls;  // s = show, h = hide
    Lines sdkCalls;
  } cases[] = {
      {"sss", {"show view b", "show view b"}},
      {"hs", {"hide view b"}},
      {"hss", {"hide view b", "show view b"}},
      {"shs", {"show view b", "hide view b", "show view b"}},
  };
  for (const auto& c : cases) {
    // One manager serves all the cases, so the flag left by the previous sequence has to be
    // cleared, or the expected calls would shift by one.
    fieldOf<bool>(*ads, "isBannerShowing") = false;
    for (const char* p = c.calls; *p; ++p) (*p == 's') ? ads->ShowBannerAd() : ads->HideBannerAd();
    EXPECT_EQ(sdk->take(), c.sdkCalls) << c.calls;
  }
}

TEST_F(Ads, ReturningToTheAppShowsAReadyAppOpenAdOrLoadsOne) {
  sdk->take();
  t.rt->setAppPaused(true);
  t.frames(1);
  EXPECT_EQ(sdk->take(), Lines{}) << "going into the background does nothing";
  t.rt->setAppPaused(false);
  t.frames(1);
  EXPECT_EQ(sdk->take(), (Lines{"load ao"}));
  sdk->ready = {"ao"};
  // Pausing and resuming with no frame in between must still count as a return to the app.
  t.rt->setAppPaused(true);
  t.rt->setAppPaused(false);
  t.frames(1);
  EXPECT_EQ(sdk->take(), (Lines{"show ao"}));
}

TEST_F(Ads, ALaterAdsManagerDestroysItselfAndTheFirstKeepsServing) {
  auto& second = t.rt->world().create("Ads_Manager");
  // The newcomer sees that an instance exists and removes itself, so after one frame a search by
  // name can find only the first manager.
  second.addComponent<AdManager>();
  t.frames(1);
  EXPECT_EQ(t.rt->world().find("Ads_Manager")->getComponent<AdManager>(), ads);
  EXPECT_EQ(AdManager::instance, ads);
  EXPECT_TRUE(ads->object().persistent());
  sdk->take();
  // on() must lead to the surviving manager; the request to the SDK proves that it still works
  // after the duplicate has gone.
  AdManager::on(t.rt->world())->ShowInterstitial();
  EXPECT_EQ(sdk->take(), (Lines{"load i"}));
}

TEST_F(Ads, TheWatchVideoOfferCreditsCoinsOnlyFromItsOwnAdsReward) {
  auto& menu = t.rt->world().create("uiManager").addComponent<game::uiManager>();
  t.frames(1);
  sdk->finishInitialising();
  auto& prefs = t.rt->prefs();
  // A known non-zero balance, so the test can tell a credit of 1000 added to it, giving 1250, from
  // one that replaces it.
  prefs.setInt("coins", 250);

  // Another placement's rewarded ad: its reward pays nothing.
  sdk->ready = {"r"};
  ads->ShowRewardedAd();
  sdk->fire(Format::Rewarded, Event::ReceivedReward, "r");
  EXPECT_EQ(prefs.getInt("coins"), 250);

  // The offer's ad: one reward, credited once and saved at once.
  sdk->ready = {"r"};
  // The offer attaches its own credit to this showing. The repeated reward and the dismissal that
  // follow must leave the balance alone.
  menu.watchVideo();
  sdk->fire(Format::Rewarded, Event::ReceivedReward, "r");
  sdk->fire(Format::Rewarded, Event::ReceivedReward, "r");
  sdk->fire(Format::Rewarded, Event::Hidden, "r");
  EXPECT_EQ(prefs.getInt("coins"), 1250);
  // A second Prefs object on the same data directory reads what is stored on disk, so it would
  // miss a credit held only in memory.
  engine::Prefs reread(t.rt->log(), t.data.path());
  EXPECT_EQ(reread.getInt("coins"), 1250) << "saved at once";

  // Nothing loaded: the offer asks for a load and pays nothing later.
  sdk->take();
  menu.watchVideo();
  EXPECT_EQ(sdk->take(), (Lines{"load r"}));
  // The offer's request was dropped when no ad was loaded. This later ad from another placement
  // must therefore not pay it.
  sdk->ready = {"r"};
  ads->ShowRewardedAd();
  sdk->fire(Format::Rewarded, Event::ReceivedReward, "r");
  EXPECT_EQ(prefs.getInt("coins"), 1250);
}

// Builds its own runtime for each case instead of using the fixture, because the settings differ
// and the consent has to be in place before the manager exists.
TEST(AdsConsent, PersonalisedOnlyWithConsentAndNothingWhenTurnedOff) {
  struct Case {
    // 1 asks for personalised ads and 2 for non-personalised ones. With ads turned off, consent
    // makes no difference: not even the key reaches the SDK.
    int consent;
    const char* enabled;
    Lines calls;
  } cases[] = {
      {1, "true", {"key k", "personalised", "initialize", "load ao", "load i", "show view b"}},
      {2, "true", {"key k", "non-personalised", "initialize", "load ao", "load i", "show view b"}},
      {1, "false", {}},
  };
  for (const auto& c : cases) {
    game_test::GameRuntime t;
    FakeAdSdk* sdk = nullptr;
    t.content.write("settings.json", std::string(R"({"values": {"ads.appKey": "k", "ads.appOpenId": "ao", "ads.interstitialId": "i", "ads.bannerId": "b", "ads.enabled": ")") +
                                         c.enabled + R"("}})");
    t.beforeKitServices = [&](engine::Runtime& rt) {
      auto s = std::make_unique<FakeAdSdk>();
      sdk = s.get();
      rt.addService(std::move(s));
    };
    t.start();
    t.rt->prefs().setInt("ConsentDialouge", c.consent);
    auto& ads = t.rt->world().create("Ads_Manager").addComponent<AdManager>();
    t.frames(1);
    // No ad is marked ready, so this shows up as "load i", while the banner call goes straight to
    // the SDK as a show.
    ads.ShowInterstitial();
    ads.ShowBannerAd();
    // Compares the complete record without emptying it, so the start-up calls and their order are
    // part of each case.
    EXPECT_EQ(sdk->calls, c.calls) << c.consent << " " << c.enabled;
    // Has to be cleared inside the loop: the next case creates a new manager in a new runtime, and
    // it must be the first one there.
    AdManager::instance = nullptr;
  }
}

// "Watch video" with no video to play says so and closes the offer, whatever the reason.
TEST(WatchVideo, WithNoVideoThePlayerIsToldAndTheOfferCloses) {
  struct Case {
    const char* what;
    const char* enabled;
    bool initialised;
    bool loaded;
    bool told;
  } cases[] = {
      {"ads off", "false", true, true, true},
      {"SDK still starting", "true", false, true, true},
      {"nothing loaded", "true", true, false, true},
      {"a video to play", "true", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game_test::GameRuntime t;
    FakeAdSdk* sdk = nullptr;
    t.content.write("settings.json", std::string(R"({"values": {"ads.rewardedId": "r", "ads.enabled": ")") + c.enabled +
                                         R"("}})");
    t.beforeKitServices = [&](engine::Runtime& rt) {
      auto s = std::make_unique<FakeAdSdk>();
      sdk = s.get();
      rt.addService(std::move(s));
    };
    t.start();
    t.rt->world().create("Ads_Manager").addComponent<AdManager>();
    auto& w = t.rt->world();
    auto& menu = w.create("uiManager").addComponent<game::uiManager>();
    auto& offer = w.create("watchVideoPanel");
    auto& notice = w.create("noVideoText").addComponent<engine::Text>();
    notice.object().setActive(false);
    menu.mainMenuItems.watchVideoPanel = &offer;
    menu.mainMenuItems.noVideoText = &notice;
    t.frames(1);
    if (c.initialised) sdk->finishInitialising();
    if (c.loaded) sdk->ready = {"r"};
    const std::size_t since = t.rt->log().size();

    menu.showWatchVideoPanel(1);
    menu.watchVideo();
    t.frames(1);
    const auto lines = t.rt->log().lines(since);
    const bool logged = std::count(lines.begin(), lines.end(), "No video right now \u2014 try again later") == 1;
    EXPECT_EQ(logged, c.told);
    EXPECT_EQ(notice.object().activeSelf(), c.told);
    EXPECT_EQ(offer.activeSelf(), !c.told) << "the offer closes when there is nothing to watch";
    if (c.told) {
      EXPECT_EQ(notice.text, "No video right now \u2014 try again later");
      t.frames(3 * 60 + 1);
      EXPECT_FALSE(notice.object().activeSelf()) << "the notice goes after 3 s";
    }
    AdManager::instance = nullptr;
  }
}

}  // namespace
