/*
 * Flattens the live canvases into elements_, one list in paint order, and answers hit tests,
 * presses, focus moves and drawing from it. Entry points that need positions call layout() first,
 * while topAt() and buttonAt() only read the list, so their callers must have laid out already.
 * Each frame beginFrame() turns mouse and touches into pointer calls and then runs the focus;
 * draw() paints the list and leaves an immediate target that endFrame() removes. Pointers and
 * focus keep a Ref to their button and test it again before use, because objects can go between
 * frames.
 */
#include "engine/ui/ui_service.h"

#include <imgui.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/input/keys.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/immediate.h"
#include "engine/ui/immediate_target.h"
#include "engine/ui/painter.h"
#include "engine/ui/text.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"

namespace engine {

namespace {

// Named, so the destructor can tell its own hook from one installed later.
struct HitHook {
  UiService* self;
  bool operator()(Vec2 p) const { return self->hitTest(p); }
};

// Multiplies alpha as well as colour: an image at alpha 0.5 under a tint at alpha 0.5 ends at
// 0.25, and opaque white changes nothing.
Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

UiService::UiService(Runtime& runtime) : runtime_(runtime) { runtime_.input().uiHitTest = HitHook{this}; }

// Clears the raw pointers to this service held by the registered canvases and by the input's hook;
// the runtime's input must still exist here.
UiService::~UiService() {
  for (Canvas* c : canvases_) c->service_ = nullptr;
  auto& hook = runtime_.input().uiHitTest;
  // target() gives null when the hook is empty or holds another callable, and the self check
  // spares a hook that belongs to another UiService.
  if (auto* h = hook.target<HitHook>(); h && h->self == this) hook = nullptr;
  ui::clearImmediateTarget();
}

// A size with a zero or negative side is ignored and the last usable one stays, since every canvas
// scale is worked out from it.
void UiService::setScreenSize(Vec2 size) {
  if (size.x > 0 && size.y > 0) screen_ = size;
}

void UiService::add(Canvas& c) { canvases_.push_back(&c); }

void UiService::remove(Canvas& c) { canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &c), canvases_.end()); }

// --- Layout ---

void UiService::layout() {
  // Any Element pointer taken from topAt() dies here, so none may be kept across a call that lays
  // out.
  elements_.clear();
  std::vector<Canvas*> order = canvases_;
  // Stable, so canvases of equal drawOrder keep the order in which they were added. With A at 5,
  // then B and C at 0, the result is B, C, A: A is painted last and hit first.
  std::stable_sort(order.begin(), order.end(), [](Canvas* a, Canvas* b) { return a->drawOrder < b->drawOrder; });
  for (Canvas* c : order) {
    if (!c->isLive()) continue;
    bool nested = false;  // laid out as part of the outer canvas
    // A nested canvas is reached by the walk of the outer one; walking it here too would list its
    // elements twice and stretch it over the whole screen.
    for (SceneObject* p = c->object().parent(); p && !nested; p = p->parent())
      if (auto* outer = p->getComponent<Canvas>(); outer && outer->isLive()) nested = true;
    if (nested) continue;
    walk(c->object(), Rect{{0, 0}, screen_}, c->scaleFor(screen_), nullptr, true);
  }
}

// Adds an object before its children, which is what makes the list run from back to front. Rect,
// scale and button go down by value, so one branch can't affect its siblings, and an inactive
// object ends its whole branch.
void UiService::walk(SceneObject& o, const Rect& parent, float scale, Button* button, bool isRoot) {
  if (!o.activeInHierarchy()) return;
  Rect r = parent;
  if (auto* ur = o.getComponent<UiRect>()) {
    if (!isRoot) r = ur->place(parent, scale);  // the canvas itself is the whole screen
    // Set for the canvas root too. An object skipped as inactive keeps the rect from its last
    // layout.
    ur->screenRect_ = r;
  }
  // The nearest button wins even when it is disabled, so a dead button inside a live one does not
  // pass its presses outward; pointerDown() checks whether it can be used.
  if (auto* b = o.getComponent<Button>()) button = b;
  Element e{&o, r, scale, o.getComponent<UiImage>(), o.getComponent<Text>(), button, false};
  // A component that is not live neither draws nor takes presses, but the element stays listed, so
  // rectOf() still finds it and its children are still placed.
  if (e.image && !e.image->isLive()) e.image = nullptr;
  if (e.text && !e.text->isLive()) e.text = nullptr;
  // A Button alone takes no presses: it needs an image or text with hitTarget, on itself or on a
  // descendant that has no nearer button.
  e.target = (e.image && e.image->hitTarget) || (e.text && e.text->hitTarget);
  elements_.push_back(e);
  for (SceneObject* ch : o.children()) walk(*ch, r, scale, button, false);
}

