#include "engine/render/shadow_fit.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {

// Near corners first (0..3), then far ones in the same order; x the fastest, then y.
void sliceCorners(const ShadowView& v, Vec3 (&corners)[8]) {
  const float nearD = v.nearClip, farD = std::max(nearD + 0.1f, v.range);
  const float ty = std::tan(glm::radians(v.fieldOfView) * 0.5f), tx = ty * v.aspect;
  int n = 0;
  for (float d : {nearD, farD})
    for (float sy : {-1.0f, 1.0f})
      for (float sx : {-1.0f, 1.0f}) corners[n++] = v.position + v.forward * d + v.right * (sx * tx * d) + v.up * (sy * ty * d);
}

float planeDistance(const Vec4& p, const Vec3& c) { return p.x * c.x + p.y * c.y + p.z * c.z + p.w; }

}  // namespace

ShadowFit fitShadow(const ShadowView& v, const Vec3& dir, int mapSize) {
  Vec3 corners[8];
  sliceCorners(v, corners);
  Vec3 centre(0);
  for (auto& c : corners) centre += c / 8.0f;
  float radius = 0;
  for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
  radius = std::ceil(radius * 4.0f) / 4.0f;
  const Vec3 lightUp = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const glm::mat4 lightView = glm::lookAtLH(Vec3(0), dir, lightUp);
  Vec3 c = Vec3(lightView * Vec4(centre, 1));
  ShadowFit fit;
  fit.texelWorld = 2 * radius / static_cast<float>(std::max(1, mapSize));
  c.x = std::floor(c.x / fit.texelWorld) * fit.texelWorld;
  c.y = std::floor(c.y / fit.texelWorld) * fit.texelWorld;
  const float pullBack = 60;  // casters up-light of the covered sphere still shadow it
  fit.depthRange = 2 * radius + pullBack;
  const glm::mat4 lightProjection =
      glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - pullBack, c.z + radius);
  fit.lightViewProjection = lightProjection * lightView;
  return fit;
}

ShadowReceivers shadowReceivers(const ShadowView& v, float bottom, float top) {
  ShadowReceivers r;
  const float nearD = std::max(v.nearClip, 1e-4f), farD = std::max(nearD + 0.1f, v.range);
  const glm::mat4 view = glm::lookAtLH(v.position, v.position + v.forward, v.up);
  r.view = frustumPlanes(glm::perspectiveLH_NO(glm::radians(v.fieldOfView), v.aspect, nearD, farD) * view);
  r.bottom = bottom;
  r.top = top;
  return r;
}

bool shadowReachesView(const ShadowReceivers& r, const Vec3& dir, float reach, const Vec3& c, float radius) {
  if (r.empty()) return false;
  // The swept sphere is a capsule: keep the part of its axis within `radius` of the inner
  // side of every plane (the view's six, the two heights); none left, no shadow in view.
  const Vec3 end = c + dir * reach;
  float t0 = 0, t1 = 1;
  auto clip = [&](const Vec4& p) {
    const float d0 = planeDistance(p, c) + radius, d1 = planeDistance(p, end) + radius;
    if (d0 < 0 && d1 < 0) return false;
    if (d0 < 0) t0 = std::max(t0, d0 / (d0 - d1));
    if (d1 < 0) t1 = std::min(t1, d0 / (d0 - d1));
    return t0 <= t1;
  };
  for (const auto& p : r.view)
    if (!clip(p)) return false;
  return clip(Vec4(0, 1, 0, -r.bottom)) && clip(Vec4(0, -1, 0, r.top));
}

TexelRect shadowFootprint(const ShadowView& v, const ShadowReceivers& r, const ShadowFit& fit, int mapSize,
                          int marginTexels) {
  if (r.empty() || mapSize <= 0) return {};
  // The view's slice cut to the receivers' heights: the corners between them and the
  // points where its edges cross them.
  Vec3 corners[8];
  sliceCorners(v, corners);
  static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                        {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  auto add = [&](const Vec3& p) {
    const Vec4 c = fit.lightViewProjection * Vec4(p, 1);
    const float x = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(mapSize);
    const float y = (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(mapSize);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  for (const Vec3& p : corners)
    if (p.y >= r.bottom && p.y <= r.top) add(p);
  for (const auto& e : kEdges) {
    const Vec3 a = corners[e[0]], b = corners[e[1]];
    for (float h : {r.bottom, r.top})
      if ((a.y - h) * (b.y - h) < 0) add(a + (b - a) * ((h - a.y) / (b.y - a.y)));
  }
  if (minX > maxX) return {};  // the slice lies wholly above or below the receivers
  const int x0 = std::clamp(static_cast<int>(std::floor(minX)) - marginTexels, 0, mapSize);
  const int y0 = std::clamp(static_cast<int>(std::floor(minY)) - marginTexels, 0, mapSize);
  const int x1 = std::clamp(static_cast<int>(std::ceil(maxX)) + marginTexels, 0, mapSize);
  const int y1 = std::clamp(static_cast<int>(std::ceil(maxY)) + marginTexels, 0, mapSize);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace engine
