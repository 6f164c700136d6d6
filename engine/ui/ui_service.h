#pragma once
// The interface: lays out live canvases for the screen, routes mouse and touch presses
// to buttons, and draws every visible element into an ImGui draw list.
//
// Layout runs top-down (parents first) whenever it is asked for, so it always reflects
// the hierarchy as it is; elements are found by walking each live canvas, in hierarchy
// order. Without a window the screen stays 1920×1080, so hit tests and clicks by
// position work headless.
//
// Pointers: a press goes to the top-most element under it that takes presses (a
// UiImage or Text with hitTarget, on a live component of an active object): later
// siblings over earlier ones, children over parents, higher canvas drawOrder over lower.
// That element's Button (on it or the nearest ancestor under the canvas) is held; the
// click happens when the same pointer is released over the same button, as a finger
// would. A press on any target belongs to the interface, even when no button takes it
// (a panel, a non-interactable button), and never reaches the camera or the attack:
// the service answers Input::uiHitTest for that.
//
// Each frame beginFrame() takes the frame's mouse (left button) and touches from
// Input; pointerDown/Move/Up are also callable directly (tests, other sources).
//
// Focus: one button at a time has the keyboard's and gamepad's focus, drawn as a ring
// while those were used last. The candidates are the live, interactable, focusable
// buttons that a press at their centre would reach (a dialogue's backdrop hides the
// menu beneath it). The arrows, the d-pad and the left stick move the focus to the
// nearest candidate that way; Enter and the pad's A press it; the pad's B reads as an
// escape tapped in that frame, so it steps back by the game's own rules. While no
// candidate is shown (a level in play) the pad's buttons are the game's alone.
// Buttons shown that were not laid out a frame before (a panel opened) take the focus,
// the first of them in hierarchy order; when the focused one goes, the one that had it
// before the panel opened gets it back, else the nearest.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/input/touch_controls.h"  // Rect
#include "engine/runtime/service.h"
#include "engine/ui/fonts.h"
#include "engine/ui/screen_controls.h"

struct ImDrawList;

namespace engine {

class Button;
class Canvas;
class Runtime;
class SceneObject;
class Text;
class UiImage;
class UiRect;

namespace ui {
class TextureCache;
}

class UiService : public Service, public ScreenControls {
 public:
  // Installs itself as `runtime.input().uiHitTest` (and removes itself when destroyed).
  explicit UiService(Runtime& runtime);
  ~UiService() override;

  // Screen size in the same units as pointer positions (window pixels).
  void setScreenSize(Vec2 size);
  Vec2 screenSize() const { return screen_; }

  // --- Layout and hit tests ---
  // The object's screen rect, or nothing when it is not on a live canvas or is inactive.
  std::optional<Rect> rectOf(const SceneObject& object);
  // True when a press at `screenPos` lands on the interface.
  bool hitTest(Vec2 screenPos);
  // The object whose element would take a press there (null: none).
  SceneObject* targetAt(Vec2 screenPos);
  // True while a live element that takes presses covers the whole screen (a dialogue is
  // up): every press belongs to the interface, so the view behind it has nothing to take.
  bool coversScreen();

  // --- Pointers (id: -1 the mouse, else a touch) ---
  // True when the press landed on the interface; the pointer then belongs to it until up.
  bool pointerDown(Vec2 pos, std::int64_t pointer = -1);
  void pointerMove(Vec2 pos, std::int64_t pointer = -1);
  // True when the pointer belonged to the interface. Clicks a button released over.
  bool pointerUp(Vec2 pos, std::int64_t pointer = -1);
  // Lifts a pointer without clicking (touch cancelled, focus lost).
  void pointerCancel(std::int64_t pointer);
  void cancelPointers();
  // Something drawn over every canvas (the log console) that takes presses where it says:
  // they belong to the interface and reach no canvas element.
  std::function<bool(Vec2 screenPos)> overlayHitTest;
  bool ownsPointer(std::int64_t pointer) const { return pointers_.count(pointer) > 0; }
  // Press and release at one place, as a tap.
  bool click(Vec2 pos) { return pointerDown(pos, kClickPointer) && pointerUp(pos, kClickPointer); }