std::optional<Rect> UiService::rectOf(const SceneObject& object) {
  layout();
  for (const Element& e : elements_)
    if (e.object == &object) return e.rect;
  return std::nullopt;
}

// Searches from the back of the list, so what is painted last is hit first. The result is valid
// until the next layout().
const UiService::Element* UiService::topAt(Vec2 pos) const {
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
    if (it->target && it->rect.contains(pos)) return &*it;
  return nullptr;
}

// Only the top target counts: a panel without a button gives null, even with a button right
// beneath it.
Button* UiService::buttonAt(Vec2 pos) const {
  const Element* e = topAt(pos);
  return e ? e->button : nullptr;
}

bool UiService::hitTest(Vec2 pos) {
  if (overlayHitTest && overlayHitTest(pos)) return true;
  layout();
  return topAt(pos) != nullptr;
}

// Gives the object that carries the image or text, which may be a button's label and not the
// button itself.
SceneObject* UiService::targetAt(Vec2 pos) {
  layout();
  const Element* e = topAt(pos);
  return e ? e->object : nullptr;
}

// --- Controls on screen ---

void UiService::reportControl(std::string name, std::string kind, const Rect& rect) {
  reported_.push_back({std::move(name), std::move(kind), rect});
}

std::vector<ScreenControl> UiService::controls() {
  std::vector<ScreenControl> out;
  const Input& in = runtime_.input();
  if (in.touchMode()) {  // drawn under the canvases
    const TouchControls& tc = in.touchControls();
    // The stick is reported as the square round its circle: centre (200, 800) with radius 90 gives
    // position (110, 710) and size 180 by 180.
    if (const auto stick = tc.stickView(); stick.enabled && stick.radius > 0)
      out.push_back({"stick", "stick", {stick.centre - Vec2(stick.radius), Vec2(2 * stick.radius)}});
    for (const auto& v : tc.buttonViews()) out.push_back({v.button->id, "touchButton", v.rect});
  }
  layout();
  // An element whose ancestor is already listed is part of it (a label on its button,
  // a bar in its frame); a button is listed whatever holds it, so dialogues can be tapped.
  std::vector<const SceneObject*> listed;
  // Works in a single pass because parents come before their children in elements_, so a listed
  // ancestor is already in the list.
  const auto inListed = [&](const SceneObject& o) {
    for (const SceneObject* p = o.parent(); p; p = p->parent())
      if (std::find(listed.begin(), listed.end(), p) != listed.end()) return true;
    return false;
  };
  for (const Element& e : elements_) {
    // e.button is inherited by everything under a button; only the object that carries it counts
    // as the button.
    const bool ownButton = e.button && &e.button->object() == e.object;
    const bool drawnImage = e.image && e.image->colour.a > 0;
    const bool drawnText = e.text && !e.text->text.empty() && e.text->colour.a > 0;
    // A button is listed even when nothing of it is drawn. A transparent image or an empty text
    // gets no kind and is not listed, so its children can still be listed on their own.
    const char* kind = ownButton ? "button" : drawnImage ? "box" : drawnText ? "text" : nullptr;
    if (!kind || (!ownButton && inListed(*e.object))) continue;
    if (!ownButton && e.button) continue;  // a button's own label or icon
    listed.push_back(e.object);
    out.push_back({e.object->name(), kind, e.rect, ownButton && e.button == focus_.get()});
  }
  out.insert(out.end(), reported_.begin(), reported_.end());
  return out;
}

bool UiService::coversScreen() {
  layout();
  // One element has to cover the screen alone; two halves side by side don't count. On a 1920 wide
  // screen a right edge at 1919.6 passes and one at 1919.4 does not.
  constexpr float kSlack = 0.5f;  // the canvas's scaling may round a full rect by a fraction of a pixel
  for (const Element& e : elements_)
    if (e.target && e.rect.pos.x <= kSlack && e.rect.pos.y <= kSlack &&
        e.rect.pos.x + e.rect.size.x >= screen_.x - kSlack && e.rect.pos.y + e.rect.size.y >= screen_.y - kSlack)
      return true;
  return false;
}

