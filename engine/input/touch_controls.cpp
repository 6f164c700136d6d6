/*
 * Turns finger events into a stick value, a camera drag and button states. A finger is bound to
 * one control when it lands and stays bound while it moves, wherever it goes. Events change live
 * state at once; beginFrame then takes the values that stickValue, dragDelta and buttonPressed
 * return. The button vectors run parallel to layout_.buttons and share its indices. Rects stay in
 * reference pixels and are scaled at each use, so a new screen size takes effect directly.
 */
#include "engine/input/touch_controls.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Fingers are dropped before the layout changes, because a held finger stores an index into the
// old button list. The vectors are sized before showDefaultButtons, since applyShown writes to
// them by index.
void TouchControls::setLayout(TouchLayout layout) {
  reset();
  layout_ = std::move(layout);
  buttonFingers_.assign(layout_.buttons.size(), 0);
  buttonTapped_.assign(layout_.buttons.size(), false);
  buttonPressed_.assign(layout_.buttons.size(), false);
  showDefaultButtons();
}

// Takes one flag per layout button. Fingers on a hidden button are forgotten, so their later lift
// finds no entry and buttonFingers_ is not lowered twice; stick and drag fingers carry on.
void TouchControls::applyShown(std::vector<bool> shown) {
  shown_ = std::move(shown);
  for (auto it = fingers_.begin(); it != fingers_.end();) {
    if (it->second.owner == Owner::Button && !shown_[it->second.button]) {
      --buttonFingers_[it->second.button];
      it = fingers_.erase(it);
    } else {
      ++it;
    }
  }
  for (std::size_t i = 0; i < shown_.size(); ++i)
    if (!shown_[i]) buttonTapped_[i] = buttonPressed_[i] = false;
}

void TouchControls::showDefaultButtons() {
  std::vector<bool> shown(layout_.buttons.size());
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = !layout_.buttons[i].hidden;
  applyShown(std::move(shown));
}

std::vector<std::string> TouchControls::setShownButtons(const std::vector<std::string>& ids) {
  std::vector<bool> shown(layout_.buttons.size(), false);
  std::vector<std::string> unknown;
  for (const auto& id : ids) {
    auto it = std::find_if(layout_.buttons.begin(), layout_.buttons.end(),
                           [&](const TouchLayout::Button& b) { return b.id == id; });
    if (it == layout_.buttons.end()) unknown.push_back(id);
    else shown[static_cast<std::size_t>(it - layout_.buttons.begin())] = true;
  }
  applyShown(std::move(shown));
  return unknown;
}

std::vector<std::string> TouchControls::shownButtons() const {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < layout_.buttons.size(); ++i)
    if (shown_[i]) ids.push_back(layout_.buttons[i].id);
  return ids;
}

float TouchControls::scale() const {
  return std::min(screen_.x / TouchLayout::kReferenceWidth, screen_.y / TouchLayout::kReferenceHeight);
}

// On a 2400x1080 screen the scale is 1: x = 100 stays 100, while x = 1800, 120 from the
// reference's right edge, becomes 2400 - 120 = 2280.
Vec2 TouchControls::toScreen(Vec2 p) const {
  const float s = scale();
  // Anchor to the nearer edge on each axis.
  Vec2 out;
  out.x = p.x <= TouchLayout::kReferenceWidth / 2 ? p.x * s : screen_.x - (TouchLayout::kReferenceWidth - p.x) * s;
  out.y = p.y <= TouchLayout::kReferenceHeight / 2 ? p.y * s : screen_.y - (TouchLayout::kReferenceHeight - p.y) * s;
  return out;
}

Rect TouchControls::toScreen(const Rect& r) const {
  const float s = scale();
  Rect out;
  // Small rects (buttons) keep their shape and follow their centre; large ones (zones)
  // map edge by edge, so they stretch over whatever a wider screen adds.
  Vec2 c = toScreen(r.centre()), a = toScreen(r.pos), b = toScreen(r.pos + r.size);
  // The axes are decided separately. On a 2400x1080 screen a zone from x = 960 to 1920 is as wide
  // as half the reference, so its edges map to 960 and 2400.
  for (int i = 0; i < 2; ++i) {
    const float half = (i == 0 ? TouchLayout::kReferenceWidth : TouchLayout::kReferenceHeight) / 2;
    if (r.size[i] < half) {
      out.pos[i] = c[i] - r.size[i] * s / 2;
      out.size[i] = r.size[i] * s;
    } else {
      out.pos[i] = a[i];
      out.size[i] = b[i] - a[i];
    }
  }
  return out;
}

