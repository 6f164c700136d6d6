/*
 * Draws the ad state that HouseAds holds, in immediate mode: nothing is kept here between calls,
 * so position, countdown and text are worked out afresh on each interface pass. The banner and
 * medium rectangle go first and the full-screen ad last, which puts its backdrop over them. Sizes
 * are written for a screen 720 lines high and multiplied by one scale. Taps and timing are not
 * handled here; the drawn areas are only reported to the UI service when there is one.
 */
#include "kits/ads/house_ads_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/runtime/runtime.h"
#include "engine/ui/immediate.h"
#include "engine/ui/ui_service.h"
#include "kits/ads/house_ads.h"

namespace kits::ads {

namespace {

using engine::Color;
using engine::Rect;
using engine::Vec2;
using engine::Text;

const Color kGold{1.0f, 0.78f, 0.2f, 1}, kWhite{1, 1, 1, 1}, kDim{0.75f, 0.75f, 0.8f, 1};

// Coordinates run from the top left corner with y downwards. The starting value of `at` is already
// the TopCenter answer, so that case only breaks; the margin has no effect on an axis that is
// centred.
Rect placed(Position p, Vec2 size, Vec2 screen, float margin) {
  Vec2 at{(screen.x - size.x) * 0.5f, margin};
  switch (p) {
    case Position::TopLeft: at = {margin, margin}; break;
    case Position::TopRight: at = {screen.x - size.x - margin, margin}; break;
    case Position::Centered: at = (screen - size) * 0.5f; break;
    case Position::CenterLeft: at = {margin, (screen.y - size.y) * 0.5f}; break;
    case Position::CenterRight: at = {screen.x - size.x - margin, (screen.y - size.y) * 0.5f}; break;
    case Position::BottomCenter: at = {(screen.x - size.x) * 0.5f, screen.y - size.y - margin}; break;
    case Position::TopCenter: break;
  }
  return {at, size};
}

void drawView(const HouseAds& ads, Format f, Vec2 size, Vec2 screen, float unit, engine::UiService* ui) {
  const HouseAds::View& v = ads.view(f);
  if (!v.created || !v.loaded || !v.visible) return;
  // A banner sits flush with its screen edge; the rectangle keeps 12 reference pixels away.
  const Rect r = placed(v.position, size, screen, f == Format::Banner ? 0 : 12 * unit);
  if (ui) ui->reportControl(f == Format::Banner ? "banner" : "mrec", "ad", r);
  engine::ui::drawRect(r, v.colour);
  const HouseAds::Creative& c = ads.viewCreative(f);
  const float pad = 8 * unit;
  engine::ui::drawText({r.pos + Vec2(pad, pad), r.size - Vec2(2 * pad, 2 * pad)}, c.headline + ": " + c.body,
                       18 * unit, kWhite, Text::Align::Centre, Text::VAlign::Middle);
  engine::ui::drawText({r.pos + Vec2(r.size.x - 30 * unit, 2 * unit), {28 * unit, 14 * unit}}, "Ad", 12 * unit, kDim,
                       Text::Align::Right);
}

}  // namespace

void HouseAdsView::onInterface() {
  if (!world().runtime()) return;
  auto* ads = runtime().service<HouseAds>();
  if (!ads) return;
  const Vec2 screen = runtime().input().screenSize();
  // A zero height would make the scale below zero and collapse every size.
  if (screen.x <= 0 || screen.y <= 0) return;
  const float unit = screen.y / 720.0f;  // reference pixels, as the canvas uses

  // A full banner (468 x 60 at 720 lines) leaves the top corners to the game's own display.
  auto* ui = runtime().service<engine::UiService>();
  // The cap matters on upright screens: at 720 x 1280 the scale is 1.78 and 468 units come to 832
  // pixels, so the banner is cut to 720.
  drawView(*ads, Format::Banner, {std::min(screen.x, 468 * unit), 60 * unit}, screen, unit, ui);
  drawView(*ads, Format::MRec, {300 * unit, 250 * unit}, screen, unit, ui);

  const auto& s = ads->showing();
  if (!s) return;
  if (ui) ui->reportControl("fullScreen", "ad", {{0, 0}, screen});
  engine::ui::drawRect({{0, 0}, screen}, {0.02f, 0.02f, 0.05f, 0.92f});
  const Vec2 card{std::min(screen.x - 40 * unit, 760 * unit), 420 * unit};
  const Rect r{(screen - card) * 0.5f, card};
  engine::ui::drawRect(r, {0.1f, 0.1f, 0.16f, 1});
  engine::ui::drawRect({r.pos, {r.size.x, 6 * unit}}, kGold);
  const HouseAds::Creative& c = ads->creative(s->creative);
  const float pad = 32 * unit;
  engine::ui::drawText({r.pos + Vec2(pad, pad), {r.size.x - 2 * pad, 70 * unit}}, c.headline, 48 * unit, kGold,
                       Text::Align::Centre);
  engine::ui::drawText({r.pos + Vec2(pad, pad + 90 * unit), {r.size.x - 2 * pad, 160 * unit}}, c.body, 28 * unit, kWhite,
                       Text::Align::Centre);
  const bool rewarded = s->paysReward;
  // Counts to `closableAfter` while the ad is locked, then to `length`. Rounding up shows 1 with
  // 0.2 s left, so 0 appears only once the moment is reached, and "Close in 0 s" never does.
  const int left = static_cast<int>(std::ceil(std::max(0.0f, (ads->closable() ? s->length : s->closableAfter) - s->elapsed)));
  std::string status;
  if (rewarded) status = left > 0 ? "Reward in " + std::to_string(left) + " s" : "Reward earned";
  else status = ads->closable() ? "Tap to close" : "Close in " + std::to_string(left) + " s";
  engine::ui::drawText({r.pos + Vec2(pad, r.size.y - 110 * unit), {r.size.x - 2 * pad, 44 * unit}}, status, 32 * unit,
                       kWhite, Text::Align::Centre);
  engine::ui::drawText({r.pos + Vec2(pad, r.size.y - 52 * unit), {r.size.x - 2 * pad, 30 * unit}},
                       std::string("Ad · ") + (ads->personalised() ? "personalised" : "not personalised"), 20 * unit,
                       kDim, Text::Align::Centre);
}

}  // namespace kits::ads