// --- Pointers ---

bool UiService::pointerDown(Vec2 pos, std::int64_t pointer) {
  if (runtime_.input().taken()) return false;  // a full-screen ad has the input
  if (overlayHitTest && overlayHitTest(pos)) return true;  // the overlay handles its own presses
  layout();
  const Element* e = topAt(pos);
  if (!e) return false;
  Pointer p;
  // Without a usable button the pointer is still recorded, with an empty button, so the interface
  // owns it until release and nothing is clicked.
  if (e->button && e->button->isLive() && e->button->interactable) p.button = e->button;
  p.pos = pos;
  pointers_[pointer] = p;
  // Lays out again when a pointer holds a button, so e must not be used after this.
  updateHeld();
  return true;
}

// An unknown pointer is ignored: a press that began outside the interface does not join it by
// sliding onto a button.
void UiService::pointerMove(Vec2 pos, std::int64_t pointer) {
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return;
  it->second.pos = pos;
  if (it->second.button) updateHeld();
}

bool UiService::pointerUp(Vec2 pos, std::int64_t pointer) {
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return false;
  Ref<Button> pressed = it->second.button;
  // Taken out before press(), so whatever the click runs finds this pointer already lifted. The
  // Ref was copied first, as the erase destroys the entry.
  pointers_.erase(it);
  if (Button* b = pressed.get()) {
    layout();
    // press() refuses a button that went dead or non-interactable meanwhile.
    if (buttonAt(pos) == b) b->press();
  }
  // Comes after press(), which may have changed what is on screen.
  updateHeld();
  return true;
}

void UiService::pointerCancel(std::int64_t pointer) {
  if (pointers_.erase(pointer)) updateHeld();
}

void UiService::cancelPointers() {
  pointers_.clear();
  updateHeld();
}

// Rebuilds the held flags from nothing on each call. With two fingers on one button, lifting one
// leaves it held by the other.
void UiService::updateHeld() {
  for (auto& b : held_)
    if (b) b->held_ = false;
  held_.clear();
  bool laidOut = false;
  for (auto& [id, p] : pointers_) {
    Button* b = p.button.get();
    if (!b) continue;
    if (!laidOut) {
      layout();
      laidOut = true;
    }
    // The pointer keeps its button when it slides off, so the button stops being held outside and
    // is held again when the pointer returns.
    if (buttonAt(p.pos) == b) {
      b->held_ = true;
      held_.emplace_back(b);
    }
  }
}

// Makes events out of the mouse button's state by comparing it with the last frame: up then down
// is a press, down twice a move, down then up a release.
void UiService::takeInput() {
  Input& in = runtime_.input();
  // In touch mode the left button arrives as a finger, among the touches; a pointer
  // captured for looking presses for the game.
  const bool down = !in.touchMode() && !in.pointerCaptured() && in.mouseButtonRaw(MouseButton::Left);
  const Vec2 mouse = in.mousePosition();
  if (down && !mouseWasDown_) {
    pointerDown(mouse, -1);
  } else if (down) {
    pointerMove(mouse, -1);
  } else if (mouseWasDown_) {
    // Entering touch mode makes the button read as up without a release, so the press is dropped
    // and not clicked.
    if (in.touchMode()) pointerCancel(-1);
    else pointerUp(mouse, -1);
  }
  mouseWasDown_ = down;

  for (const Touch& t : in.touches()) {
    switch (t.phase) {
      case TouchPhase::Began: pointerDown(t.position, t.id); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: pointerMove(t.position, t.id); break;
      case TouchPhase::Ended: pointerUp(t.position, t.id); break;
      case TouchPhase::Canceled: pointerCancel(t.id); break;
    }
  }
}

void UiService::beginFrame() {
  ui::clearRecordedDrawCalls();
  reported_.clear();
  // Before navigate(), so the focus is chosen among the buttons as this frame's clicks left them.
  takeInput();
  navigate();
}

// --- Focus ---