// Shown buttons are tried first, then the stick, then the drag area, so a button lying on a zone
// takes the finger. A second finger in the stick zone falls through to the drag area if that
// covers the point.
bool TouchControls::touchBegan(std::int64_t id, Vec2 pos) {
  touchEnded(id);  // a reused id means the old finger is gone
  for (std::size_t i = 0; i < layout_.buttons.size(); ++i) {
    if (shown_[i] && toScreen(layout_.buttons[i].rect).contains(pos)) {
      fingers_[id] = Finger{Owner::Button, i, pos};
      ++buttonFingers_[i];
      buttonTapped_[i] = true;
      return true;
    }
  }
  if (layout_.stick.enabled && stickFinger_ < 0 && toScreen(layout_.stick.zone).contains(pos)) {
    fingers_[id] = Finger{Owner::Stick, 0, pos};
    stickFinger_ = id;
    stickActive_ = true;
    stickCentre_ = pos;
    stickKnob_ = Vec2(0, 0);
    return true;
  }
  if (layout_.drag.enabled && toScreen(layout_.drag.zone).contains(pos)) {
    fingers_[id] = Finger{Owner::Drag, 0, pos};
    return true;
  }
  return false;
}

void TouchControls::touchMoved(std::int64_t id, Vec2 pos) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  Finger& f = it->second;
  if (f.owner == Owner::Stick) {
    Vec2 off = pos - stickCentre_;
    const float r = layout_.stick.radius * scale();
    const float len = glm::length(off);
    // The knob stops at the rim but keeps its direction: with radius 120 at scale 0.5, an offset
    // of (90, 0) becomes (60, 0).
    if (len > r && len > 0) off *= r / len;
    stickKnob_ = off;
  } else if (f.owner == Owner::Drag) {
    dragAccum_ += pos - f.last;
  }
  f.last = pos;
}

void TouchControls::touchEnded(std::int64_t id) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  const Finger f = it->second;
  fingers_.erase(it);
  if (f.owner == Owner::Stick) {
    stickFinger_ = -1;
    stickActive_ = false;
    stickKnob_ = Vec2(0, 0);
  } else if (f.owner == Owner::Button) {
    --buttonFingers_[f.button];
  }
}

void TouchControls::reset() {
  fingers_.clear();
  stickFinger_ = -1;
  stickActive_ = false;
  stickKnob_ = dragAccum_ = Vec2(0, 0);
  std::fill(buttonFingers_.begin(), buttonFingers_.end(), 0);
  std::fill(buttonTapped_.begin(), buttonTapped_.end(), false);
}

void TouchControls::beginFrame() {
  // A tap shorter than a frame still shows as pressed for one frame.
  for (std::size_t i = 0; i < buttonPressed_.size(); ++i) {
    buttonPressed_[i] = buttonFingers_[i] > 0 || buttonTapped_[i];
    buttonTapped_[i] = false;
  }
  stickValue_ = Vec2(0, 0);
  const float r = layout_.stick.radius * scale();
  if (stickActive_ && r > 0) {
    Vec2 v(stickKnob_.x / r, -stickKnob_.y / r);
    const float len = glm::length(v);
    const float dz = layout_.stick.deadZone;
    // Travel past the dead zone is stretched back to the full 0..1, so the value starts from 0
    // without a jump: with deadZone 0.1 a length of 0.55 gives 0.45 / 0.9 = 0.5.
    if (len > dz && len > 0) stickValue_ = v * (std::min(len, 1.0f) - dz) / ((1.0f - dz) * len);
  }
  const float s = scale();
  dragDelta_ = s > 0 ? Vec2(dragAccum_.x / s, -dragAccum_.y / s) : Vec2(0, 0);
  dragAccum_ = Vec2(0, 0);
}

bool TouchControls::buttonPressed(std::size_t index) const {
  return index < buttonPressed_.size() && buttonPressed_[index];
}

TouchControls::StickView TouchControls::stickView() const {
  StickView v;
  v.enabled = layout_.stick.enabled;
  v.active = stickActive_;
  v.centre = stickActive_ ? stickCentre_ : toScreen(layout_.stick.rest);
  v.knobOffset = stickActive_ ? stickKnob_ : Vec2(0, 0);
  v.radius = layout_.stick.radius * scale();
  v.zone = toScreen(layout_.stick.zone);
  return v;
}

// The views point into layout_, so they must not be kept past a setLayout. A held button is
// reported as pressed even before beginFrame has run.
std::vector<TouchControls::ButtonView> TouchControls::buttonViews() const {
  std::vector<ButtonView> out;
  out.reserve(layout_.buttons.size());
  for (std::size_t i = 0; i < layout_.buttons.size(); ++i)
    if (shown_[i])
      out.push_back({&layout_.buttons[i], toScreen(layout_.buttons[i].rect), buttonFingers_[i] > 0 || buttonPressed_[i]});
  return out;
}

}  // namespace engine
