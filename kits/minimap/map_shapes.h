#pragma once
// Flat shapes for the minimap: ground rectangles in world metres, and clipping of
// screen polygons to the round overlay.
#include <vector>

#include "engine/core/types.h"

namespace kits {

// A rectangle on the ground, in world metres: `centre` is (x, z), `size` runs along the
// rectangle's own axes, turned by `yaw` degrees about +Y the way transforms turn (so a
// yaw of 90 lays the rectangle's length, size.y, along +X).
struct MapRect {
  engine::Vec2 centre{0, 0};
  engine::Vec2 size{1, 1};
  float yaw = 0;
};

// The four corners as world (x, z), in order around the rectangle.
std::vector<engine::Vec2> cornersOf(const MapRect& r);
// Radius of the circle around the rectangle's centre that holds it.
float reachOf(const MapRect& r);

// The part of a convex polygon inside the circle (a regular polygon of `sides` on the
// rim stands in for it); empty when nothing is inside.
std::vector<engine::Vec2> clipToCircle(const std::vector<engine::Vec2>& polygon, engine::Vec2 centre, float radius,
                                       int sides = 48);

}  // namespace kits