std::vector<UiService::Candidate> UiService::candidates() {
  layout();
  std::vector<Candidate> out;
  for (const Element& e : elements_) {
    Button* b = e.button;
    // The object test lets each button in once, through its own element and not again through its
    // label or icon.
    if (!b || &b->object() != e.object || !b->isLive() || !b->interactable || !b->focusable) continue;
    if (e.rect.size.x <= 0 || e.rect.size.y <= 0) continue;
    if (buttonAt(e.rect.pos + e.rect.size * 0.5f) != b) continue;  // covered, or takes no presses
    out.push_back({b, e.rect});
  }
  return out;
}

// Null matches no candidate and so clears the focus. The button that had the focus is not put in
// the history.
void UiService::setFocus(Button* button) {
  for (const Candidate& c : candidates())
    if (c.button == button) {
      focus_ = button;
      focusRect_ = c.rect;
      return;
    }
  focus_ = nullptr;
}

void UiService::updateFocus() {
  const std::vector<Candidate> now = candidates();
  const auto find = [&](const Button* b) -> const Candidate* {
    for (const Candidate& c : now)
      if (b && c.button == b) return &c;
    return nullptr;
  };
  // A candidate that was not laid out at all a frame ago came with a panel; one that was
  // only disabled or covered did not, and leaves the focus where it is.
  const Candidate* arrived = nullptr;
  for (const Candidate& c : now)
    if (std::none_of(laidOut_.begin(), laidOut_.end(), [&](const Ref<Button>& r) { return r.get() == c.button; })) {
      arrived = &c;
      break;
    }
  // Refilled from the layout that candidates() just made, with disabled and covered buttons
  // included, so that one enabled later does not pass for a newly opened panel.
  laidOut_.clear();
  for (const Element& e : elements_)
    if (e.button && &e.button->object() == e.object) laidOut_.emplace_back(e.button);
  std::erase_if(focusHistory_, [](const Ref<Button>& r) { return !r; });

  const Candidate* next = nullptr;
  if (arrived) {
    // With Play focused, a dialogue showing OK puts Play in the history and focuses OK; once OK is
    // gone, the search below finds Play again.
    if (focus_ && focus_.get() != arrived->button) focusHistory_.push_back(focus_);
    if (focusHistory_.size() > 32) focusHistory_.erase(focusHistory_.begin());
    next = arrived;
  } else if (const Candidate* still = find(focus_.get())) {
    next = still;
  } else {
    // Newest first. A match is removed along with everything newer: a match at index 1 of three
    // leaves only the first entry.
    for (std::size_t i = focusHistory_.size(); i-- > 0 && !next;)
      if ((next = find(focusHistory_[i].get()))) focusHistory_.resize(i);
    if (!next && focus_) {  // went without a panel closing (bought, disabled): the nearest
      const Vec2 from = focusRect_.pos + focusRect_.size * 0.5f;
      float best = 0;
      for (const Candidate& c : now)
        if (const float d = glm::length(c.rect.pos + c.rect.size * 0.5f - from); !next || d < best) {
          next = &c;
          best = d;
        }
    }
    if (!next && !now.empty()) next = &now.front();
  }
  focus_ = next ? next->button : nullptr;
  if (next) focusRect_ = next->rect;
}

bool UiService::moveFocus(Vec2 direction) {
  // A zero direction has no length to normalize by.
  if (!focus_ || direction == Vec2(0, 0)) return false;
  const Vec2 d = glm::normalize(direction);
  const Vec2 from = focusRect_.pos + focusRect_.size * 0.5f;
  const Candidate* best = nullptr;
  float bestScore = 0;
  const std::vector<Candidate> now = candidates();
  for (const Candidate& c : now) {
    if (c.button == focus_.get()) continue;
    const Vec2 v = c.rect.pos + c.rect.size * 0.5f - from;
    // Distance along the direction, and distance across it from the cross product. Going right, a
    // button at (100, 30) scores 100 + 2 * 30 = 160 and loses to one at (150, 0), which scores 150
    // although it is further away.
    const float ahead = glm::dot(v, d), aside = std::fabs(v.x * d.y - v.y * d.x);
    if (ahead < 1 || aside > 2 * ahead) continue;  // behind, or more across than that way
    // Straight on wins over nearer but off to the side: rows and columns read as such.
    const float score = ahead + 2 * aside;
    if (!best || score < bestScore) {
      best = &c;
      bestScore = score;
    }
  }
  if (!best) return false;
  focus_ = best->button;
  focusRect_ = best->rect;
  return true;
}

