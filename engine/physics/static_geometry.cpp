// The static world as triangles, for the navigation bake.
#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"

namespace engine {
namespace detail {

namespace {
void pushVertex(std::vector<float>& v, const Vec3& p) {
  v.push_back(p.x);
  v.push_back(p.y);
  v.push_back(p.z);
}
// Adds a triangle whose normal faces `outward`.
void pushTriangle(std::vector<float>& v, std::vector<int>& t, const Vec3& a, const Vec3& b, const Vec3& c,
                  const Vec3& outward) {
  // The length of the cross product is twice the triangle's area, so a near-zero square means that
  // corners coincide.
  Vec3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, n) < 1e-14f) return;  // degenerate (at a pole)
  // `v` holds three floats per vertex, hence the division. Each triangle gets its own three
  // vertices; none are shared.
  const int base = static_cast<int>(v.size() / 3);
  pushVertex(v, a);
  if (glm::dot(n, outward) >= 0) {
    pushVertex(v, b);
    pushVertex(v, c);
  } else {
    // Swapping two corners reverses the winding and so the normal.
    pushVertex(v, c);
    pushVertex(v, b);
  }
  t.push_back(base);
  t.push_back(base + 1);
  t.push_back(base + 2);
}
}  // namespace

// Bits 0, 1 and 2 of a corner's index choose +x, +y and +z, so corner 5 is (+x, -y, +z). The face
// table depends on this numbering. Here `v` holds whole vectors, so its size is already the vertex
// count.
void boxTriangles(const Vec3& half, std::vector<Vec3>& v, std::vector<int>& t) {
  const int base = static_cast<int>(v.size());
  for (int i = 0; i < 8; ++i)
    v.emplace_back(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
  // Each face as two triangles, wound so the normal faces out.
  static constexpr int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  for (auto& f : faces) {
    // The first face, 1 3 7 5, becomes triangles 1 3 7 and 1 7 5.
    for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) t.push_back(base + k);
  }
}

void appendBox(const glm::mat4& m, const Vec3& half, std::vector<float>& v, std::vector<int>& t) {
  std::vector<Vec3> local;
  std::vector<int> idx;
  boxTriangles(half, local, idx);
  // The indices in `idx` start at 0, so they are shifted past the vertices already in `v`.
  const int base = static_cast<int>(v.size() / 3);
  for (const Vec3& p : local) pushVertex(v, Vec3(m * Vec4(p, 1.0f)));
  // A mirroring scale turns the winding inside out.
  const bool flip = glm::determinant(glm::mat3(m)) < 0;
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    t.push_back(base + idx[i]);
    t.push_back(base + idx[i + (flip ? 2 : 1)]);
    t.push_back(base + idx[i + (flip ? 1 : 2)]);
  }
}

void appendCapsule(const Vec3& a, const Vec3& b, float r, std::vector<float>& v, std::vector<int>& t) {
  constexpr int kRings = 6, kSegments = 8;  // coarse: enough for walkable areas
  Vec3 axis = b - a;
  const float len = glm::length(axis);
  axis = len > 1e-6f ? axis / len : Vec3(0, 1, 0);
  // Any direction across the axis will do. The cross product with Y vanishes when the axis is near
  // Y, so X is used there; the next line removes whatever part of it lies along the axis.
  Vec3 u = std::abs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, Vec3(0, 1, 0))) : Vec3(1, 0, 0);
  u = glm::normalize(u - axis * glm::dot(u, axis));
  const Vec3 w = glm::cross(axis, u);
  // Rings from the top pole at `b` to the bottom pole at `a`; the equator is doubled,
  // once around each end, which makes the cylinder between them.
  std::vector<Vec3> ring[kRings + 2];
  for (int k = 0; k < kRings + 2; ++k) {
    const bool top = k <= kRings / 2;
    // Steps of 30 degrees: rings 0 to 3 run from 0 to 90 around `b`, and rings 4 to 7 from 90 to
    // 180 around `a`. kRings must stay even for a ring to fall on the equator.
    const float theta = glm::pi<float>() * static_cast<float>(top ? k : k - 1) / kRings;
    const Vec3 c = top ? b : a;
    for (int s = 0; s < kSegments; ++s) {
      const float phi = glm::two_pi<float>() * static_cast<float>(s) / kSegments;
      const Vec3 dir = axis * std::cos(theta) + (u * std::cos(phi) + w * std::sin(phi)) * std::sin(theta);
      ring[k].push_back(c + dir * r);
    }
  }
  // Points from the nearest spot on the segment to `p`, which suits both the cylinder and the
  // round ends.
  auto outwardOf = [&](const Vec3& p) {
    float h = std::clamp(glm::dot(p - a, axis), 0.0f, len);
    return p - (a + axis * h);
  };
  // Each quad is split in two. At the poles one ring is a single point, so one of the two
  // triangles collapses and pushTriangle() drops it.
  for (int k = 0; k + 1 < kRings + 2; ++k)
    for (int s = 0; s < kSegments; ++s) {
      const Vec3& p0 = ring[k][s];
      const Vec3& p1 = ring[k][(s + 1) % kSegments];
      const Vec3& p2 = ring[k + 1][(s + 1) % kSegments];
      const Vec3& p3 = ring[k + 1][s];
      pushTriangle(v, t, p0, p1, p2, outwardOf((p0 + p1 + p2) / 3.0f));
      pushTriangle(v, t, p0, p2, p3, outwardOf((p0 + p2 + p3) / 3.0f));
    }
}

// With both ends equal the two equator rings coincide, so the band between them collapses and a
// plain sphere is left.
void appendSphere(const Vec3& c, float r, std::vector<float>& v, std::vector<int>& t) { appendCapsule(c, c, r, v, t); }

}  // namespace detail

void Physics::collectStaticGeometry(std::vector<float>& vertices, std::vector<int>& triangles,
                                    std::uint32_t layerMask) {
  // Builds what is pending, so colliders added since the last step are counted too.
  w_->flush();
  for (auto& s : w_->colliders) {
    // A collider on a body may move, and a trigger blocks nothing, so neither belongs to the
    // static world.
    if (!s->inWorld || s->body || s->trigger) continue;
    const Collider& c = *s->comp;
    if (!detail::inMask(layerMask, c.object().layer())) continue;
    // The centre is applied in local space, so it turns and scales with the object: (0, 1, 0) at
    // scale 2 lies 2 above the origin.
    const glm::mat4 toWorld = c.transform().localToWorld() * glm::translate(glm::mat4(1.0f), c.center());
    c.appendTriangles(toWorld, vertices, triangles);
  }
}

}  // namespace engine
