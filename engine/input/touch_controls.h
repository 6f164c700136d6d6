#pragma once
// On-screen controls for touch screens: a stick that appears where the left thumb lands,
// a drag area that turns the camera, and buttons that hold a key code, a named button
// or a named axis. The layout is authored at 1920x1080 and scaled to the screen by its height
// (or width, when narrower). Controls keep their distance from the nearer edge, so wide
// phones keep the buttons under the thumbs; zones wider or taller than half the
// reference stretch instead, leaving no dead strip in the middle.
//
// A scene shows only the buttons that do something there (setShownButtons); the others
// are neither drawn nor take fingers. Buttons marked hidden in the layout show only where
// a scene asks for them.
//
// Input owns one and feeds it fingers; the interface side draws it from the views below.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/types.h"

namespace engine {

struct Rect {
  Vec2 pos{0, 0};
  Vec2 size{0, 0};
  bool contains(Vec2 p) const {
    return p.x >= pos.x && p.y >= pos.y && p.x < pos.x + size.x && p.y < pos.y + size.y;
  }
  Vec2 centre() const { return pos + size * 0.5f; }
  bool operator==(const Rect&) const = default;
};

struct TouchLayout {
  static constexpr float kReferenceWidth = 1920, kReferenceHeight = 1080;

  struct Stick {
    bool enabled = false;
    Rect zone;             // where a thumb may land to start the stick
    Vec2 rest{0, 0};       // where it is drawn while untouched
    float radius = 120;    // knob travel, reference pixels
    float deadZone = 0.1f;
  };
  struct Drag {
    bool enabled = false;
    Rect zone;
  };
  struct Button {
    std::string id;
    Rect rect;
    int key = 0;          // key code held while pressed (0: none)
    std::string button;   // named button held while pressed (empty: none)
    std::string axis;     // named axis pushed to +1 while pressed (empty: none)
    std::string label;
    bool hidden = false;  // shown only in scenes that name it
  };

  Stick stick;
  Drag drag;
  std::vector<Button> buttons;  // earlier ones win where they overlap
};

class TouchControls {
 public:
  void setLayout(TouchLayout layout);
  const TouchLayout& layout() const { return layout_; }

  void setScreenSize(Vec2 size) { screen_ = size; }
  Vec2 screenSize() const { return screen_; }

  // Shows exactly the buttons with these ids (ids the layout lacks are returned); any
  // finger on a button that goes is let go.
  std::vector<std::string> setShownButtons(const std::vector<std::string>& ids);
  // Every button not marked hidden, as after setLayout.
  void showDefaultButtons();
  bool buttonShown(std::size_t index) const { return index < shown_.size() && shown_[index]; }
  std::vector<std::string> shownButtons() const;  // their ids, in layout order
  // Reference pixels to screen pixels.
  float scale() const;
  Vec2 toScreen(Vec2 reference) const;
  Rect toScreen(const Rect& reference) const;

  // Fingers in screen pixels. touchBegan returns false when no control wants the finger.
  bool touchBegan(std::int64_t id, Vec2 pos);
  void touchMoved(std::int64_t id, Vec2 pos);
  void touchEnded(std::int64_t id);
  void reset();  // every finger lifted

  // Takes this frame's state; the readers below are stable until the next call.
  void beginFrame();
  Vec2 stickValue() const { return stickValue_; }  // -1..1, right and up positive
  Vec2 dragDelta() const { return dragDelta_; }    // reference pixels this frame, up positive
  bool buttonPressed(std::size_t index) const;

  // For drawing, in screen pixels.
  struct StickView {
    bool enabled = false, active = false;
    Vec2 centre{0, 0};      // the rest position while untouched
    Vec2 knobOffset{0, 0};  // from the centre, y down like the screen
    float radius = 0;
    Rect zone;
  };
  struct ButtonView {
    const TouchLayout::Button* button = nullptr;
    Rect rect;
    bool pressed = false;
  };
  StickView stickView() const;
  std::vector<ButtonView> buttonViews() const;  // the shown buttons only

 private:
  enum class Owner { Stick, Drag, Button };
  void applyShown(std::vector<bool> shown);
  struct Finger {
    Owner owner;
    std::size_t button = 0;
    Vec2 last{0, 0};
  };
  TouchLayout layout_;
  Vec2 screen_{TouchLayout::kReferenceWidth, TouchLayout::kReferenceHeight};
  std::map<std::int64_t, Finger> fingers_;

  std::int64_t stickFinger_ = -1;
  bool stickActive_ = false;
  Vec2 stickCentre_{0, 0}, stickKnob_{0, 0};  // screen pixels
  Vec2 dragAccum_{0, 0};                      // screen pixels, y down

  std::vector<int> buttonFingers_;     // fingers holding each button
  std::vector<bool> buttonTapped_;     // pressed since the last frame
  std::vector<bool> buttonPressed_;    // this frame
  std::vector<bool> shown_;            // drawn and taking fingers in this scene
  Vec2 stickValue_{0, 0}, dragDelta_{0, 0};
};

}  // namespace engine
