#pragma once
// "House ads": the ad SDK without a network. Loads take a while and sometimes find no ad
// (latency, fill rate and seed from the settings, so runs repeat exactly); the creatives
// promote the game's own heroes and levels and are drawn by our interface. While a
// full-screen ad is up the game beneath holds still (no game time passes) and the input
// goes to the ad; each full-screen ad closes itself after its length, or earlier at a tap
// once it may be closed. At most one full-screen ad every `ads.minSecondsBetweenFullScreen`
// seconds: while capped, is-ready answers false.
#include <cstdint>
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
  };
  struct Creative {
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
  const Creative& creative(int index) const { return creatives_[static_cast<std::size_t>(index) % creatives_.size()]; }

 private:
  struct Pending {
    double at;  // real time of the answer
    Format format;
    std::string unit;
  };
  void finish();
  bool capped() const;

  engine::Runtime& runtime_;
  engine::Ref<engine::SceneObject> view_;  // draws the ads
  Settings settings_;
  std::mt19937 rng_;
  std::string key_;
  bool personalised_ = false, initialising_ = false, initialized_ = false;
  double now_ = 0, initAt_ = 0;
  double lastFullScreen_ = -1e9;
  std::vector<Pending> pending_;
  std::map<std::string, Format, std::less<>> ready_;  // unit → its loaded ad
  std::optional<Showing> showing_;
  View views_[kFormats];
  int shown_ = 0, nextCreative_ = 0;
  std::vector<Creative> creatives_{{"Play again", "Your city needs you."}};
};

}  // namespace kits::ads
