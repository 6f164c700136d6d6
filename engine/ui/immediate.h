#pragma once
// Immediate-mode drawing for behaviours, from onInterface() (run after the canvas is
// drawn, so these go on top of it). Rects are screen pixels, y down. With a window they
// draw into the frame's interface draw list; headless (or outside an interface frame)
// they draw nothing. Either way each call is recorded for tests; the record starts over
// at each UiService frame.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"
#include "engine/input/touch_controls.h"  // Rect
#include "engine/ui/text.h"

namespace engine::ui {

void drawRect(const Rect& pixels, Color colour);
void drawTexture(const Rect& pixels, const AssetRef& texture, Color tint = {});
void drawText(const Rect& pixels, std::string_view text, float pixelSize, Color colour = {},
              Text::Align align = Text::Align::Left, Text::VAlign verticalAlign = Text::VAlign::Top,
              bool wrap = true);
// A disc, or with `thickness` > 0 a ring of that width (pixels) inside `radius`.
void drawCircle(Vec2 centre, float radius, Color colour, float thickness = 0);
// A filled convex polygon, corners in either winding; fewer than three draw nothing.
void drawPolygon(const std::vector<Vec2>& points, Color colour);
// A rect whose colour blends between its corners (top left, top right, bottom right,
// bottom left); recorded with the first corner's colour and all four in `corners`.
void drawGradient(const Rect& pixels, Color topLeft, Color topRight, Color bottomRight, Color bottomLeft);

struct DrawCall {
  enum class Kind { Rect, Texture, Text, Circle, Polygon, Gradient };
  Kind kind;
  Rect pixels;
  Color colour;
  std::string texture;  // Texture: its content path
  std::string text;     // Text
  float pixelSize = 0;  // Text
  bool drawn = false;   // reached a draw list
  float thickness = 0;       // Circle: 0 filled, else the ring's width
  std::vector<Vec2> points;  // Polygon: its corners; Circle: its centre (pixels is the bounds)
  std::vector<Color> corners;  // Gradient: top left, top right, bottom right, bottom left
};
const std::vector<DrawCall>& recordedDrawCalls();
void clearRecordedDrawCalls();

}  // namespace engine::ui
