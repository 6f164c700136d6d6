/*
 * Shifts a hue by rotating the RGB vector: 120 degrees turns red (1, 0, 0) into green (0, 1, 0).
 */
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>

namespace engine {

Color shiftHue(const Color& c, float degrees) {
  // Returned unclamped, so channels above 1 survive a zero shift.
  if (degrees == 0) return c;
  // Rodrigues' rotation of the colour vector about (1, 1, 1).
  const Vec3 k(0.57735027f);
  const Vec3 v(c.r, c.g, c.b);
  const float a = glm::radians(degrees), ca = std::cos(a);
  const Vec3 r = glm::clamp(v * ca + glm::cross(k, v) * std::sin(a) + k * glm::dot(k, v) * (1 - ca), Vec3(0), Vec3(1));
  return {r.x, r.y, r.z, c.a};
}

}  // namespace engine
