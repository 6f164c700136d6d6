/*
 * Draws simple shapes, images and text at once in screen pixels, and records the calls whether or
 * not anything reaches the screen. A call is first noted with drawn false, then painted if an
 * interface frame is open, and only then marked drawn. The record and the current target are
 * shared by the whole process; whoever sets the target must keep its list, fonts and textures
 * alive until it is cleared or replaced.
 */
#include "engine/ui/immediate.h"

#include <imgui.h>
#include <algorithm>
#include <imgui_internal.h>

#include "engine/ui/immediate_target.h"
#include "engine/ui/painter.h"

namespace engine::ui {

namespace {

// Nothing clears the record without a UiService; this keeps a forgotten one bounded.
constexpr std::size_t kMaxRecorded = 4096;

// Created on first use and kept until the program ends; clearing empties it without replacing it.
std::vector<DrawCall>& record() {
  static std::vector<DrawCall> calls;
  return calls;
}

ImmediateTarget& target() {
  static ImmediateTarget t;
  return t;
}

// The list to draw into, or null when no interface frame is open.
ImDrawList* openList() {
  // Outside a frame there is no list to add to, so callers just keep their record. Inside one, the
  // foreground list stands in when the target names none.
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx || !ctx->WithinFrameScope) return nullptr;
  return target().list ? target().list : ImGui::GetForegroundDrawList();
}

// Returns the stored call so the caller can mark it drawn. The reference may dangle after the next
// note(), which can grow the vector. Once the record is full, the shared dropped entry is
// overwritten instead, so drawing goes on but is no longer recorded.
DrawCall& note(DrawCall call) {
  static DrawCall dropped{};
  auto& calls = record();
  if (calls.size() >= kMaxRecorded) return dropped = std::move(call);
  calls.push_back(std::move(call));
  return calls.back();
}

}  // namespace

void setImmediateTarget(const ImmediateTarget& t) { target() = t; }
void clearImmediateTarget() { target() = {}; }

void drawRect(const Rect& pixels, Color colour) {
  DrawCall& c = note({DrawCall::Kind::Rect, pixels, colour, {}, {}, 0, false, 0, {}, {}});
  if (ImDrawList* list = openList()) {
    ImageStyle s;
    s.colour = colour;
    Painter(*list, target().fonts).image(pixels, {}, s);
    c.drawn = true;
  }
}

void drawTexture(const Rect& pixels, const AssetRef& texture, Color tint) {
  DrawCall& c = note({DrawCall::Kind::Texture, pixels, tint, texture.path, {}, 0, false, 0, {}, {}});
  ImDrawList* list = openList();
  // Without a texture source, or when the lookup yields nothing, the call stays recorded with
  // drawn false, which tells it apart from one that was painted.
  if (!list || !target().textures) return;
  const Texture t = target().textures->get(texture);
  if (!t) return;
  ImageStyle s;
  s.colour = tint;
  Painter(*list, target().fonts).image(pixels, t, s);
  c.drawn = true;
}

void drawText(const Rect& pixels, std::string_view text, float pixelSize, Color colour, Text::Align align,
              Text::VAlign verticalAlign, bool wrap) {
  // The text is copied because the record can outlive the caller's view.
  DrawCall& c = note({DrawCall::Kind::Text, pixels, colour, {}, std::string(text), pixelSize, false, 0, {}, {}});
  if (ImDrawList* list = openList()) {
    Painter(*list, target().fonts).text(pixels, text, {pixelSize, colour, align, verticalAlign, wrap});
    c.drawn = true;
  }
}

void drawCircle(Vec2 centre, float radius, Color colour, float thickness) {
  // The recorded rect is the circle's bounding box: centre (100, 100) with radius 20 gives
  // position (80, 80) and size (40, 40).
  DrawCall call{DrawCall::Kind::Circle, {centre - Vec2(radius), Vec2(radius * 2)}, colour, {}, {}, 0, false, 0, {}, {}};
  call.thickness = thickness;
  call.points = {centre};
  DrawCall& c = note(std::move(call));
  if (radius <= 0) return;
  if (ImDrawList* list = openList()) {
    // Enough segments that a large minimap rim stays round.
    const int segments = std::clamp(static_cast<int>(radius * 0.5f), 12, 96);
    // ImGui centres a stroke on its radius, so the ring is pulled in by half the thickness: radius
    // 50 and thickness 10 draw at 45 and cover 40 to 50. Zero thickness or less means a filled
    // disc.
    if (thickness > 0)
      list->AddCircle({centre.x, centre.y}, std::max(radius - thickness * 0.5f, 0.0f), packColor(colour), segments, thickness);
    else
      list->AddCircleFilled({centre.x, centre.y}, radius, packColor(colour), segments);
    c.drawn = true;
  }
}

void drawPolygon(const std::vector<Vec2>& points, Color colour) {
  // The bounds start from the first point, not from zero, so a polygon far from the origin gets a
  // tight box; no points gives an empty one.
  Vec2 lo(0), hi(0);
  if (!points.empty()) {
    lo = hi = points.front();
    for (const Vec2& p : points) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  DrawCall call{DrawCall::Kind::Polygon, {lo, hi - lo}, colour, {}, {}, 0, false, 0, {}, {}};
  call.points = points;
  DrawCall& c = note(std::move(call));
  if (points.size() < 3) return;
  if (ImDrawList* list = openList()) {
    std::vector<ImVec2> v;
    v.reserve(points.size());
    for (const Vec2& p : points) v.push_back({p.x, p.y});
    // ImGui's anti-aliased fill wants clockwise corners (y down); either winding is accepted here.
    float area = 0;
    // Sums twice the signed area, the modulo closing the loop. Corners (0,0), (1,0), (1,1) give
    // +1, which is clockwise with y down; a negative sum means the order must be reversed.
    for (std::size_t i = 0; i < v.size(); ++i) {
      const ImVec2& a = v[i];
      const ImVec2& b = v[(i + 1) % v.size()];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(v.begin(), v.end());
    list->AddConvexPolyFilled(v.data(), static_cast<int>(v.size()), packColor(colour));
    c.drawn = true;
  }
}

void drawGradient(const Rect& pixels, Color topLeft, Color topRight, Color bottomRight, Color bottomLeft) {
  DrawCall call{DrawCall::Kind::Gradient, pixels, topLeft, {}, {}, 0, false, 0, {}, {}};
  // The record's colour field holds just the top left one, so all four are kept here in the order
  // ImGui takes them.
  call.corners = {topLeft, topRight, bottomRight, bottomLeft};
  DrawCall& c = note(std::move(call));
  if (pixels.size.x <= 0 || pixels.size.y <= 0) return;
  if (ImDrawList* list = openList()) {
    const Vec2 hi = pixels.pos + pixels.size;
    list->AddRectFilledMultiColor({pixels.pos.x, pixels.pos.y}, {hi.x, hi.y}, packColor(topLeft), packColor(topRight),
                                  packColor(bottomRight), packColor(bottomLeft));
    c.drawn = true;
  }
}

// A live reference, not a snapshot: later draw calls extend it and clearing empties it.
const std::vector<DrawCall>& recordedDrawCalls() { return record(); }
void clearRecordedDrawCalls() { record().clear(); }

}  // namespace engine::ui
