#pragma once
// "House ads": the ad SDK without a network. Loads take a while and sometimes find no ad
// (latency, fill rate and seed from the settings, so runs repeat exactly); the creatives
// promote the game's own heroes and levels and are drawn by our interface. While a
// full-screen ad is up the game beneath holds still (no game time passes) and the input
// goes to the ad; each full-screen ad closes itself after its length, or earlier at a tap
// once it may be closed. Full-screen ads are paced as a network paces them: none in the
// first `ads.fullScreenGraceSeconds` of the run, and none until
// `ads.minSecondsBetweenFullScreen` seconds after the last one closed, whatever the format
// or the scene; while paced, is-ready answers false (an ad the viewer asked for to earn a
// reward is not held back). Creatives may carry an id the game can have skipped (a hero the
// player owns is not advertised to him).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "kits/ads/ad_sdk.h"

namespace engine {
class Runtime;
class SceneObject;
}

namespace kits::ads {

class HouseAds : public AdSdk {
 public:
  struct Settings {
    float latency = 1.5f;      // seconds from a request to its answer
    float fillRate = 0.85f;    // share of loads that find an ad
    std::uint32_t seed = 1;
    float minSecondsBetweenFullScreen = 90;
    float fullScreenGraceSeconds = 120;  // from the start of the run
  };
  struct Creative {
    std::string id;  // what it promotes, for the skip filter; empty: never skipped
    std::string headline;
    std::string body;
  };
  struct Showing {
    Format format;
    std::string unit;
    int creative = 0;
    float elapsed = 0;        // real seconds on screen
    float length = 0;         // closes itself then
    float closableAfter = 0;  // a tap closes it from then on
    bool paysReward = false;  // shown with a reward waiting for it
  };
  struct View {
    Position position = Position::TopCenter;
    engine::Color colour{0, 0, 0, 1};
    bool created = false, loaded = false, visible = false;
  };

  explicit HouseAds(engine::Runtime& runtime);
  HouseAds(engine::Runtime& runtime, const Settings& settings);

  void setSdkKey(const std::string& key) override { key_ = key; }
  void setPersonalisedAds(bool allowed) override { personalised_ = allowed; }
  void initialize() override;
  bool isInitialized() const override { return initialized_; }
  void load(Format format, const std::string& unitId) override;
  bool isReady(Format format, const std::string& unitId) const override;
  void show(Format format, const std::string& unitId) override;
  void showWithReward(Format format, const std::string& unitId) override;
  void createView(Format format, const std::string& unitId, Position position) override;
  void setViewColour(Format format, const std::string& unitId, engine::Color colour) override;
  void showView(Format format, const std::string& unitId) override;
  void hideView(Format format, const std::string& unitId) override;

  void beginFrame() override;  // the simulated network and the ad on screen, in real time

  const std::optional<Showing>& showing() const { return showing_; }
  const View& view(Format f) const { return views_[static_cast<int>(f)]; }
  bool personalised() const { return personalised_; }
  int fullScreenShown() const { return shown_; }
  bool closable() const { return showing_ && showing_->elapsed >= showing_->closableAfter; }
  // The viewer closes the ad (a tap on it); ignored until it may be closed.
  void close();
  // What the ads promote (the game gives its own); shown in turn.
  void setCreatives(std::vector<Creative> c) { if (!c.empty()) creatives_ = std::move(c); }
  // Creatives whose id this answers true for are passed over (asked again at every pick).
  void setSkip(std::function<bool(const std::string& id)> skip) { skip_ = std::move(skip); }
  // The `index`-th creative, or the next one after it not skipped; when every one is
  // skipped, a plain one of our own.
  const Creative& creative(int index) const;
  // The creative a banner or medium rectangle shows now.
  const Creative& viewCreative(Format f) const { return creative(f == Format::Banner ? 0 : 1); }

 private:
  struct Pending {
    double at;  // real time of the answer
    Format format;
    std::string unit;
  };
  void finish();
  void display(Format format, const std::string& unitId, bool paysReward);
  bool paced() const;

  engine::Runtime& runtime_;
  engine::Ref<engine::SceneObject> view_;  // draws the ads
  Settings settings_;
  std::mt19937 rng_;
  std::string key_;
  bool personalised_ = false, initialising_ = false, initialized_ = false;
  double now_ = 0, initAt_ = 0;
  double lastFullScreen_ = -1e9;  // when the last full-screen ad closed
  std::vector<Pending> pending_;
  std::map<std::string, Format, std::less<>> ready_;  // unit → its loaded ad
  std::optional<Showing> showing_;
  View views_[kFormats];
  int shown_ = 0, nextCreative_ = 0;
  std::vector<Creative> creatives_{kPlain};
  std::function<bool(const std::string&)> skip_;
  static inline const Creative kPlain{"", "Play again", "Your city needs you."};
};

}  // namespace kits::ads
