#pragma once
// Where an interface element sits inside its parent's rect. Screen space: pixels, origin
// at the top-left, y down. Anchors and pivot are fractions of the parent rect ((0,0)
// top-left, (1,1) bottom-right); size and offset are reference pixels, scaled by the
// canvas.
//
// The anchors mark a region of the parent: equal anchors make a point, apart they
// stretch with the parent. `size` is added to that region (so with point anchors it is
// the element's size, with stretched anchors a grow or shrink), and the element's pivot
// lands on the region's pivot point moved by `offset`.
//
// Objects under a canvas without a UiRect take their parent's rect.
#include "engine/core/component.h"
#include "engine/input/touch_controls.h"  // Rect

namespace engine {

class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};
  Vec2 offset{0, 0};

  // The element's rect for a parent rect, `scale` screen pixels per reference pixel.
  Rect place(const Rect& parent, float scale) const;

  // Screen rect from the latest layout (UiService); empty before the first one.
  const Rect& screenRect() const { return screenRect_; }

  static void describe(TypeBuilder<UiRect>& t) {
    t.field("anchorMin", &UiRect::anchorMin, {.min = 0, .max = 1})
        .field("anchorMax", &UiRect::anchorMax, {.min = 0, .max = 1})
        .field("pivot", &UiRect::pivot, {.min = -10, .max = 10})
        .field("size", &UiRect::size, {.min = 0, .max = 100000, .unit = "px"})
        .field("offset", &UiRect::offset, {.min = -100000, .max = 100000, .unit = "px"});
  }

 private:
  friend class UiService;
  Rect screenRect_;
};

}  // namespace engine
