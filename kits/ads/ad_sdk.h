#pragma once
// The ad SDK the game talks to: set the key, initialise, then per ad unit load / is-ready
// / show for the full-screen formats, create / colour / show / hide for the banner and the
// medium rectangle, and app-open ads. What happens between a request and its events is
// the implementation's business; events always arrive on the main thread, during a frame.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/runtime/service.h"

namespace kits::ads {

enum class Format { Interstitial, Rewarded, RewardedInterstitial, Banner, MRec, AppOpen };
inline constexpr int kFormats = 6;
enum class Event { Loaded, LoadFailed, DisplayFailed, Displayed, Clicked, Hidden, ReceivedReward, RevenuePaid };
inline constexpr int kEvents = 8;
enum class Position { TopCenter, TopLeft, TopRight, Centered, CenterLeft, CenterRight, BottomCenter };

// Error codes carried by the load-failed and display-failed events, written by name.
enum class ErrorCode { Unspecified, NoFill, AdLoadFailed, NetworkError, NetworkTimeout, NoNetwork, FullscreenAdAlreadyShowing, FullscreenAdNotReady, DontKeepActivitiesEnabled };
const char* errorName(ErrorCode code);
const char* formatName(Format f);

struct AdInfo {
  Format format = Format::Interstitial;
  Event event = Event::Loaded;
  std::string unitId;
  ErrorCode error = ErrorCode::Unspecified;  // load / display failures only
};

class AdSdk : public engine::Service {
 public:
  using Handler = std::function<void(const AdInfo&)>;

  // --- Set-up ---
  virtual void setSdkKey(const std::string& key) = 0;
  // Whether ads may be personalised (the player's consent): before initialise, and again
  // whenever the player changes the answer; ads requested later follow it.
  virtual void setPersonalisedAds(bool allowed) = 0;
  virtual void initialize() = 0;
  virtual bool isInitialized() const = 0;
  // The initialisation-complete event.
  void onInitialized(std::function<void()> handler) { initialized_.push_back(std::move(handler)); }
  // Each format's events.
  void subscribe(Format format, Event event, Handler handler) {
    handlers_[static_cast<int>(format)][static_cast<int>(event)].push_back(std::move(handler));
  }

  // --- Full-screen formats (interstitial, rewarded, rewarded interstitial, app-open) ---
  virtual void load(Format format, const std::string& unitId) = 0;
  virtual bool isReady(Format format, const std::string& unitId) const = 0;
  // A rewarded format shown this way pays nothing: it plays as a plain full-screen ad,
  // with no reward wording and no received-reward event.
  virtual void show(Format format, const std::string& unitId) = 0;
  // Shows a rewarded format with a reward waiting for it: reward wording, and the
  // received-reward event once watched to its end. The viewer asked for this one, so it is
  // not held back by the network's pacing; with nothing loaded it fails to display.
  virtual void showWithReward(Format format, const std::string& unitId) = 0;

  // --- Views (banner, medium rectangle) ---
  virtual void createView(Format format, const std::string& unitId, Position position) = 0;
  virtual void setViewColour(Format format, const std::string& unitId, engine::Color colour) = 0;
  virtual void showView(Format format, const std::string& unitId) = 0;
  virtual void hideView(Format format, const std::string& unitId) = 0;

 protected:
  // For implementations: deliver an event to its subscribers (main thread only).
  void emit(const AdInfo& info) {
    // A copy: a handler may subscribe more.
    auto list = handlers_[static_cast<int>(info.format)][static_cast<int>(info.event)];
    for (auto& h : list) h(info);
  }
  void emitInitialized() {
    auto list = initialized_;
    for (auto& h : list) h();
  }

 private:
  std::array<std::array<std::vector<Handler>, kEvents>, kFormats> handlers_;
  std::vector<std::function<void()>> initialized_;
};

}  // namespace kits::ads
