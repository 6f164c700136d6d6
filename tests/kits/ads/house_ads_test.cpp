// The house-ads SDK: its simulated network, full-screen ads that hold the game, pacing.
#include <gtest/gtest.h>

#include <set>

#include "engine/input/keys.h"
#include "kits/ads/house_ads.h"
#include "tests/support/temp_runtime.h"

namespace {

using kits::ads::AdInfo;
using kits::ads::Event;
using kits::ads::Format;
using kits::ads::HouseAds;

// A runtime with a HouseAds service whose every event is recorded in arrival order. The callbacks
// hold `this`, so a Fixture has to stay where it was built.
struct Fixture {
  explicit Fixture(HouseAds::Settings s = {}) {
    t.start();
    // addService takes the ownership, so the raw pointer is taken first. It is good for as long as
    // the runtime in `t` keeps the service.
    auto a = std::make_unique<HouseAds>(*t.rt, s);
    ads = a.get();
    t.rt->addService(std::move(a));
    // Subscribes once for each pair of format and event, so no event goes unrecorded, whatever its
    // format.
    for (int f = 0; f < kits::ads::kFormats; ++f)
      for (int e = 0; e < kits::ads::kEvents; ++e)
        ads->subscribe(static_cast<Format>(f), static_cast<Event>(e), [this](const AdInfo& i) { events.push_back(i); });
  }
  // Turns seconds into whole frames of 1/60 s. Adding 0.5 rounds to the nearest, so a product that
  // lands just under a whole number loses no frame: 1.1 s is 66 frames.
  void run(double seconds) { t.frames(static_cast<int>(seconds * 60 + 0.5)); }
  std::vector<Event> eventsOf(Format f) const {
    std::vector<Event> out;
    for (const auto& e : events)
      if (e.format == f) out.push_back(e.event);
    return out;
  }
  testing_support::TempRuntime t;
  HouseAds* ads = nullptr;
  std::vector<AdInfo> events;
};

// Settings without chance or waiting: every load fills, after 1 s, and no grace period holds back
// the first full-screen ad. Running 1.1 s after a load is thus enough. The pause between
// full-screen ads keeps its default.
HouseAds::Settings sure() {
  HouseAds::Settings s;
  s.fillRate = 1;
  s.latency = 1;
  s.fullScreenGraceSeconds = 0;
  return s;
}

TEST(HouseAds, LoadsAnswerAfterTheirLatencyAndTheSameSeedGivesTheSameFill) {
  // Makes 20 loads with a fresh service and returns the answers in order. Each unit has its own
  // name and is given more than the latency, so one load is answered before the next is asked for.
  auto outcomes = [](std::uint32_t seed) {
    HouseAds::Settings s;
    s.fillRate = 0.5f;
    s.seed = seed;
    Fixture f(s);
    std::vector<Event> out;
    for (int i = 0; i < 20; ++i) {
      std::string unit = "u";  // not "u" + to_string: g++ 12 warns falsely (-Wrestrict) on that
      unit += std::to_string(i);
      f.ads->load(Format::Interstitial, unit);
      f.run(s.latency + 0.1);
    }
    for (const auto& e : f.events) out.push_back(e.event);
    return out;
  };
  const auto a = outcomes(7);
  // Whole sequences are compared, not just the number of fills: the same seed must repeat every
  // answer in its place.
  EXPECT_EQ(a, outcomes(7));
  EXPECT_NE(a, outcomes(8));
  // A fill rate of 0.5 over 20 loads should give about 10. The bounds accept 4 to 16, and as the
  // seed fixes the outcome, the check can't pass on one run and fail on the next.
  const auto filled = std::count(a.begin(), a.end(), Event::Loaded);
  EXPECT_GT(filled, 3);
  EXPECT_LT(filled, 17);

  Fixture f(sure());
  f.ads->load(Format::Rewarded, "r");
  // 0.9 s is still within the latency of 1 s; 0.2 s more makes 1.1 s, just past it.
  f.run(0.9);
  EXPECT_FALSE(f.ads->isReady(Format::Rewarded, "r"));
  f.run(0.2);
  EXPECT_TRUE(f.ads->isReady(Format::Rewarded, "r"));
  EXPECT_FALSE(f.ads->isReady(Format::Interstitial, "r")) << "a unit's ad is of its own format";
}

TEST(HouseAds, AFullScreenAdHoldsTheGameTakesTheInputAndClosesItself) {
  Fixture f(sure());
  f.ads->load(Format::Rewarded, "r");
  f.run(1.1);
  // Drops the Loaded event, so the lists compared below begin with the show.
  f.events.clear();
  const double before = f.t.rt->time().time();
  f.ads->showWithReward(Format::Rewarded, "r");
  EXPECT_TRUE(f.ads->showing()->paysReward);
  EXPECT_EQ(f.eventsOf(Format::Rewarded), (std::vector<Event>{Event::Displayed, Event::RevenuePaid}));
  // The key is pressed once and never released. It reads as up under the ad and as down afterwards
  // without a second press, so the ad hides the input rather than clearing it.
  f.t.rt->input().setKey(static_cast<int>('k'), true);
  f.run(5);
  EXPECT_EQ(f.t.rt->time().time(), before) << "no game time passes under the ad";
  EXPECT_FALSE(f.t.rt->input().key(static_cast<int>('k'))) << "the game reads no input under the ad";
  EXPECT_TRUE(f.t.rt->input().taken());
  // Asked 5 s into the video: the call is ignored and the ad stays.
  f.ads->close();
  EXPECT_TRUE(f.ads->showing().has_value()) << "a rewarded video cannot be closed before its end";
  // 5 + 10.1 = 15.1 s since the show, enough for the video to end, pay and close itself. The
  // reward comes before Hidden.
  f.run(10.1);
  EXPECT_FALSE(f.ads->showing().has_value());
  EXPECT_EQ(f.eventsOf(Format::Rewarded),
            (std::vector<Event>{Event::Displayed, Event::RevenuePaid, Event::ReceivedReward, Event::Hidden}));
  f.run(0.5);
  EXPECT_GT(f.t.rt->time().time(), before);
  EXPECT_TRUE(f.t.rt->input().key(static_cast<int>('k'))) << "input is the game's again";
}

TEST(HouseAds, AnInterstitialClosesAtATapOnceItMay) {
  Fixture f(sure());
  f.ads->load(Format::Interstitial, "i");
  f.run(1.1);
  f.ads->show(Format::Interstitial, "i");
  // This press comes as the ad opens, before it may be closed, and must have no effect later
  // either.
  f.t.rt->input().deviceMouseButton(engine::MouseButton::Left, true, {10, 10});
  f.run(0.1);
  // Released, so that the second press below is a new one and not the first still held.
  f.t.rt->input().deviceMouseButton(engine::MouseButton::Left, false, {10, 10});
  f.run(1);
  EXPECT_TRUE(f.ads->showing().has_value()) << "not closable in its first seconds";
  // 0.1 + 1 + 2.5 = 3.6 s since the show. That is past the 3 s after which an interstitial may be
  // closed, but short of the 6 s at which it closes itself, so only the tap can end it.
  f.run(2.5);
  f.t.rt->input().deviceMouseButton(engine::MouseButton::Left, true, {10, 10});
  f.run(0.1);
  EXPECT_FALSE(f.ads->showing().has_value());
  EXPECT_EQ(f.eventsOf(Format::Interstitial).back(), Event::Hidden);
}

TEST(HouseAds, FullScreenAdsArePacedAndAShowWithoutAnAdFailsToDisplay) {
  HouseAds::Settings s = sure();
  s.minSecondsBetweenFullScreen = 90;
  s.fullScreenGraceSeconds = 20;
  Fixture f(s);
  // Nothing has been loaded. The failure is reported within the call, with no frame run in
  // between.
  f.ads->show(Format::Interstitial, "i");
  EXPECT_EQ(f.events.back().event, Event::DisplayFailed);
  EXPECT_EQ(f.events.back().error, kits::ads::ErrorCode::FullscreenAdNotReady);
  f.ads->load(Format::Interstitial, "i");
  f.ads->load(Format::AppOpen, "ao");
  // The clock of this test starts here: 1.1 s, with both ads loaded but the 20 s grace still on.
  f.run(1.1);
  EXPECT_FALSE(f.ads->isReady(Format::Interstitial, "i")) << "loaded, but none in the first 20 s of the run";
  f.ads->show(Format::Interstitial, "i");
  EXPECT_FALSE(f.ads->showing().has_value()) << "a show paced away answers as not ready";
  EXPECT_EQ(f.events.back().error, kits::ads::ErrorCode::FullscreenAdNotReady);
  // 1.1 + 19 = 20.1 s, just past the grace. The ad loaded at the start was kept while it was paced
  // away, so no second load is needed.
  f.run(19);
  ASSERT_TRUE(f.ads->isReady(Format::Interstitial, "i"));
  f.ads->show(Format::Interstitial, "i");
  EXPECT_FALSE(f.ads->isReady(Format::AppOpen, "ao")) << "one at a time";
  f.run(7);  // the interstitial closed itself after 6 s, at 26.1 s
  EXPECT_FALSE(f.ads->showing().has_value());
  f.run(88);  // 89 s after the close
  EXPECT_FALSE(f.ads->isReady(Format::AppOpen, "ao")) << "paced for 90 s after the last one closed, any format";
  // 116.2 s. The interstitial closed at 26.1 s, so the 90 s are over at 116.1 s.
  f.run(1.1);
  EXPECT_TRUE(f.ads->isReady(Format::AppOpen, "ao"));
  // The two shows that failed are not counted.
  EXPECT_EQ(f.ads->fullScreenShown(), 1);
  f.ads->show(Format::AppOpen, "ao");
  EXPECT_EQ(f.ads->showing()->length, 4) << "an app-open ad keeps its own length";
}

TEST(HouseAds, OnlyAnAdShownWithARewardSaysRewardAndPaysIt) {
  HouseAds::Settings s = sure();
  // No pause between ads, or the second format in the loop would be paced away by the first.
  s.minSecondsBetweenFullScreen = 0;
  Fixture f(s);
  // A rewarded format asked for by a placement that pays nothing: a plain ad.
  for (Format fmt : {Format::Rewarded, Format::RewardedInterstitial}) {
    f.ads->load(fmt, "r");
    f.run(1.1);
    f.events.clear();
    f.ads->show(fmt, "r");
    ASSERT_TRUE(f.ads->showing().has_value());
    EXPECT_FALSE(f.ads->showing()->paysReward);
    EXPECT_EQ(f.ads->showing()->closableAfter, 3) << "closable as an interstitial is";
    // Longer than the plain ad's length but well short of the 15 s or so of a rewarded video: the
    // ad closing by now shows that it ran as a plain one.
    f.run(7);
    EXPECT_FALSE(f.ads->showing().has_value());
    EXPECT_EQ(f.eventsOf(fmt), (std::vector<Event>{Event::Displayed, Event::RevenuePaid, Event::Hidden}))
        << "no reward event: nothing was there to pay";
  }
  // The one the viewer asked for is not paced away, even in the grace period.
  HouseAds::Settings g = sure();
  g.fullScreenGraceSeconds = 120;
  Fixture asked(g);
  asked.ads->load(Format::Rewarded, "r");
  asked.run(1.1);
  // isReady answers with the pacing taken into account, so it says no during the 120 s grace
  // although the ad is loaded. showWithReward just below shows that same ad.
  EXPECT_FALSE(asked.ads->isReady(Format::Rewarded, "r"));
  asked.ads->showWithReward(Format::Rewarded, "r");
  ASSERT_TRUE(asked.ads->showing().has_value());
  asked.run(15.1);
  EXPECT_EQ(asked.eventsOf(Format::Rewarded),
            (std::vector<Event>{Event::Loaded, Event::Displayed, Event::RevenuePaid, Event::ReceivedReward, Event::Hidden}));
  // A show uses up the loaded ad, so a second one needs another load first.
  asked.ads->showWithReward(Format::Rewarded, "r");
  EXPECT_EQ(asked.events.back().error, kits::ads::ErrorCode::FullscreenAdNotReady) << "nothing loaded";
}

TEST(HouseAds, CreativesTheGameSkipsAreNotShown) {
  Fixture f(sure());
  f.ads->setCreatives({{"hero-a", "A", ""}, {"", "Levels", ""}, {"hero-b", "B", ""}});
  std::set<std::string> owned;
  // The callback reads `owned` by reference, so assigning a new set below changes the answers
  // without another setSkip.
  f.ads->setSkip([&](const std::string& id) { return owned.count(id) > 0; });
  EXPECT_EQ(f.ads->creative(0).headline, "A");
  EXPECT_EQ(f.ads->viewCreative(Format::Banner).headline, "A");
  owned = {"hero-a"};
  EXPECT_EQ(f.ads->creative(0).headline, "Levels") << "asked again at every pick: a purchase counts at once";
  // Numbers count in the full list, not in what is left after skipping: 2 is still B, while 0, now
  // skipped, moves on to the next creative.
  EXPECT_EQ(f.ads->creative(2).headline, "B");
  owned = {"hero-a", "hero-b"};
  // Runs past the end of the three creatives too: numbers 3 to 5 start over from the front and
  // still find the one not skipped.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.ads->creative(i).headline, "Levels") << i;
  f.ads->setCreatives({{"hero-a", "A", ""}});
  EXPECT_EQ(f.ads->creative(0).headline, "Play again") << "all skipped: our plain one";
}

TEST(HouseAds, PacingSettingsComeFromTheSettingsAndABadOneNamesItsFallback) {
  testing_support::TempRuntime t;
  t.content.write("settings.json", R"({"values": {"ads.fullScreenGraceSeconds": "soon", "ads.minSecondsBetweenFullScreen": "5",
      "ads.houseLatencySeconds": "0", "ads.houseFillRate": "1"}})");
  t.start();
  // Built without a Settings argument, so the values come from settings.json, which has to be
  // written before the start.
  auto owned = std::make_unique<HouseAds>(*t.rt);
  HouseAds* ads = owned.get();
  t.rt->addService(std::move(owned));
  EXPECT_TRUE(t.rt->log().contains(
      "house ads: setting ads.fullScreenGraceSeconds is not a number from 0.000000 to 3600.000000; using 120.000000"));
  ads->load(Format::Interstitial, "i");
  // With a latency of 0 and a fill rate of 1 the ad has long been loaded; only the grace holds it
  // back. The 61 frames below end one frame past 120 s.
  t.frames(60 * 119);
  EXPECT_FALSE(ads->isReady(Format::Interstitial, "i")) << "the default grace of 120 s holds";
  t.frames(61);
  EXPECT_TRUE(ads->isReady(Format::Interstitial, "i"));
  ads->show(Format::Interstitial, "i");
  // One frame more than the 6 s of an interstitial, so the pause of 5 s is counted from about
  // here: 4 s is too early, 61 frames more is enough.
  t.frames(60 * 6 + 1);  // closed
  ads->load(Format::Interstitial, "i");
  t.frames(60 * 4);
  EXPECT_FALSE(ads->isReady(Format::Interstitial, "i"));
  t.frames(61);
  EXPECT_TRUE(ads->isReady(Format::Interstitial, "i")) << "5 s after the close, as set";
}

TEST(HouseAds, ViewsShowOnceCreatedAndLoaded) {
  Fixture f(sure());
  f.ads->showView(Format::Banner, "b");  // asked for before the SDK made it
  EXPECT_FALSE(f.ads->view(Format::Banner).created);
  f.ads->createView(Format::Banner, "b", kits::ads::Position::TopCenter);
  EXPECT_FALSE(f.ads->view(Format::Banner).loaded) << "nothing drawn before it has loaded";
  f.run(1.1);
  // The showView made before the view existed was remembered: nothing asks for it again after
  // createView.
  EXPECT_TRUE(f.ads->view(Format::Banner).visible);
  EXPECT_TRUE(f.ads->view(Format::Banner).loaded);
  // A view that appears reports only its load here; Displayed doesn't follow as it does for
  // full-screen ads.
  EXPECT_EQ(f.eventsOf(Format::Banner), (std::vector<Event>{Event::Loaded}));
  f.ads->hideView(Format::Banner, "b");
  EXPECT_FALSE(f.ads->view(Format::Banner).visible);
}

}  // namespace
