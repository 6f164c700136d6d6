/*
 * Drives the ad SDK from one surviving component. onStart reads the settings, and once the SDK
 * reports itself initialised, the formats get their event handlers and, app-open apart, their
 * first load or view. Full-screen formats then go round a loop of load, show and dismiss, in which
 * the handlers request the next ad. SDK calls go through sdk(), which gives null when ads are off
 * or no SDK exists, so no request goes out then. A rewarded ad asked for with a payout also keeps
 * two pending callbacks, which the display, reward and dismissal events use up.
 */
#include "game/menus/ad_manager.h"

#include <algorithm>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "game/common/saved_keys.h"

namespace game {

namespace {

using kits::ads::AdInfo;
using kits::ads::Event;
using kits::ads::Format;

// The order must follow the values of Format: onStart fills units_ by this index and unit() reads
// it by casting the format to int. A swapped pair would load one format with another's id.
const char* const kUnitSettings[kits::ads::kFormats] = {"ads.interstitialId", "ads.rewardedId",
                                                        "ads.rewardedInterstitialId", "ads.bannerId",
                                                        "ads.mrecId", "ads.appOpenId"};

std::string withCode(const std::string& line, const AdInfo& info) { return line + kits::ads::errorName(info.error); }

}  // namespace

AdManager* AdManager::on(engine::World& world) {
  engine::SceneObject* o = world.find("Ads_Manager");
  return o ? o->getComponent<AdManager>() : nullptr;
}

void AdManager::onCreate() {
  if (instance && instance != this) {
    // A later scene's copy: the first one keeps serving.
    world().destroy(object());
    return;
  }
  instance = this;
  world().keepAcrossLoads(object());
}

void AdManager::onDestroy() {
  // A copy that gave way in onCreate is destroyed too, and it must not clear the pointer to the
  // one still serving.
  if (instance == this) instance = nullptr;
}

kits::ads::AdSdk* AdManager::sdk() {
  if (!enabled_ || !world().runtime()) return nullptr;
  auto* s = runtime().service<kits::ads::AdSdk>();
  if (!s) warnOnce("no ad SDK in this run; ad requests are skipped");
  return s;
}

void AdManager::onStart() {
  // A copy waiting to be destroyed must not set up the SDK a second time.
  if (instance != this) return;
  const std::string on = runtime().settings().get("ads.enabled", "true");
  enabled_ = on != "false" && on != "0" && on != "off";
  if (!enabled_) {
    log("Ads are turned off (ads.enabled); every placement is skipped");
    return;
  }
  for (int f = 0; f < kits::ads::kFormats; ++f) units_[f] = runtime().settings().get(kUnitSettings[f]);
  auto* s = sdk();
  if (!s) return;
  engine::Ref<AdManager> self(this);
  // Registered before initialize(), so that an SDK that reports at once is still heard. The report
  // may also come after this object is gone, hence the Ref test.
  s->onInitialized([self] {
    if (!self) return;
    self->log("Ad SDK initialised");
    self->InitializeInterstitialAds();
    self->InitializeRewardedAds();
    self->InitializeRewardedInterstitialAds();
    self->InitializeBannerAds();
    self->InitializeMRecAds();
    self->InitializeAppOpenAds();
    // Set last, because handle() adds nothing once this is true; a repeated report then brings no
    // second set of handlers.
    self->subscribed_ = true;
  });
  s->setSdkKey(runtime().settings().get("ads.appKey"));
  // The consent answer reaches the SDK before it starts, so that its first requests can already
  // follow it.
  applyConsent();
  s->initialize();
  // With no app-open ad ready, this call is the one that requests the first, which a later return
  // to the foreground can show.
  ShowAdIfReady();
}

void AdManager::onAppPause(bool paused) {
  if (!paused) ShowAdIfReady();
}

// The handlers capture plain `this`, so the wrapper tests its Ref first and drops the event when
// the manager no longer exists.
void AdManager::handle(Format f, Event e, std::function<void(const AdInfo&)> handler) {
  auto* s = sdk();
  if (!s || subscribed_) return;
  engine::Ref<AdManager> self(this);
  s->subscribe(f, e, [self, handler = std::move(handler)](const AdInfo& info) {
    if (self) handler(info);
  });
}

// The counter is raised before the delay is worked out, so a first failure waits 1 << 1 = 2
// seconds and a third 1 << 3 = 8. Only the exponent stops at 6; the counter climbs until a Loaded
// handler sets it to 0. `load` is a method's name as text, so renaming a load method means
// changing the string passed here.
void AdManager::failedLoad(std::int32_t& counter, const char* load, const std::string& line) {
  ++counter;
  const int exponent = std::min<std::int32_t>(6, counter);
  log(line);
  invoke(load, static_cast<float>(1 << exponent));
}

void AdManager::InitializeInterstitialAds() {
  handle(Format::Interstitial, Event::Loaded, [this](const AdInfo&) {
    log("Interstitial loaded");
    interstitialRetryAttempt = 0;
  });
  handle(Format::Interstitial, Event::LoadFailed, [this](const AdInfo& i) {
    failedLoad(interstitialRetryAttempt, "LoadInterstitial",
               withCode("Interstitial failed to load with error code: ", i));
  });
  handle(Format::Interstitial, Event::DisplayFailed, [this](const AdInfo& i) {
    log(withCode("Interstitial failed to display with error code: ", i));
    LoadInterstitial();
  });
  handle(Format::Interstitial, Event::Hidden, [this](const AdInfo&) {
    log("Interstitial dismissed");
    LoadInterstitial();
  });
  handle(Format::Interstitial, Event::RevenuePaid, [this](const AdInfo&) { log("Interstitial revenue paid"); });
  LoadInterstitial();
}

void AdManager::InitializeRewardedAds() {
  handle(Format::Rewarded, Event::Loaded, [this](const AdInfo&) {
    log("Rewarded ad loaded");
    rewardedRetryAttempt = 0;
  });
  handle(Format::Rewarded, Event::LoadFailed, [this](const AdInfo& i) {
    failedLoad(rewardedRetryAttempt, "LoadRewardedAd",
               withCode("Rewarded ad failed to load with error code: ", i));
  });
  // The grant is dropped because nothing was watched. noVideo is moved out of its member and
  // called last, so it may ask for another rewarded ad without this handler wiping the new
  // callbacks.
  handle(Format::Rewarded, Event::DisplayFailed, [this](const AdInfo& i) {
    log(withCode("Rewarded ad failed to display with error code: ", i));
    pendingReward_ = nullptr;
    auto noVideo = std::exchange(pendingNoVideo_, nullptr);
    LoadRewardedAd();
    if (noVideo) noVideo();
  });
  // The ad is on screen, so noVideo no longer applies; the grant stays until the reward or the
  // dismissal.
  handle(Format::Rewarded, Event::Displayed, [this](const AdInfo&) {
    log("Rewarded ad displayed");
    pendingNoVideo_ = nullptr;
  });
  handle(Format::Rewarded, Event::Clicked, [this](const AdInfo&) { log("Rewarded ad clicked"); });
  // Dropping what is left of the pair keeps an unpaid grant from being paid by a later
  // ShowRewardedAd, which stores none of its own.
  handle(Format::Rewarded, Event::Hidden, [this](const AdInfo&) {
    log("Rewarded ad dismissed");
    pendingReward_ = nullptr;
    pendingNoVideo_ = nullptr;
    LoadRewardedAd();
  });
  handle(Format::Rewarded, Event::ReceivedReward, [this](const AdInfo&) {
    log("Rewarded ad received reward");
    // Granted only when this showing was asked for with a grant.
    if (auto grant = std::exchange(pendingReward_, nullptr)) grant();
  });
  handle(Format::Rewarded, Event::RevenuePaid, [this](const AdInfo&) { log("Rewarded ad revenue paid"); });
  LoadRewardedAd();
}

// Runs the same load loop as the rewarded format, but its reward event is only logged, as no grant
// is kept for it.
void AdManager::InitializeRewardedInterstitialAds() {
  handle(Format::RewardedInterstitial, Event::Loaded, [this](const AdInfo&) {
    log("Rewarded interstitial ad loaded");
    rewardedInterstitialRetryAttempt = 0;
  });
  handle(Format::RewardedInterstitial, Event::LoadFailed, [this](const AdInfo& i) {
    failedLoad(rewardedInterstitialRetryAttempt, "LoadRewardedInterstitialAd",
               withCode("Rewarded interstitial ad failed to load with error code: ", i));
  });
  handle(Format::RewardedInterstitial, Event::DisplayFailed, [this](const AdInfo& i) {
    log(withCode("Rewarded interstitial ad failed to display with error code: ", i));
    LoadRewardedInterstitialAd();
  });
  handle(Format::RewardedInterstitial, Event::Displayed,
     [this](const AdInfo&) { log("Rewarded interstitial ad displayed"); });
  handle(Format::RewardedInterstitial, Event::Clicked, [this](const AdInfo&) { log("Rewarded interstitial ad clicked"); });
  handle(Format::RewardedInterstitial, Event::Hidden, [this](const AdInfo&) {
    log("Rewarded interstitial ad dismissed");
    LoadRewardedInterstitialAd();
  });
  handle(Format::RewardedInterstitial, Event::ReceivedReward,
     [this](const AdInfo&) { log("Rewarded interstitial ad received reward"); });
  handle(Format::RewardedInterstitial, Event::RevenuePaid,
     [this](const AdInfo&) { log("Rewarded interstitial ad revenue paid"); });
  LoadRewardedInterstitialAd();
}

void AdManager::InitializeBannerAds() {
  handle(Format::Banner, Event::Loaded, [this](const AdInfo&) { log("Banner ad loaded"); });
  handle(Format::Banner, Event::LoadFailed,
     [this](const AdInfo& i) { log(withCode("Banner ad failed to load with error code: ", i)); });
  handle(Format::Banner, Event::Clicked, [this](const AdInfo&) { log("Banner ad clicked"); });
  handle(Format::Banner, Event::RevenuePaid, [this](const AdInfo&) { log("Banner ad revenue paid"); });
  if (auto* s = sdk()) {
    s->createView(Format::Banner, unit(Format::Banner), kits::ads::Position::TopCenter);
    s->setViewColour(Format::Banner, unit(Format::Banner), {0, 0, 0, 1});
  }
}

void AdManager::InitializeMRecAds() {
  handle(Format::MRec, Event::Loaded, [this](const AdInfo&) { log("MRec ad loaded"); });
  handle(Format::MRec, Event::LoadFailed,
     [this](const AdInfo& i) { log(withCode("MRec ad failed to load with error code: ", i)); });
  handle(Format::MRec, Event::Clicked, [this](const AdInfo&) { log("MRec ad clicked"); });
  handle(Format::MRec, Event::RevenuePaid, [this](const AdInfo&) { log("MRec ad revenue paid"); });
  if (auto* s = sdk()) s->createView(Format::MRec, unit(Format::MRec), kits::ads::Position::CenterLeft);
}

// The first load comes from ShowAdIfReady, and so does the next try after a failed load, since no
// timer repeats it here.
void AdManager::InitializeAppOpenAds() {
  handle(Format::AppOpen, Event::Hidden, [this](const AdInfo&) {
    if (auto* s = sdk()) s->load(Format::AppOpen, unit(Format::AppOpen));
  });
}

void AdManager::LoadInterstitial() {
  if (auto* s = sdk()) s->load(Format::Interstitial, unit(Format::Interstitial));
}
void AdManager::LoadRewardedAd() {
  if (auto* s = sdk()) s->load(Format::Rewarded, unit(Format::Rewarded));
}
void AdManager::LoadRewardedInterstitialAd() {
  if (auto* s = sdk()) s->load(Format::RewardedInterstitial, unit(Format::RewardedInterstitial));
}

// Either shows or loads: an ad requested here is not shown when it arrives, so the caller has to
// ask again.
void AdManager::showFullScreen(Format f) {
  auto* s = sdk();
  if (!s) return;
  if (s->isReady(f, unit(f))) s->show(f, unit(f));
  else s->load(f, unit(f));
}

void AdManager::ShowInterstitial() { showFullScreen(Format::Interstitial); }
void AdManager::ShowRewardedAd() { showFullScreen(Format::Rewarded); }
void AdManager::ShowRewardedInterstitialAd() { showFullScreen(Format::RewardedInterstitial); }
void AdManager::ShowAdIfReady() { showFullScreen(Format::AppOpen); }

// The viewer asked for this ad, so the SDK does not pace it away; with nothing loaded it
// fails to display, which drops the grant and loads one.
void AdManager::ShowRewardedAdFor(std::function<void()> granted, std::function<void()> noVideo) {
  auto* s = sdk();
  // Before initialisation nobody hears the SDK's failure events, so say so now.
  if (!s || !subscribed_) {
    if (noVideo) noVideo();
    return;
  }
  // Both are stored before the SDK is called, since its events read them and may come within the
  // call. A new request replaces a pair still pending.
  pendingReward_ = std::move(granted);
  pendingNoVideo_ = std::move(noVideo);
  s->showWithReward(Format::Rewarded, unit(Format::Rewarded));
}

void AdManager::applyConsent() {
  // Personalised ads only with the player's consent (1; a decline is stored as 2).
  if (auto* s = sdk()) s->setPersonalisedAds(runtime().prefs().getInt(kSavedConsent.key) == kConsentAccepted);
}

// Without an SDK the method returns before the flag is touched.
void AdManager::ShowBannerAd() {
  auto* s = sdk();
  if (!s) return;
  if (!isBannerShowing) s->showView(Format::Banner, unit(Format::Banner));
  isBannerShowing = !isBannerShowing;
}

void AdManager::HideBannerAd() {
  auto* s = sdk();
  if (!s) return;
  s->hideView(Format::Banner, unit(Format::Banner));
  isBannerShowing = !isBannerShowing;
}

void AdManager::ShowMrecView() {
  auto* s = sdk();
  if (!s) return;
  if (!isMRecShowing) s->showView(Format::MRec, unit(Format::MRec));
  isMRecShowing = !isMRecShowing;
}

void AdManager::HideMrecView() {
  auto* s = sdk();
  if (!s) return;
  s->hideView(Format::MRec, unit(Format::MRec));
  isMRecShowing = !isMRecShowing;
}

}  // namespace game
