#include "engine/render/shadow_fit.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

ShadowFit fitShadow(const ShadowView& v, const Vec3& dir, int mapSize) {
  const float nearD = v.nearClip, farD = std::max(nearD + 0.1f, v.range);
  const float ty = std::tan(glm::radians(v.fieldOfView) * 0.5f), tx = ty * v.aspect;
  Vec3 corners[8];
  int n = 0;
  for (float d : {nearD, farD})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) corners[n++] = v.position + v.forward * d + v.right * (sx * tx * d) + v.up * (sy * ty * d);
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

}  // namespace engine