  // --- Drawing (window only) ---
  // Adds the interface font to the atlas; call before the atlas is built.
  void loadFonts(ImFontAtlas& atlas);
  const ui::FontSet& fonts() const { return fonts_; }
  // The renderer's textures; null (headless) draws images without them.
  void setTextures(ui::TextureCache* textures) { textures_ = textures; }
  ui::TextureCache* textures() const { return textures_; }
  // Every visible element, then (in touch mode) the on-screen controls, into `list`;
  // behaviours' immediate drawing later this frame goes on top, into the same list.
  void draw(ImDrawList& list, Vec2 screenSize);

  std::size_t liveCanvases() const { return canvases_.size(); }

  // --- Focus ---
  Button* focused() const { return focus_.get(); }
  // A candidate only; anything else clears the focus.
  void setFocus(Button* button);
  // Drawn: the keyboard's navigation or the gamepad was used last, not the mouse or a finger.
  bool focusShown() const { return focusShown_; }
  // Steps the focus one candidate that way ({1,0} right, {0,1} down); false when none lies there.
  bool moveFocus(Vec2 direction);

  // --- Controls on screen ---
  // Where each is drawn now: every button, each outermost drawn box or label (their
  // contents belong to them), in touch mode the shown touch buttons and the stick, and
  // what behaviours drew themselves in the last interface pass (reportControl). In
  // drawing order.
  std::vector<ScreenControl> controls() override;
  std::vector<ScreenControl> cutTexts() override { return cutTexts_; }
  // Called while drawing (interface pass) by controls drawn outside canvases (a map, an
  // ad); kept until the next frame begins.
  void reportControl(std::string name, std::string kind, const Rect& rect);

  void beginFrame() override;
  void endFrame() override;

 private:
  friend class Canvas;
  static constexpr std::int64_t kClickPointer = -100;

  struct Element {
    SceneObject* object;
    Rect rect;
    float scale;
    UiImage* image;  // live ones only
    Text* text;
    Button* button;  // on the object or its nearest ancestor under the canvas
    bool target;
  };
  struct Pointer {
    Ref<Button> button;  // what the press landed on, if a button took it
    Vec2 pos{0, 0};
  };

  void add(Canvas& c);
  void remove(Canvas& c);
  void layout();
  void walk(SceneObject& o, const Rect& parent, float scale, Button* button, bool isRoot);
  const Element* topAt(Vec2 pos) const;
  Button* buttonAt(Vec2 pos) const;
  void updateHeld();
  void takeInput();
  struct Candidate {
    Button* button;
    Rect rect;
  };
  std::vector<Candidate> candidates();
  void updateFocus();
  void navigate();
  void drawFocus(ImDrawList& list);
  void drawTouchControls(ImDrawList& list);

  Runtime& runtime_;
  Vec2 screen_{1920, 1080};
  std::vector<Canvas*> canvases_;  // in the order they went live
  std::vector<Element> elements_;  // valid only right after layout()
  std::vector<ScreenControl> reported_;  // by behaviours, this frame
  std::vector<ScreenControl> cutTexts_;  // at the last draw
  std::map<std::int64_t, Pointer> pointers_;
  std::vector<Ref<Button>> held_;
  bool mouseWasDown_ = false;
  Ref<Button> focus_;
  std::vector<Ref<Button>> focusHistory_;  // who had it before each panel opened
  std::vector<Ref<Button>> laidOut_;       // buttons laid out at the last focus update
  Rect focusRect_;
  bool focusShown_ = false;
  Vec2 navDirection_{0, 0};
  float navRepeatIn_ = 0;  // real seconds until a held direction steps again
  bool warnedNoTextures_ = false;
  ui::FontSet fonts_;
  ui::TextureCache* textures_ = nullptr;
};

}  // namespace engine
