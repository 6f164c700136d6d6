/*
 * Plays the part of an ad network inside the game, on a clock of its own that beginFrame advances
 * by unscaled frame time. load and createView only queue a request; beginFrame answers it once its
 * delay is over, and a filled full-screen unit then waits in ready_. Showing it takes it out of
 * ready_, fills showing_ and holds the game's time and input until finish gives them back.
 * beginFrame therefore has to run each frame for requests to be answered and ads to end on time.
 */
#include "kits/ads/house_ads.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "kits/ads/house_ads_view.h"

namespace kits::ads {

namespace {

bool fullScreen(Format f) { return f != Format::Banner && f != Format::MRec; }

float number(engine::Runtime& rt, const char* key, float fallback, float lo, float hi) {
  const std::string text = rt.settings().get(key);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // The range test is a negated "inside" so that nan, which strtof accepts, is refused too. *end
  // catches a number with something after it, such as "0.5s".
  if (end == text.c_str() || *end != '\0' || !(v >= lo && v <= hi)) {
    rt.log().write("house ads: setting " + std::string(key) + " is not a number from " + std::to_string(lo) + " to " +
                   std::to_string(hi) + "; using " + std::to_string(fallback));
    return fallback;
  }
  return v;
}

HouseAds::Settings fromSettings(engine::Runtime& rt) {
  HouseAds::Settings s;
  s.latency = number(rt, "ads.houseLatencySeconds", s.latency, 0, 60);
  s.fillRate = number(rt, "ads.houseFillRate", s.fillRate, 0, 1);
  s.seed = static_cast<std::uint32_t>(number(rt, "ads.houseSeed", 1, 0, 1e6f));
  s.minSecondsBetweenFullScreen =
      number(rt, "ads.minSecondsBetweenFullScreen", s.minSecondsBetweenFullScreen, 0, 3600);
  s.fullScreenGraceSeconds = number(rt, "ads.fullScreenGraceSeconds", s.fullScreenGraceSeconds, 0, 3600);
  return s;
}

// Seconds on screen, and when a tap may close it. A rewarded format with no reward to pay
// is not held for the reward's length.
void timing(Format f, bool paysReward, float& length, float& closableAfter) {
  const bool rewardedFormat = f == Format::Rewarded || f == Format::RewardedInterstitial;
  // For paying formats both times are equal, leaving no stretch in which a tap is meant to end the
  // ad short of its reward. Without a reward, a rewarded format falls to 6 s, closable after 3.
  switch (rewardedFormat && !paysReward ? Format::Interstitial : f) {
    case Format::Rewarded: length = 15, closableAfter = 15; break;
    case Format::RewardedInterstitial: length = 10, closableAfter = 10; break;
    case Format::AppOpen: length = 4, closableAfter = 1; break;
    default: length = 6, closableAfter = 3; break;
  }
}

}  // namespace

HouseAds::HouseAds(engine::Runtime& runtime) : HouseAds(runtime, fromSettings(runtime)) {}

HouseAds::HouseAds(engine::Runtime& runtime, const Settings& settings)
    : runtime_(runtime), settings_(settings), rng_(settings.seed) {}

void HouseAds::initialize() {
  if (initialising_ || initialized_) return;
  initialising_ = true;
  initAt_ = now_ + settings_.latency;
}

void HouseAds::load(Format format, const std::string& unitId) {
  // A load for a unit that already holds an ad or has a request waiting is dropped without an
  // event of its own.
  if (ready_.count(unitId)) return;  // already holds an ad for this unit
  for (const auto& p : pending_)
    if (p.unit == unitId) return;
  pending_.push_back({now_ + settings_.latency, format, unitId});
}

bool HouseAds::paced() const {
  // The gap runs from the moment the last full-screen ad closed. With a gap of 30 s and an ad
  // closed at 100, the next is held back until 130.
  return now_ < settings_.fullScreenGraceSeconds || now_ - lastFullScreen_ < settings_.minSecondsBetweenFullScreen;
}

bool HouseAds::isReady(Format format, const std::string& unitId) const {
  auto it = ready_.find(unitId);
  if (it == ready_.end() || it->second != format) return false;
  return !(fullScreen(format) && (showing_ || paced()));
}

void HouseAds::show(Format format, const std::string& unitId) {
  // Paced away: answered as an ad that is not ready, as is-ready said.
  if (!showing_ && paced()) {
    // The ad stays in ready_ for a later try. While another ad is on screen the pacing test is
    // skipped, so that display gives the more exact error.
    emit({format, Event::DisplayFailed, unitId, ErrorCode::FullscreenAdNotReady});
    return;
  }
  display(format, unitId, false);
}

void HouseAds::showWithReward(Format format, const std::string& unitId) {
  display(format, unitId, format == Format::Rewarded || format == Format::RewardedInterstitial);
}

void HouseAds::display(Format format, const std::string& unitId, bool paysReward) {
  if (showing_) {
    emit({format, Event::DisplayFailed, unitId, ErrorCode::FullscreenAdAlreadyShowing});
    return;
  }
  auto it = ready_.find(unitId);
  if (!fullScreen(format) || it == ready_.end() || it->second != format) {
    emit({format, Event::DisplayFailed, unitId, ErrorCode::FullscreenAdNotReady});
    return;
  }
  ready_.erase(it);
  Showing s{format, unitId, nextCreative_++};
  s.paysReward = paysReward;
  timing(format, paysReward, s.length, s.closableAfter);
  showing_ = s;
  ++shown_;
  char at[32];
  std::snprintf(at, sizeof at, "%.1f", now_);
  runtime_.log().write(std::string("house ads: full-screen ") + formatName(format) + " shown at " + at + " s" +
                       (paysReward ? " (pays a reward)" : ""));
  runtime_.time().setHeld(true);
  runtime_.input().setTaken(true);
  emit({format, Event::Displayed, unitId});
  emit({format, Event::RevenuePaid, unitId});
}

const HouseAds::Creative& HouseAds::creative(int index) const {
  const std::size_t n = creatives_.size();
  // Walks the ring once from `index`: with three creatives and index 4 it tries 1, 2, 0. One
  // without an id is not skipped; if all are skipped or there are none, the plain one is used.
  for (std::size_t i = 0; i < n; ++i) {
    const Creative& c = creatives_[(static_cast<std::size_t>(index) + i) % n];
    if (c.id.empty() || !skip_ || !skip_(c.id)) return c;
  }
  return kPlain;
}

void HouseAds::close() {
  if (closable()) finish();
}

void HouseAds::finish() {
  // Copied because the reset below destroys the original. Time, input and showing_ are released
  // before the events, so a handler can already start another rewarded ad. The reward comes before
  // Hidden, and only if the ad ran its full length.
  Showing s = *showing_;
  showing_.reset();
  lastFullScreen_ = now_;
  runtime_.time().setHeld(false);
  runtime_.input().setTaken(false);
  if (s.paysReward && s.elapsed >= s.length) emit({s.format, Event::ReceivedReward, s.unit});
  emit({s.format, Event::Hidden, s.unit});
}

void HouseAds::createView(Format format, const std::string& unitId, Position position) {
  // One view per format: the unit id only travels with the load events, so a second unit of the
  // same format would take over this view.
  View& v = views_[static_cast<int>(format)];
  v.position = position;
  v.created = true;
  pending_.push_back({now_ + settings_.latency, format, unitId});
}

void HouseAds::setViewColour(Format format, const std::string&, engine::Color colour) {
  views_[static_cast<int>(format)].colour = colour;
}

// Asked for before the view exists (a menu starting before the SDK is ready): it shows
// as soon as it is created and loaded.
void HouseAds::showView(Format format, const std::string&) { views_[static_cast<int>(format)].visible = true; }

void HouseAds::hideView(Format format, const std::string&) { views_[static_cast<int>(format)].visible = false; }

void HouseAds::beginFrame() {
  now_ += runtime_.time().unscaledDeltaTime();
  if (!view_) {
    auto& o = runtime_.world().create("House ads");
    o.addComponent<HouseAdsView>().setInterfaceOnTop(true);
    runtime_.world().keepAcrossLoads(o);
    view_ = &o;
  }
  if (initialising_ && now_ >= initAt_) {
    initialising_ = false;
    initialized_ = true;
    runtime_.log().write(std::string("house ads: ready (") + (personalised_ ? "personalised" : "non-personalised") +
                         " ads)");
    emitInitialized();
  }
  // Answers in the order they were asked.
  std::vector<Pending> due;
  // Due requests are moved out before any is answered, because a handler may call load, which
  // appends to pending_ and would invalidate the iterator. Such a new request waits for a later
  // frame even with no latency.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->at <= now_) {
      due.push_back(*it);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& p : due) {
    const bool filled = std::uniform_real_distribution<float>(0, 1)(rng_) < settings_.fillRate;
    // State changes before the event goes out, so that a Loaded handler already finds a
    // full-screen unit in ready_.
    if (!fullScreen(p.format)) views_[static_cast<int>(p.format)].loaded = filled;
    else if (filled) ready_[p.unit] = p.format;
    emit({p.format, filled ? Event::Loaded : Event::LoadFailed, p.unit, filled ? ErrorCode::Unspecified : ErrorCode::NoFill});
  }
  if (!showing_) return;
  showing_->elapsed += runtime_.time().unscaledDeltaTime();
  if (runtime_.input().tappedWhileTaken()) close();
  // Tested again because close may just have ended the ad and emptied showing_.
  if (showing_ && showing_->elapsed >= showing_->length) finish();
}

}  // namespace kits::ads