void UiService::navigate() {
  Input& in = runtime_.input();
  if (in.taken()) return;  // a full-screen ad has the input
  updateFocus();
  if (in.lastDevice() == InputDevice::Gamepad) focusShown_ = true;
  else if (in.lastDevice() == InputDevice::Touch || in.mouseDelta() != Vec2(0, 0) || in.mouseButtonRaw(MouseButton::Left))
    focusShown_ = false;
  // Leaves before the pad is read, so B is not turned into Escape here. Resetting the direction
  // makes one still held when a button appears count as a new step.
  if (!focus_) {
    navDirection_ = Vec2(0, 0);
    return;
  }

  constexpr float kStick = 0.5f, kFirstRepeat = 0.4f, kRepeat = 0.15f;  // stick travel; real seconds
  const auto pushed = [&](int k, PadButton b) { return in.keyPressed(k) || in.padButton(b); };
  Vec2 dir(0, 0);
  // Opposite inputs cancel out to no direction. The stick's y grows upward and the screen's
  // downward, hence the swapped signs for up and down.
  if (pushed(key::Left, PadButton::DpadLeft) || in.padAxis(PadAxis::LeftX) < -kStick) dir.x -= 1;
  if (pushed(key::Right, PadButton::DpadRight) || in.padAxis(PadAxis::LeftX) > kStick) dir.x += 1;
  if (pushed(key::Up, PadButton::DpadUp) || in.padAxis(PadAxis::LeftY) > kStick) dir.y -= 1;
  if (pushed(key::Down, PadButton::DpadDown) || in.padAxis(PadAxis::LeftY) < -kStick) dir.y += 1;
  // A tap that lands in the frame after the last one (a quick double tap, or a slow frame)
  // is a new step, not the same direction held on.
  const auto tapped = [&](int k, PadButton b) { return in.keyPressedDown(k) || in.padButtonDown(b); };
  const bool newTap = tapped(key::Left, PadButton::DpadLeft) || tapped(key::Right, PadButton::DpadRight) ||
                      tapped(key::Up, PadButton::DpadUp) || tapped(key::Down, PadButton::DpadDown);
  if (dir == Vec2(0, 0)) {
    navDirection_ = dir;
  } else if (dir != navDirection_ || newTap) {
    navDirection_ = dir;
    navRepeatIn_ = kFirstRepeat;
    focusShown_ = true;
    moveFocus(dir);
  } else if ((navRepeatIn_ -= runtime_.time().unscaledDeltaTime()) <= 0) {
    // Holding a direction steps at about 0, 0.4, 0.55 and 0.7 seconds. The timer is set afresh,
    // not added to, so a slow frame gives one step and no burst.
    navRepeatIn_ = kRepeat;
    moveFocus(dir);
  }

  // Read after the move, so a direction and Enter in the same frame press the newly focused
  // button.
  if (in.keyPressedDown(key::Return) || in.padButtonDown(PadButton::A)) {
    focusShown_ = true;
    if (Button* b = focus_.get()) b->press();
  }
  if (in.padButtonDown(PadButton::B)) in.tapKeyThisFrame(key::Escape);
}

// Reads elements_ as draw() laid them out, and draws nothing when the focused button is not among
// them.
void UiService::drawFocus(ImDrawList& list) {
  if (!focusShown_ || !focus_) return;
  for (const Element& e : elements_) {
    if (e.object != &focus_->object()) continue;
    // Gold inside a dark edge, so it reads on any button colour and on any backdrop.
    const float grow = 7 * e.scale, width = 5 * e.scale, edge = 3 * e.scale;
    const auto ring = [&](float out, float w, ImU32 colour) {
      const ImVec2 lo(e.rect.pos.x - out, e.rect.pos.y - out);
      const ImVec2 hi(e.rect.pos.x + e.rect.size.x + out, e.rect.pos.y + e.rect.size.y + out);
      list.AddRect(lo, hi, colour, 10 * e.scale + out * 0.5f, 0, w);
    };
    // Strokes are centred on their outline. At scale 1 the gold spans about 4.5 to 9.5 pixels
    // outside the button, the outer dark edge 9.5 to 12.5 and the inner one 1.5 to 4.5, so the
    // three meet without gaps.
    ring(grow + width * 0.5f + edge * 0.5f, edge, IM_COL32(10, 12, 18, 220));
    ring(grow, width, IM_COL32(255, 214, 90, 255));
    ring(grow - width * 0.5f - edge * 0.5f, edge, IM_COL32(10, 12, 18, 220));
    return;
  }
}

