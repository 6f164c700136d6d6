#pragma once
// The game's one contact with the ad SDK, on the object "Ads_Manager" that survives scene
// loads. Keeps one ad of each full-screen format loaded (failed loads retried after 2, 4,
// 8, 16, 32, then every 64 seconds), creates the banner and the medium rectangle, shows an
// app-open ad on return to the foreground, and offers the show / hide operations the
// screens call at their placements. Callers find it with AdManager::on(world); when there
// is no "Ads_Manager" the request is skipped.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "game/common/device_calls.h"
#include "kits/ads/ad_sdk.h"

namespace engine {
class World;
}

namespace game {

class AdManager : public engine::Component, public AdRequests {
 public:
  static inline AdManager* instance = nullptr;  // the one that survives
  static AdManager* on(engine::World& world);   // the component on "Ads_Manager", or null

  static void describe(engine::TypeBuilder<AdManager>& t) {
    t.field("interstitialRetryAttempt", &AdManager::interstitialRetryAttempt)
        .field("rewardedRetryAttempt", &AdManager::rewardedRetryAttempt)
        .field("rewardedInterstitialRetryAttempt", &AdManager::rewardedInterstitialRetryAttempt)
        .field("isBannerShowing", &AdManager::isBannerShowing)
        .field("isMRecShowing", &AdManager::isMRecShowing)
        .method("ShowInterstitial", &AdManager::ShowInterstitial)
        .method("ShowRewardedAd", &AdManager::ShowRewardedAd)
        .method("ShowRewardedInterstitialAd", &AdManager::ShowRewardedInterstitialAd)
        .method("ShowBannerAd", &AdManager::ShowBannerAd)
        .method("HideBannerAd", &AdManager::HideBannerAd)
        .method("ShowMrecView", &AdManager::ShowMrecView)
        .method("HideMrecView", &AdManager::HideMrecView)
        .method("LoadInterstitial", &AdManager::LoadInterstitial)
        .method("LoadRewardedAd", &AdManager::LoadRewardedAd)
        .method("LoadRewardedInterstitialAd", &AdManager::LoadRewardedInterstitialAd)
        .method("ShowAdIfReady", &AdManager::ShowAdIfReady);
  }

  // Placements.
  void ShowInterstitial() override;
  void ShowRewardedAd() override;
  void ShowRewardedInterstitialAd() override;
  void ShowBannerAd() override;  // shows only while the flag is clear; inverts the flag on every call
  void HideBannerAd() override;  // always hides; inverts the flag
  // A rewarded ad shown with a reward to pay: its received-reward event, and only that
  // one, calls `granted` (once). When no ad can be shown (ads off, no SDK or not yet
  // initialised, nothing loaded, the display refused) `noVideo` is called instead, at once
  // or from the display failure, a load is requested and nothing will be granted. The
  // other show operations pay nothing, and their ads say no reward.
  void ShowRewardedAdFor(std::function<void()> granted, std::function<void()> noVideo = {});
  // Tells the SDK the player's saved consent answer (at start, and when Options change it).
  void applyConsent();

  void ShowMrecView();
  void HideMrecView();
  void LoadInterstitial();
  void LoadRewardedAd();
  void LoadRewardedInterstitialAd();
  void ShowAdIfReady();  // the app-open check

  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeRewardedInterstitialAds();
  void InitializeBannerAds();
  void InitializeMRecAds();
  void InitializeAppOpenAds();

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;
  void onAppPause(bool paused) override;

 private:
  using Format = kits::ads::Format;
  using Event = kits::ads::Event;
  kits::ads::AdSdk* sdk();
  const std::string& unit(Format f) const { return units_[static_cast<int>(f)]; }
  void handle(Format f, Event e, std::function<void(const kits::ads::AdInfo&)> handler);
  void showFullScreen(Format f);
  void failedLoad(std::int32_t& counter, const char* load, const std::string& line);

  std::int32_t interstitialRetryAttempt = 0;
  std::int32_t rewardedRetryAttempt = 0;
  std::int32_t rewardedInterstitialRetryAttempt = 0;
  bool isBannerShowing = false;
  bool isMRecShowing = false;

  bool enabled_ = true;
  bool subscribed_ = false;  // handlers go on the SDK once, however often it reports
  std::string units_[kits::ads::kFormats];
  std::function<void()> pendingReward_;  // of the rewarded ad shown for a grant
  std::function<void()> pendingNoVideo_;  // told when that ad cannot be shown
};

}  // namespace game
