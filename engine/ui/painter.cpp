/*
 * Turns rects, textures and text into ImGui draw list primitives. An image is first fitted to its
 * aspect ratio if asked, then cut down to its fill level; partial radial fills go to a hand-built
 * triangle fan, the rest to a single quad. Text is wrapped, aligned line by line and drawn even
 * where it overflows, with the return value telling whether it fitted. Colours are packed first,
 * so fully transparent items are skipped early.
 */
#include "engine/ui/painter.h"

#include <imgui_internal.h>  // ImDrawListSharedData: the white pixel and default font

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ui/fonts.h"

namespace engine::ui {

namespace {

// Clamped before scaling, so 1.7 gives 255 rather than spilling into another channel; 0.5 rounds
// to 128.
int channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

ImVec2 im(Vec2 v) { return {v.x, v.y}; }

// The part of `r` a texture of `tw`×`th` covers at its own aspect ratio, centred.
Rect fitted(const Rect& r, int tw, int th) {
  if (tw <= 0 || th <= 0 || r.size.x <= 0 || r.size.y <= 0) return r;
  const float ta = static_cast<float>(tw) / static_cast<float>(th);
  Rect out = r;
  // A square texture in a 200 by 100 rect: 2 > 1, so the width shrinks to 100 and the result sits
  // 50 in from the left.
  if (r.size.x / r.size.y > ta) out.size.x = r.size.y * ta;
  else out.size.y = r.size.x / ta;
  out.pos = r.pos + (r.size - out.size) * 0.5f;
  return out;
}

}  // namespace

ImU32 packColor(const Color& c) { return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a)); }

// May return null when there is neither a font set nor shared draw data; text() checks for it.
ImFont* Painter::font(float pixelSize) const {
  if (fonts_ && !fonts_->empty()) return fonts_->pick(pixelSize);
  return list_._Data ? list_._Data->Font : nullptr;
}

void Painter::image(const Rect& area, const Texture& texture, const ImageStyle& s) {
  const ImU32 col = packColor(s.colour);
  // Tests the packed alpha, so one that rounds to 0, such as 0.001, also draws nothing.
  if ((col & IM_COL32_A_MASK) == 0 || area.size.x <= 0 || area.size.y <= 0) return;
  const Rect r = texture && s.keepAspect ? fitted(area, texture.width, texture.height) : area;
  const ImTextureID tex = texture ? static_cast<ImTextureID>(texture.id) : ImTextureID{};
  ImVec2 uv0(0, 0), uv1(1, 1);
  Vec2 lo = r.pos, hi = r.pos + r.size;
  const float f = std::clamp(s.level, 0.0f, 1.0f);

  // Corners and texture coordinates are cut by the same share, so the picture is revealed rather
  // than squeezed. Horizontal, reversed, 200 wide at 0.25: lo.x is 50 left of the right edge and
  // uv0.x is 0.75. A full radial fill uses the plain quad below.
  switch (s.fill) {
    case UiImage::Fill::Whole:
      break;
    case UiImage::Fill::Horizontal:
      if (f <= 0) return;
      if (s.reversed) { lo.x = hi.x - r.size.x * f; uv0.x = 1 - f; }
      else { hi.x = lo.x + r.size.x * f; uv1.x = f; }
      break;
    case UiImage::Fill::Vertical:
      if (f <= 0) return;
      if (s.reversed) { hi.y = lo.y + r.size.y * f; uv1.y = f; }
      else { lo.y = hi.y - r.size.y * f; uv0.y = 1 - f; }
      break;
    case UiImage::Fill::Radial:
      if (f <= 0) return;
      if (f < 1) return radial(r, tex, uv0, uv1, f, s.reversed, col);
      break;
  }
  if (texture) list_.AddImage(tex, im(lo), im(hi), uv0, uv1, col);
  else list_.AddRectFilled(im(lo), im(hi), col);
}

