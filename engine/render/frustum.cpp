/*
 * Derives six planes by adding and subtracting matrix rows, then tests spheres against them.
 */
#include "engine/render/frustum.h"

#include <glm/geometric.hpp>

namespace engine {

FrustumPlanes frustumPlanes(const glm::mat4& m) {
  // glm indexes as m[column][row], so this gathers a row.
  const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
  const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
  const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
  const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
  FrustumPlanes p{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  // Scales w too, making plane values true distances comparable with a radius.
  for (auto& q : p) q /= glm::length(Vec3(q));
  return p;
}

bool sphereInside(const FrustumPlanes& planes, const Vec3& c, float r) {
  for (const auto& p : planes)
    if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
  return true;
}

}  // namespace engine
