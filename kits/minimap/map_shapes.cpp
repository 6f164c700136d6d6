#include "kits/minimap/map_shapes.h"

#include <algorithm>
#include <cmath>

namespace kits {

using engine::Vec2;

std::vector<Vec2> cornersOf(const MapRect& r) {
  // Yaw turns +Z (the rect's length axis, size.y) toward +X.
  const float a = glm::radians(r.yaw);
  const Vec2 along(std::sin(a), std::cos(a));   // the rect's +Z on the ground (x, z)
  const Vec2 across(std::cos(a), -std::sin(a));  // its +X
  const Vec2 hx = across * (r.size.x * 0.5f), hz = along * (r.size.y * 0.5f);
  return {r.centre - hx - hz, r.centre + hx - hz, r.centre + hx + hz, r.centre - hx + hz};
}

float reachOf(const MapRect& r) { return 0.5f * std::sqrt(r.size.x * r.size.x + r.size.y * r.size.y); }

std::vector<Vec2> clipToCircle(const std::vector<Vec2>& polygon, Vec2 centre, float radius, int sides) {
  if (polygon.size() < 3 || radius <= 0) return {};
  // Quick outs: wholly inside the circle, or wholly outside its bounding square.
  bool inside = true;
  Vec2 lo = polygon.front(), hi = polygon.front();
  for (const Vec2& p : polygon) {
    if (glm::dot(p - centre, p - centre) > radius * radius) inside = false;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  if (inside) return polygon;
  if (hi.x < centre.x - radius || lo.x > centre.x + radius || hi.y < centre.y - radius || lo.y > centre.y + radius)
    return {};

  // Sutherland–Hodgman against each rim edge; the rim polygon is convex, so the result is too.
  std::vector<Vec2> out = polygon, in;
  const float step = 2 * 3.14159265f / static_cast<float>(sides);
  Vec2 b = centre + radius * Vec2(std::cos(0.0f), std::sin(0.0f));
  for (int i = 0; i < sides && !out.empty(); ++i) {
    const Vec2 a = b;
    b = centre + radius * Vec2(std::cos(step * (i + 1)), std::sin(step * (i + 1)));
    const Vec2 edge = b - a;
    // Positive on the centre's side of the edge.
    auto side = [&](Vec2 p) { return edge.x * (p.y - a.y) - edge.y * (p.x - a.x); };
    const float centreSide = side(centre) >= 0 ? 1.0f : -1.0f;
    // Most rim edges have the whole polygon on the centre's side and would leave it as
    // it is: only the few it reaches past are clipped against.
    if (std::all_of(out.begin(), out.end(), [&](Vec2 p) { return side(p) * centreSide >= 0; })) continue;
    in.swap(out);
    out.clear();
    for (std::size_t k = 0; k < in.size(); ++k) {
      const Vec2 p = in[k], q = in[(k + 1) % in.size()];
      const float sp = side(p) * centreSide, sq = side(q) * centreSide;
      if (sp >= 0) out.push_back(p);
      if ((sp >= 0) != (sq >= 0)) out.push_back(p + (q - p) * (sp / (sp - sq)));
    }
  }
  if (out.size() < 3) out.clear();
  return out;
}

}  // namespace kits
