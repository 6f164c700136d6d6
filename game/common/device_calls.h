#pragma once
// What the game's screens ask of the device and of the surviving ad manager, in one place
// so every screen behaves the same when something is missing.
#include <string>
#include <string_view>

namespace engine {
class Component;
}

namespace game {

// What the screens ask of the ad manager, which implements it.
class AdRequests {
 public:
  virtual ~AdRequests() = default;
  virtual void ShowInterstitial() = 0;
  virtual void ShowRewardedAd() = 0;
  virtual void ShowRewardedInterstitialAd() = 0;
  virtual void ShowBannerAd() = 0;
  virtual void HideBannerAd() = 0;
};
using AdRequest = void (AdRequests::*)();

// Makes `request` (&AdRequests::ShowInterstitial, ...) of the ad manager on the object
// named "Ads_Manager", looked up at each call. Skipped when there is none.
void requestAd(const engine::Component& caller, AdRequest request);

// Opens a web or store address: the system's opener in a window; headless runs only log
// "open link: <url>". An empty address is logged and skipped.
void openLink(const engine::Component& caller, const std::string& url);

// An orderly quit: unsaved progress is written first.
void quitApp(const engine::Component& caller);

// The setting `key`, or `fallback` when the settings hold none.
std::string setting(const engine::Component& caller, std::string_view key, std::string_view fallback = "");

// The game's own page in the store: <store base>/store/apps/details?id=<package id>, the
// id percent-encoded so a configured value cannot change the address around it.
std::string storeDetailsLink(const engine::Component& caller);

}  // namespace game
