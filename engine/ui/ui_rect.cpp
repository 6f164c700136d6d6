/*
 * Resolves anchors, pivot, size and offset: the defaults in a 1920×1080 parent at scale 1 give
 * 100×100 at (910, 490).
 */
#include "engine/ui/ui_rect.h"

namespace engine {

Rect UiRect::place(const Rect& parent, float scale) const {
  const Vec2 lo = parent.pos + anchorMin * parent.size;
  const Vec2 hi = parent.pos + anchorMax * parent.size;
  const Vec2 sz = (hi - lo) + size * scale;
  const Vec2 pivotAt = lo + (hi - lo) * pivot + offset * scale;
  return Rect{pivotAt - pivot * sz, sz};
}

}  // namespace engine