void Painter::radial(const Rect& r, ImTextureID tex, ImVec2 uv0, ImVec2 uv1, float turns, bool reversed, ImU32 col) {
  constexpr float kTau = 2 * std::numbers::pi_v<float>;
  const float hw = r.size.x * 0.5f, hh = r.size.y * 0.5f;
  const Vec2 c = r.pos + Vec2(hw, hh);
  const float sweep = turns * kTau;
  // Clockwise from twelve o'clock with y down: direction (sin a, -cos a).
  const float corner = std::atan2(hw, hh);
  // Rising angles from top right round to top left; for a square 45, 135, 225 and 315 degrees. The
  // rim must be added in this order.
  const float corners[] = {corner, kTau / 2 - corner, kTau / 2 + corner, kTau - corner};

  // Room for the most there can be: the start, four corners and the end.
  Vec2 rim[6];
  int n = 0;
  auto at = [&](float a) {
    const Vec2 d(std::sin(a), -std::cos(a));
    // Distances along the ray to the side and to the top or bottom edge; the nearer one is the
    // rim. Near-zero components would divide by almost nothing, so they count as never reaching
    // that edge.
    const float tx = std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : FLT_MAX;
    const float ty = std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : FLT_MAX;
    Vec2 p = d * std::min(tx, ty);
    if (reversed) p.x = -p.x;
    rim[n++] = c + p;
  };
  at(0);
  for (float k : corners)
    if (k < sweep) at(k);
  at(sweep);

  const bool textured = tex != ImTextureID{};
  if (textured) list_.PushTextureID(tex);
  const ImVec2 white = list_._Data->TexUvWhitePixel;
  auto uv = [&](Vec2 p) {
    if (!textured) return white;
    return ImVec2(uv0.x + (p.x - r.pos.x) / r.size.x * (uv1.x - uv0.x), uv0.y + (p.y - r.pos.y) / r.size.y * (uv1.y - uv0.y));
  };
  const auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
  // Must match exactly what is written below. Half a turn of a square has 4 rim points: 5 vertices
  // with the centre, and 3 triangles or 9 indices.
  list_.PrimReserve((n - 1) * 3, n + 1);
  list_.PrimWriteVtx(im(c), uv(c), col);
  for (int i = 0; i < n; ++i) list_.PrimWriteVtx(im(rim[i]), uv(rim[i]), col);
  for (int i = 1; i < n; ++i) {
    list_.PrimWriteIdx(base);
    list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
  }
  if (textured) list_.PopTextureID();
}

bool Painter::text(const Rect& r, std::string_view text, const TextStyle& s) {
  const ImU32 col = packColor(s.colour);
  // Nothing to draw counts as fitting, since nothing is cut off.
  if (text.empty() || (col & IM_COL32_A_MASK) == 0 || s.pixelSize <= 0) return true;
  ImFont* f = font(s.pixelSize);
  if (!f || !f->IsLoaded()) return true;
  const float px = s.pixelSize;
  const auto lines = wrapLines(*f, px, text, s.wrap ? r.size.x : 0);
  const float total = px * static_cast<float>(lines.size());
  constexpr float kSlack = 1;  // a pixel of rounding
  bool fits = total <= r.size.y + kSlack;
  float y = r.pos.y;
  // Text taller than the rect gets a negative offset: 60 in 40 starts 10 above it and ends 10
  // below.
  if (s.verticalAlign == Text::VAlign::Middle) y += (r.size.y - total) * 0.5f;
  else if (s.verticalAlign == Text::VAlign::Bottom) y += r.size.y - total;
  for (std::string_view line : lines) {
    if (!line.empty()) {
      float x = r.pos.x;
      const float w = measureText(*f, px, line).x;
      fits = fits && w <= r.size.x + kSlack;
      if (s.align != Text::Align::Left) x += s.align == Text::Align::Centre ? (r.size.x - w) * 0.5f : r.size.x - w;
      // Whole pixels keep the glyphs crisp.
      list_.AddText(f, px, ImVec2(std::floor(x), std::floor(y)), col, line.data(), line.data() + line.size());
    }
    // Blank lines draw nothing but still take their height.
    y += px;
  }
  return fits;
}

}  // namespace engine::ui