// The target points at this frame's draw list and must not be used beyond the frame.
void UiService::endFrame() { ui::clearImmediateTarget(); }

// --- Drawing ---

void UiService::loadFonts(ImFontAtlas& atlas) { fonts_.load(atlas, &runtime_.log()); }

void UiService::draw(ImDrawList& list, Vec2 screenSize) {
  setScreenSize(screenSize);
  layout();
  const ui::FontSet* fonts = fonts_.empty() ? nullptr : &fonts_;
  if (runtime_.input().touchMode()) drawTouchControls(list);  // under the menus

  ui::Painter paint(list, fonts);
  cutTexts_.clear();
  for (const Element& e : elements_) {
    if (UiImage* img = e.image) {
      ui::Texture tex;
      bool skip = false;
      if (!img->texture.empty()) {
        if (!textures_ && !warnedNoTextures_) {
          warnedNoTextures_ = true;
          runtime_.log().write("interface: no texture cache was given to UiService; textured images are not drawn");
        }
        tex = textures_ ? textures_->get(img->texture) : ui::Texture{};
        // An image that names a texture it can't get is left out, while one that names none goes
        // on with an empty texture.
        skip = !tex;  // a missing file was logged by the cache
      }
      if (!skip) {
        ui::ImageStyle s;
        s.colour = img->colour;
        // Only the image on the button's own object is tinted; icons on child objects keep their
        // colour.
        if (auto* b = e.object->getComponent<Button>(); b && b->isLive()) s.colour = times(s.colour, b->tint());
        s.fill = img->fillMode;
        s.level = img->fillAmount();
        s.reversed = img->fillReversed;
        s.keepAspect = img->keepAspect;
        paint.image(e.rect, tex, s);
      }
    }
    if (Text* t = e.text)
      if (!paint.text(e.rect, t->text, {t->fontSize * e.scale, t->colour, t->align, t->verticalAlign, t->wrap}))
        cutTexts_.push_back({e.object->name(), "text", e.rect});
  }
  // After all elements, so that no later one paints over the ring.
  drawFocus(list);
  ui::setImmediateTarget({&list, fonts, textures_});
}

void UiService::drawTouchControls(ImDrawList& list) {
  const TouchControls& tc = runtime_.input().touchControls();
  const float scale = tc.scale();
  const ImU32 ring = IM_COL32(255, 255, 255, 90), knob = IM_COL32(255, 255, 255, 150);
  const auto stick = tc.stickView();
  if (stick.enabled && stick.radius > 0) {
    const ImVec2 c(stick.centre.x, stick.centre.y);
    list.AddCircle(c, stick.radius, ring, 48, 3 * scale);
    const ImVec2 k(c.x + stick.knobOffset.x, c.y + stick.knobOffset.y);
    list.AddCircleFilled(k, stick.radius * 0.45f, stick.active ? knob : ring, 32);
  }
  ui::Painter paint(list, fonts_.empty() ? nullptr : &fonts_);
  for (const auto& v : tc.buttonViews()) {
    const ImVec2 lo(v.rect.pos.x, v.rect.pos.y), hi(v.rect.pos.x + v.rect.size.x, v.rect.pos.y + v.rect.size.y);
    const float round = std::min(v.rect.size.x, v.rect.size.y) * 0.25f;
    list.AddRectFilled(lo, hi, v.pressed ? knob : IM_COL32(255, 255, 255, 60), round);
    list.AddRect(lo, hi, ring, round, 0, 2 * scale);
    if (v.button && !v.button->label.empty()) {
      // A long word shrinks to stay inside its button.
      float px = v.rect.size.y * 0.35f;
      if (ImFont* f = fonts_.pick(px)) {
        const float wide = ui::measureText(*f, px, v.button->label).x, room = v.rect.size.x * 0.84f;
        // A 100 by 100 button starts at 35 pixels and has room for 84; a label measuring 120 wide
        // shrinks to 35 * 84 / 120 = 24.5.
        if (wide > room) px *= room / wide;
      }
      paint.text(v.rect, v.button->label, {px, {1, 1, 1, 0.9f}, Text::Align::Centre, Text::VAlign::Middle, false});
    }
  }
}

}  // namespace engine
