#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

std::uint32_t vertex(MeshData& m, Vec3 p, Vec3 n) {
  m.vertices.push_back({p, glm::normalize(n)});
  return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// Every triangle is stored with cross(b - a, c - a) along its outward normals; the
// renderer sets the matching front face once, so generators need not track winding.
void triangle(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
  const Vec3 n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
  const Vec3 face = glm::cross(pb - pa, pc - pa);
  if (glm::dot(face, face) < 1e-14f) return;  // degenerate (a pole)
  if (glm::dot(face, n) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

void quad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  triangle(m, a, b, c);
  triangle(m, a, c, d);
}

void finish(MeshData& m) {
  float r2 = 0;
  for (auto& v : m.vertices) r2 = std::max(r2, glm::dot(v.position, v.position));
  m.radius = std::sqrt(r2);
}

// A ring of vertices at height y with the given radius and normals.
std::uint32_t ring(MeshData& m, int segments, float y, float radius, float normalY, float normalXZ) {
  const auto first = static_cast<std::uint32_t>(m.vertices.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float s = std::sin(a), c = std::cos(a);
    vertex(m, {s * radius, y, c * radius}, {s * normalXZ, normalY, c * normalXZ});
  }
  return first;
}

void joinRings(MeshData& m, std::uint32_t lower, std::uint32_t upper, int segments) {
  for (int i = 0; i < segments; ++i)
    quad(m, lower + i, lower + i + 1, upper + i + 1, upper + i);
}

void disc(MeshData& m, int segments, float y, float radius, float normalY) {
  const std::uint32_t centre = vertex(m, {0, y, 0}, {0, normalY, 0});
  const std::uint32_t edge = ring(m, segments, y, radius, normalY, 0);
  for (int i = 0; i < segments; ++i) triangle(m, centre, edge + i, edge + i + 1);
}

}  // namespace

MeshData makeBox() {
  MeshData m;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float sign : {-1.0f, 1.0f}) {
      const Vec3 n = axes[a] * sign;
      const Vec3 u = axes[(a + 1) % 3] * 0.5f, v = axes[(a + 2) % 3] * 0.5f, c = n * 0.5f;
      const auto i0 = vertex(m, c - u - v, n), i1 = vertex(m, c + u - v, n);
      const auto i2 = vertex(m, c + u + v, n), i3 = vertex(m, c - u + v, n);
      quad(m, i0, i1, i2, i3);
    }
  finish(m);
  return m;
}

MeshData makeSphere(int segments, int rings) {
  MeshData m;
  std::uint32_t previous = 0;
  for (int r = 0; r <= rings; ++r) {
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);  // from the bottom pole
    const float y = -std::cos(phi), rad = std::sin(phi);
    const std::uint32_t current = ring(m, segments, 0.5f * y, 0.5f * rad, y, rad);
    if (r > 0) joinRings(m, previous, current, segments);
    previous = current;
  }
  finish(m);
  return m;
}

MeshData makeCylinder(int segments) {
  MeshData m;
  joinRings(m, ring(m, segments, -0.5f, 0.5f, 0, 1), ring(m, segments, 0.5f, 0.5f, 0, 1), segments);
  disc(m, segments, -0.5f, 0.5f, -1);
  disc(m, segments, 0.5f, 0.5f, 1);
  finish(m);
  return m;
}

MeshData makeCone(int segments) {
  MeshData m;
  // Side normals tilt up by the slope: radius 0.5 over height 1.
  const float ny = 0.5f, nxz = 1.0f;
  const std::uint32_t base = ring(m, segments, -0.5f, 0.5f, ny, nxz);
  // One tip vertex per segment, so each side facet keeps its own normal.
  const std::uint32_t tip = ring(m, segments, 0.5f, 0.0f, ny, nxz);
  for (int i = 0; i < segments; ++i) triangle(m, base + i, base + i + 1, tip + i);
  disc(m, segments, -0.5f, 0.5f, -1);
  finish(m);
  return m;
}

MeshData makePlane() {
  MeshData m;
  const Vec3 n{0, 1, 0};
  quad(m, vertex(m, {-0.5f, 0, -0.5f}, n), vertex(m, {0.5f, 0, -0.5f}, n), vertex(m, {0.5f, 0, 0.5f}, n),
       vertex(m, {-0.5f, 0, 0.5f}, n));
  finish(m);
  return m;
}

MeshData makeCapsule(float height, int segments, int capRings, float taper) {
  MeshData m;
  taper = std::clamp(taper, 0.2f, 1.0f);
  const float r = 0.5f;
  const float half = std::max(0.0f, height * 0.5f - r);  // half the straight part
  // Each end's cap is scaled to its own width; the straight part's normals lean up by
  // the slope between them.
  const float lower = r * taper;
  const float straight = height - r - lower;
  const float slope = straight > 1e-4f ? (r - lower) / straight : 0.0f;
  std::uint32_t previous = 0;
  bool first = true;
  for (int cap = 0; cap < 2; ++cap) {
    const float k = cap == 0 ? taper : 1.0f;
    for (int i = 0; i <= capRings; ++i) {
      // From the bottom pole to the equator, then from the equator to the top pole.
      const float t = static_cast<float>(i) / static_cast<float>(capRings);
      const float phi = (cap == 0 ? t : 1 + t) * kPi * 0.5f;
      const float y = -std::cos(phi), rad = std::sin(phi);
      // The lower cap's centre rises so its pole stays at the bottom of the unit box.
      const float centre = cap == 0 ? -height * 0.5f + r * k : half;
      const float lean = (cap == 0 && i == capRings) || (cap == 1 && i == 0) ? slope : 0.0f;
      const std::uint32_t current = ring(m, segments, centre + r * k * y, r * k * rad, y - lean * rad, rad);
      if (!first) joinRings(m, previous, current, segments);
      previous = current;
      first = false;
    }
  }
  finish(m);
  return m;
}

}  // namespace engine
