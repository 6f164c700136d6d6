#include "kits/effects/recolour.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace kits {

using engine::Color;

namespace {

// Below this saturation a colour is a grey for recolouring: smoke, dust and debris keep
// their natural tint.
constexpr float kGrey = 0.25f;

// Into -180..180.
float wrapDegrees(float d) {
  d = std::fmod(d + 180.0f, 360.0f);
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}

float brightness(const Color& c) { return std::max({c.r, c.g, c.b}); }

// HSV hue turn that keeps value and saturation exactly (particle colours are plain values).
Color turnHsv(const Color& c, float degrees) {
  const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  const float chroma = hi - lo;
  if (hi <= 0 || chroma / hi < kGrey) return c;
  float h = hueOf(c) + degrees;
  h = std::fmod(h, 360.0f);
  if (h < 0) h += 360.0f;
  const float x = chroma * (1 - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1));
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(h / 60.0f) % 6) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
  }
  return {r + lo, g + lo, b + lo, c.a};
}

// The renderer turns colours about the grey axis, which is close to but not quite an
// HSV turn: refine the angle until the shifted colour has the wanted hue.
float shiftFor(const Color& c, float target) {
  float shift = wrapDegrees(target - hueOf(c));
  for (int i = 0; i < 6; ++i) {
    const float h = hueOf(engine::shiftHue(c, shift));
    if (h < 0) break;
    const float err = wrapDegrees(target - h);
    if (std::fabs(err) < 0.05f) break;
    shift = wrapDegrees(shift + err);
  }
  return shift;
}

}  // namespace

float hueToDegrees(float hue) {
  float f = hue - std::floor(hue);
  return f * 360.0f;
}

float hueOf(const Color& c) {
  const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  const float chroma = hi - lo;
  if (hi <= 0 || chroma / hi < kGrey) return -1;
  float h;
  if (hi == c.r) h = std::fmod((c.g - c.b) / chroma, 6.0f);
  else if (hi == c.g) h = (c.b - c.r) / chroma + 2;
  else h = (c.r - c.g) / chroma + 4;
  h *= 60.0f;
  return h < 0 ? h + 360.0f : h;
}

int recolourByHue(engine::SceneObject& root, float hue) {
  if (hue <= kNoRecolour) return 0;
  const float target = hueToDegrees(hue);
  int changed = 0;
  for (auto* r : root.getComponentsInChildren<engine::MeshRenderer>(true)) {
    const engine::Material& m = r->material;
    const Color& lead = brightness(m.emission) > 0.05f && hueOf(m.emission) >= 0 ? m.emission : m.baseColour;
    if (hueOf(lead) < 0) continue;
    r->material.hueShift = shiftFor(lead, target);
    ++changed;
  }
  for (auto* p : root.getComponentsInChildren<engine::ParticleSystem>(true)) {
    const float from = hueOf(p->startColour) >= 0 ? hueOf(p->startColour) : hueOf(p->endColour);
    if (from < 0) continue;
    const float turn = wrapDegrees(target - from);
    p->startColour = turnHsv(p->startColour, turn);
    p->endColour = turnHsv(p->endColour, turn);
    ++changed;
  }
  return changed;
}

}  // namespace kits
