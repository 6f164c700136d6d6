/*
 * Keeps one strength per screen edge, raised by flash(), worn down in onUpdate() and drawn as
 * gradient strips in onInterface(). The strengths are the only state the three share, so a flash
 * made between updates simply joins whatever is still fading.
 */
#include "engine/ui/edge_flash.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/immediate.h"
#include "engine/ui/ui_service.h"

namespace engine {

void EdgeFlash::flash(Vec2 direction) {
  const float length = std::hypot(direction.x, direction.y);
  std::array<float, 4> hit{};
  if (length < 1e-4f) {
    hit.fill(0.5f);  // from nowhere in particular: a ring, fainter than a side
  } else {
    const Vec2 d = direction / length;
    // Weighted by how squarely the blow came from each side: a diagonal lights two edges.
    hit[Right] = std::max(d.x, 0.0f);
    hit[Left] = std::max(-d.x, 0.0f);
    hit[Top] = std::max(d.y, 0.0f);
    hit[Bottom] = std::max(-d.y, 0.0f);
    // Scaled so the strongest side reaches 1: direction (3, 4) gives Right 0.6 and Top 0.8, which
    // become 0.75 and 1. A unit vector has a nonzero component, so top cannot be zero here.
    const float top = *std::max_element(hit.begin(), hit.end());
    for (float& h : hit) h /= top;
  }
  for (std::size_t e = 0; e < hit.size(); ++e) strength_[e] = std::max(strength_[e], hit[e]);
}

void EdgeFlash::onUpdate() {
  // The floor keeps a zero duration from dividing by zero. With 0.4 s, a 0.1 s frame takes off
  // 0.25.
  const float step = world().time().unscaledDeltaTime() / std::max(duration, 0.01f);
  for (float& s : strength_) s = std::max(0.0f, s - step);
}

void EdgeFlash::onInterface() {
  Vec2 screen{1920, 1080};
  if (Runtime* rt = world().runtime())
    if (auto* ui = rt->service<UiService>()) screen = ui->screenSize();
  const float reach = std::min(screen.x, screen.y) * depth;
  if (reach <= 0) return;
  auto glow = [&](float s) {
    Color c = colour;
    c.a *= s * s;  // eases out: most of the flash is its start
    return c;
  };
  // Same colour with zero alpha, so only the opacity changes across the strip.
  const Color none{colour.r, colour.g, colour.b, 0};
  for (int e = 0; e < 4; ++e) {
    const float s = strength_[static_cast<std::size_t>(e)];
    if (s <= 0) continue;
    const Color c = glow(s);
    // Corners go clockwise from top left; the two on the screen's edge get c, the inner two none.
    switch (e) {
      case Right: ui::drawGradient({{screen.x - reach, 0}, {reach, screen.y}}, none, c, c, none); break;
      case Left: ui::drawGradient({{0, 0}, {reach, screen.y}}, c, none, none, c); break;
      case Top: ui::drawGradient({{0, 0}, {screen.x, reach}}, c, c, none, none); break;
      case Bottom: ui::drawGradient({{0, screen.y - reach}, {screen.x, reach}}, none, none, c, c); break;
    }
  }
}

}  // namespace engine
