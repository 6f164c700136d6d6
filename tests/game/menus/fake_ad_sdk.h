/*
 * Records ad calls as text lines in one list and answers readiness from a set that the test fills
 * itself. A test puts a unit in the set, runs the code under test, reads the lines back and fires
 * whatever event should follow. Loading only records: it neither makes a unit ready nor sends an
 * event.
 */
#pragma once
// An ad SDK that does only what the test says: it records each call as a line and sends
// the events the test fires.
#include <set>
#include <string>
#include <vector>

#include "kits/ads/ad_sdk.h"

namespace game_test {

class FakeAdSdk : public kits::ads::AdSdk {
 public:
  using Format = kits::ads::Format;
  using Event = kits::ads::Event;

  void setSdkKey(const std::string& key) override { calls.push_back("key " + key); }
  void setPersonalisedAds(bool allowed) override { calls.push_back(allowed ? "personalised" : "non-personalised"); }
  void initialize() override { calls.push_back("initialize"); }
  bool isInitialized() const override { return initialized; }
  void load(Format, const std::string& unit) override { calls.push_back("load " + unit); }
  bool isReady(Format, const std::string& unit) const override { return ready.count(unit) > 0; }
  // Records the call even when the unit is not ready, unlike showWithReward().
  void show(Format, const std::string& unit) override {
    calls.push_back("show " + unit);
    ready.erase(unit);
  }
  void showWithReward(Format f, const std::string& unit) override {
    // An unready unit leaves no line in the list, just the DisplayFailed event.
    if (!ready.count(unit)) return fire(f, Event::DisplayFailed, unit, kits::ads::ErrorCode::FullscreenAdNotReady);
    calls.push_back("show for reward " + unit);
    // Showing uses the unit up. No reward event follows unless the test fires one.
    ready.erase(unit);
  }
  void createView(Format, const std::string& unit, kits::ads::Position p) override {
    calls.push_back("create " + unit + (p == kits::ads::Position::TopCenter ? " top-centre" : p == kits::ads::Position::CenterLeft ? " centre-left" : " elsewhere"));
  }
  void setViewColour(Format, const std::string& unit, engine::Color c) override {
    calls.push_back("colour " + unit + (c == engine::Color{0, 0, 0, 1} ? " black" : " other"));
  }
  void showView(Format, const std::string& unit) override { calls.push_back("show view " + unit); }
  void hideView(Format, const std::string& unit) override { calls.push_back("hide view " + unit); }

  void finishInitialising() {
    // Set before the event goes out, so a listener that asks isInitialized() gets true.
    initialized = true;
    emitInitialized();
  }
  void fire(Format f, Event e, const std::string& unit, kits::ads::ErrorCode code = kits::ads::ErrorCode::NoFill) {
    emit({f, e, unit, code});
  }
  // Empties the list as it returns it, so each call gives the lines since the last.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::set<std::string> ready;
  bool initialized = false;
};

}  // namespace game_test
