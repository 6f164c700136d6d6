/*
 * Turns input events that arrive at any moment into one consistent state per frame. Device and
 * injected calls only store raw state, accumulate movement and note short taps; beginFrame() then
 * folds all of that into the sets, maps and arrays the readers query. Its order matters: mouse,
 * pads and touches are settled first, then physical keys, then keys with their extra bindings,
 * then named buttons and axes, since each stage reads the ones before it. The previous frame's
 * sets are kept beside the new ones, and pressed and released edges come from comparing the two.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

namespace engine {

Input::Input() = default;

// An unknown name and an idle axis both read 0, because beginFrame() stores only axes with a
// nonzero value.
float Input::axis(std::string_view name) const {
  if (playHeld_) return 0;
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

bool Input::buttonDown(std::string_view name) const {
  return !playHeld_ && buttons_.count(name) && !prevButtons_.count(name);
}
bool Input::buttonUp(std::string_view name) const {
  return !playHeld_ && !buttons_.count(name) && prevButtons_.count(name);
}

// --- Injected ---

void Input::setKey(int code, bool held) {
  if (held) rawKeys_.insert(code);
  else rawKeys_.erase(code);
}

void Input::setAxis(std::string_view name, float value) {
  value = std::clamp(value, -1.0f, 1.0f);
  // A zero must be erased, not stored: beginFrame() copies each entry of rawAxes_ over the bound
  // value, so a stored 0 would pin the axis at rest and mute the devices.
  if (value == 0.0f) {
    if (auto it = rawAxes_.find(name); it != rawAxes_.end()) rawAxes_.erase(it);
  } else {
    rawAxes_[std::string(name)] = value;
  }
}

void Input::setButton(std::string_view name, bool held) {
  if (held) rawButtons_.insert(std::string(name));
  else if (auto it = rawButtons_.find(name); it != rawButtons_.end()) rawButtons_.erase(it);
}

// Writes straight into this frame's sets, so it has to run after beginFrame(); before it, the code
// would be moved into the previous-frame sets and show as a release. The next beginFrame()
// rebuilds both sets from the sources, which ends the tap. Named buttons are already resolved by
// then and do not see it.
void Input::tapKeyThisFrame(int code) {
  if (taken_) return;
  physical_.insert(code);
  held_.insert(code);
}

void Input::releaseAll() {
  rawKeys_.clear();
  rawAxes_.clear();
  rawButtons_.clear();
}

// --- Devices ---

void Input::deviceKey(int code, bool down) {
  if (down) {
    // Held at the last frame, let go and pressed again before the next: a new press.
    if (physical_.count(code) && !deviceKeys_.count(code)) repressedKeys_.insert(code);
    deviceKeys_.insert(code);
    // Kept apart from deviceKeys_ so that a release before the next frame cannot erase the press;
    // beginFrame() merges both sets and then empties this one.
    tappedKeys_.insert(code);
  } else {
    deviceKeys_.erase(code);
  }
}

bool Input::mouseClaimed() const {
  return std::any_of(mouse_.begin(), mouse_.end(), [](const MouseButtonState& m) { return m.down && m.claimed; });
}

void Input::deviceMouseMotion(Vec2 position, Vec2 delta, bool look) {
  mousePosRaw_ = position;
  // Several motions can arrive within one frame, so they are summed. This total counts all
  // movement, while mouseLookAcc_ takes only what may turn the camera.
  mouseDeltaAcc_ += delta;
  if (touchMode_) {
    if (mouse_[idx(MouseButton::Left)].down) deviceTouch(kMouseFinger, TouchPhase::Moved, position);
    return;  // the pointer is a finger: it turns the camera through the drag area only
  }
  // Dragging something on the interface must not turn the camera.
  if (look && !mouseClaimed()) mouseLookAcc_ += delta;
}

void Input::deviceMouseButton(MouseButton b, bool down, Vec2 position) {
  mousePosRaw_ = position;
  MouseButtonState& m = mouse_[idx(b)];
  if (touchMode_ && b == MouseButton::Left) {
    // Only a change of state starts or ends the finger, so a repeated press does not begin a
    // second touch.
    if (down != m.down) deviceTouch(kMouseFinger, down ? TouchPhase::Began : TouchPhase::Ended, position);
    m.down = down;
    m.claimed = true;  // the finger has it; it fires nothing as a mouse button
    if (down) m.tappedRaw = true;
    return;
  }
  if (down) {
    // The first press decides who owns the button until it is released; a repeated press must not
    // run the hit test again at a new position.
    if (m.down) return;
    m.down = true;
    m.claimed = !pointerCaptured_ && uiHitTest && uiHitTest(position);
    m.tappedRaw = true;
    // A claimed press sets only tappedRaw, so mouseButtonRaw() reports it while mouseButton()
    // stays false.
    if (!m.claimed) m.tapped = true;
  } else {
    m.down = false;
  }
}

void Input::deviceMouseWheel(float notches) { wheelAcc_ += notches; }

void Input::deviceTouch(std::int64_t id, TouchPhase phase, Vec2 position) {
  if (phase == TouchPhase::Began) {
    // The switch comes before the touch is recorded because setTouchMode() resets the on-screen
    // controls, and this finger may be about to start one.
    if (id != kMouseFinger && !touchMode_) setTouchMode(true);
    RawTouch t;
    t.position = t.reported = position;
    t.overUi = uiHitTest && uiHitTest(position);
    rawTouches_[id] = t;
    if (touchMode_ && !t.overUi) touch_.touchBegan(id, position);
    return;
  }
  auto it = rawTouches_.find(id);
  // Moves and ends are ignored for an id with no recorded beginning.
  if (it == rawTouches_.end()) return;
  it->second.position = position;
  if (phase == TouchPhase::Moved) {
    touch_.touchMoved(id, position);
  } else if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
    // The lift may come at a new position, so the controls get that last movement before the
    // finger ends.
    touch_.touchMoved(id, position);
    touch_.touchEnded(id);
    // The record stays until beginFrame() has reported the end to readers, and is erased there.
    it->second.endPending = true;
    it->second.canceled = phase == TouchPhase::Canceled;
  }
}

void Input::devicePadAdded(int pad) { pads_.try_emplace(pad); }
void Input::devicePadRemoved(int pad) { pads_.erase(pad); }

void Input::devicePadButton(int pad, PadButton b, bool down) {
  const int i = static_cast<int>(b);
  if (i < 0 || i >= kPadButtons) return;
  pads_[pad].buttons[i] = down;
  // Taps are shared by all pads, just as padHeld_ is, so a press and release between two frames
  // still shows for one frame.
  if (down) padTapped_[i] = true;
}

void Input::devicePadAxis(int pad, PadAxis a, float value) {
  const int i = static_cast<int>(a);
  if (i < 0 || i >= kPadAxes) return;
  pads_[pad].axes[i] = std::clamp(value, -1.0f, 1.0f);
}

void Input::releaseDevices() {
  deviceKeys_.clear();
  for (auto& m : mouse_) m.down = false;
  // Each pad is reset in place rather than removed, so it still counts as connected.
  for (auto& [id, p] : pads_) p = Pad{};
  for (auto& [id, t] : rawTouches_) {
    // A finger that had already lifted keeps its own ending; the others are reported as canceled.
    if (!t.endPending) t.endPending = t.canceled = true;
  }
  touch_.reset();
  mouseDeltaAcc_ = mouseLookAcc_ = Vec2(0, 0);
  wheelAcc_ = 0;
}

void Input::setTouchMode(bool on) {
  // Without this check, setting the same mode again would reset the controls under the player's
  // fingers.
  if (on == touchMode_) return;
  touchMode_ = on;
  touch_.reset();
  // Fingers already down do not start controls halfway through a gesture.
  auto& left = mouse_[idx(MouseButton::Left)];
  left.down = left.claimed = false;
  if (auto it = rawTouches_.find(kMouseFinger); it != rawTouches_.end()) it->second.endPending = true;
}

// --- Bindings ---

void Input::setBindings(InputBindings defaults) {
  defaults_ = std::move(defaults);
  bindings_ = defaults_;
}

bool Input::rebindAxis(std::string_view name, AxisBinding b) {
  auto it = bindings_.axes.find(name);
  if (it == bindings_.axes.end()) return false;
  it->second = std::move(b);
  return true;
}

bool Input::rebindButton(std::string_view name, ButtonBinding b) {
  auto it = bindings_.buttons.find(name);
  if (it == bindings_.buttons.end()) return false;
  it->second = std::move(b);
  return true;
}

void Input::rebindKey(int code, std::vector<InputSource> extra) {
  // An empty list removes the entry, leaving the key with its physical sources alone.
  if (extra.empty()) bindings_.keys.erase(code);
  else bindings_.keys[code] = std::move(extra);
}

// --- The frame ---

bool Input::held(const InputSource& s) const {
  switch (s.kind) {
    case InputSource::Kind::Key: return physical_.count(s.code) > 0;
    case InputSource::Kind::Mouse: return s.code >= 0 && s.code < kMouseButtons && mouse_[s.code].held;
    case InputSource::Kind::PadButton: return s.code >= 0 && s.code < kPadButtons && padHeld_[s.code];
    case InputSource::Kind::PadAxis:
    // The comparison is signed, so only the positive direction counts: a trigger at 0.6 is held, a
    // stick at -0.9 is not.
    case InputSource::Kind::Pointer: return analog(s, 0) > 0.5f;
  }
  return false;
}

float Input::analog(const InputSource& s, float deadZone) const {
  if (s.kind == InputSource::Kind::PadAxis) {
    if (s.code < 0 || s.code >= kPadAxes) return 0;
    const float v = padAxes_[s.code], a = std::fabs(v);
    if (a <= deadZone) return 0;
    // Rescaling makes the value grow from 0 at the edge of the dead zone instead of jumping. With
    // a dead zone of 0.2, -0.6 gives (0.6 - 0.2) / 0.8 = 0.5, returned as -0.5. A dead zone of 1
    // never reaches this division, since pad values are clamped to 1 and return above.
    return std::copysign((std::min(a, 1.0f) - deadZone) / (1.0f - deadZone), v);
  }
  // held() calls back into this method only for pad axes and pointer sources, so the two cannot
  // recurse endlessly.
  if (s.kind != InputSource::Kind::Pointer) return held(s) ? 1.0f : 0.0f;
  switch (static_cast<PointerAxis>(s.code)) {
    case PointerAxis::MouseX: return mouseLook_.x;
    // Mouse deltas have y down, while analog sources read up as positive.
    case PointerAxis::MouseY: return -mouseLook_.y;
    case PointerAxis::Wheel: return wheel_;
    case PointerAxis::StickX: return touchMode_ ? touch_.stickValue().x : 0.0f;
    case PointerAxis::StickY: return touchMode_ ? touch_.stickValue().y : 0.0f;
    case PointerAxis::DragX: return touchMode_ ? touch_.dragDelta().x : 0.0f;
    case PointerAxis::DragY: return touchMode_ ? touch_.dragDelta().y : 0.0f;
    case PointerAxis::Count: break;
  }
  return 0;
}

// Before the frame's device state is taken in: what arrived since the last frame.
void Input::noteDevice() {
  const bool mouse = std::any_of(mouse_.begin(), mouse_.end(), [](const MouseButtonState& m) { return m.tappedRaw || m.tapped; }) ||
                     mouseDeltaAcc_ != Vec2(0, 0) || wheelAcc_ != 0;
  bool finger = false;
  for (const auto& [id, t] : rawTouches_) finger = finger || (t.beganPending && id != kMouseFinger);
  bool pad = std::any_of(padTapped_.begin(), padTapped_.end(), [](bool b) { return b; });
  for (int i = 0; i < kPadAxes; ++i) {  // a stick or trigger pushed past half way since the last frame
    float now = 0;
    for (const auto& [id, p] : pads_) now = std::max(now, std::fabs(p.axes[i]));
    // padAxes_ still holds the last frame's values here, so only the crossing counts: 0.4 to 0.7
    // does, 0.7 to 0.9 does not.
    pad = pad || (now > 0.5f && std::fabs(padAxes_[i]) <= 0.5f);
  }
  if (finger || (touchMode_ && mouse)) lastDevice_ = InputDevice::Touch;
  else if (!tappedKeys_.empty() || mouse) lastDevice_ = InputDevice::Keyboard;
  else if (pad) lastDevice_ = InputDevice::Gamepad;
}

void Input::beginFrame() {
  tappedWhileTaken_ = false;
  // Has to run before the accumulators, tap flags and padAxes_ are overwritten below, because it
  // judges the device from them.
  noteDevice();
  touch_.beginFrame();

  // Mouse.
  mousePos_ = mousePosRaw_;
  mouseDelta_ = mouseDeltaAcc_;
  mouseLook_ = mouseLookAcc_;
  wheel_ = wheelAcc_;
  mouseDeltaAcc_ = mouseLookAcc_ = Vec2(0, 0);
  wheelAcc_ = 0;
  for (auto& m : mouse_) {
    m.wasHeld = m.held;
    // A click made and released between frames has down false but tapped true, so it is held for
    // this frame; on the next one held is false and wasHeld true, which reads as the release.
    m.held = (m.down && !m.claimed) || m.tapped;
    m.rawHeld = m.down || m.tappedRaw;
    m.tapped = m.tappedRaw = false;
  }

  // Gamepads: a button held on any pad; per axis, the pad pushed furthest.
  prevPadHeld_ = padHeld_;
  padHeld_ = padTapped_;
  padTapped_.fill(false);
  padAxes_.fill(0);
  for (auto& [id, p] : pads_) {
    for (int i = 0; i < kPadButtons; ++i) padHeld_[i] = padHeld_[i] || p.buttons[i];
    for (int i = 0; i < kPadAxes; ++i)
      if (std::fabs(p.axes[i]) > std::fabs(padAxes_[i])) padAxes_[i] = p.axes[i];
  }

  // Touches.
  touches_.clear();
  for (auto it = rawTouches_.begin(); it != rawTouches_.end();) {
    RawTouch& r = it->second;
    Touch t{it->first, r.position, r.position - r.reported, TouchPhase::Stationary, r.overUi};
    bool erase = false;
    if (r.beganPending) {
      // A tap within one frame shows Began now and Ended next frame.
      t.phase = TouchPhase::Began;
      r.beganPending = false;
    } else if (r.endPending) {
      t.phase = r.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      erase = true;
    } else if (t.delta != Vec2(0, 0)) {
      t.phase = TouchPhase::Moved;
    }
    // The next delta is measured from here, so several moves between frames add up to one.
    r.reported = r.position;
    touches_.push_back(t);
    it = erase ? rawTouches_.erase(it) : std::next(it);
  }

  // Keys: devices, injected, and the on-screen buttons bound to key codes.
  prevPhysical_ = std::move(physical_);
  physical_ = deviceKeys_;
  physical_.insert(tappedKeys_.begin(), tappedKeys_.end());
  tappedKeys_.clear();
  if (!injectedRouted_) physical_.insert(rawKeys_.begin(), rawKeys_.end());
  const auto& layoutButtons = touch_.layout().buttons;
  if (touchMode_)
    for (std::size_t i = 0; i < layoutButtons.size(); ++i)
      if (layoutButtons[i].key && touch_.buttonPressed(i)) physical_.insert(layoutButtons[i].key);

  prevHeld_ = std::move(held_);
  held_ = physical_;
  for (int code : repressedKeys_) {
    // The key was down in the last frame and is down now, which would show no edge. Removing it
    // from the previous sets makes it read as newly pressed.
    prevPhysical_.erase(code);
    prevHeld_.erase(code);
  }
  repressedKeys_.clear();
  // held() looks keys up in physical_, not in held_, so a key added by one binding does not
  // trigger another.
  for (const auto& [code, extra] : bindings_.keys)
    if (std::any_of(extra.begin(), extra.end(), [&](const InputSource& s) { return held(s); })) held_.insert(code);

  // Named buttons. Keys count with what the key bindings add (a gamepad attack).
  auto heldWithKeys = [&](const InputSource& s) {
    return s.kind == InputSource::Kind::Key ? held_.count(s.code) > 0 : held(s);
  };
  prevButtons_ = std::move(buttons_);
  buttons_.clear();
  if (!injectedRouted_) buttons_ = rawButtons_;
  for (const auto& [name, b] : bindings_.buttons)
    if (std::any_of(b.inputs.begin(), b.inputs.end(), heldWithKeys)) buttons_.insert(name);
  if (touchMode_)
    for (std::size_t i = 0; i < layoutButtons.size(); ++i)
      if (!layoutButtons[i].button.empty() && touch_.buttonPressed(i)) buttons_.insert(layoutButtons[i].button);

  // Named axes.
  axes_.clear();
  for (const auto& [name, a] : bindings_.axes) {
    float level = 0, delta = 0;
    // Opposite keys held together cancel out to 0.
    if (std::any_of(a.positive.begin(), a.positive.end(), heldWithKeys)) level += 1;
    if (std::any_of(a.negative.begin(), a.negative.end(), heldWithKeys)) level -= 1;
    for (const auto& an : a.analog) {
      float v = analog(an.source, a.deadZone) * an.scale * (an.invert ? -1.0f : 1.0f);
      (an.source.delta() ? delta : level) += v;
    }
    if (touchMode_)
      for (std::size_t i = 0; i < layoutButtons.size(); ++i)
        if (layoutButtons[i].axis == name && touch_.buttonPressed(i)) level += 1;
    // Only the level is limited: a key (1) and a stick (0.7) give 1, and a scaled mouse delta of
    // 1.2 on top makes 2.2.
    const float v = std::clamp(level, -1.0f, 1.0f) + delta;
    if (v != 0.0f) axes_[name] = v;
  }
  // Assignment, not addition: an injected value replaces the bound one, and also works for a name
  // that has no binding.
  if (!injectedRouted_)
    for (const auto& [name, v] : rawAxes_) axes_[name] = v;

  // The first thing pressed, for rebinding menus.
  pressedThisFrame_.reset();
  // Injected keys are skipped unless they are routed through a device. Among several new keys the
  // lowest code wins, and keys come before mouse buttons, which come before pad buttons.
  for (int code : physical_)
    if (!prevPhysical_.count(code) && (injectedRouted_ || !rawKeys_.count(code))) {
      pressedThisFrame_ = InputSource{InputSource::Kind::Key, code};
      break;
    }
  for (int i = 0; i < kMouseButtons && !pressedThisFrame_; ++i)
    if (mouse_[i].held && !mouse_[i].wasHeld) pressedThisFrame_ = InputSource{InputSource::Kind::Mouse, i};
  for (int i = 0; i < kPadButtons && !pressedThisFrame_; ++i)
    if (padHeld_[i] && !prevPadHeld_[i]) pressedThisFrame_ = InputSource{InputSource::Kind::PadButton, i};
  // Comes last, because hideFromGame() needs the finished frame to detect a tap before it wipes
  // what the game could read.
  if (taken_) hideFromGame();
}

void Input::hideFromGame() {
  bool mouseDown = false;
  for (auto& m : mouse_) mouseDown = mouseDown || m.rawHeld;
  tappedWhileTaken_ = pressedThisFrame_.has_value() || (mouseDown && !mouseWasDownWhileTaken_) ||
                      std::any_of(touches_.begin(), touches_.end(), [](const Touch& t) { return t.phase == TouchPhase::Began; });
  mouseWasDownWhileTaken_ = mouseDown;
  pressedThisFrame_.reset();
  // physical_ and prevPhysical_ are left alone: keyPressed() checks taken_ itself, and the next
  // frame needs physical_ to tell a key still down from a new press.
  held_.clear();
  prevHeld_.clear();
  buttons_.clear();
  prevButtons_.clear();
  axes_.clear();
  touches_.clear();
  mouseDelta_ = mouseLook_ = Vec2(0, 0);
  wheel_ = 0;
  for (auto& m : mouse_) m.held = m.wasHeld = m.rawHeld = false;
  padHeld_.fill(false);
  prevPadHeld_.fill(false);
  padAxes_.fill(0);
}

}  // namespace engine
