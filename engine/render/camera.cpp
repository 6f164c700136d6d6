/*
 * Builds the camera's matrices from its transform and converts between world and screen points
 * with them. Both conversions use aspect_ and screen_, so their results belong to the last drawn
 * surface. Enabling and disabling adds and removes the camera at the render service.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/service_of.h"

namespace engine {

glm::mat4 Camera::view() const {
  const Transform& t = transform();
  const Vec3 p = t.position();
  return glm::lookAtLH(p, p + t.forward(), t.up());
}

glm::mat4 Camera::projection(float aspect, float farScale) const {
  const float nearC = std::max(nearClip, 1e-4f);
  // Far is kept at twice near or more, so the depth range never collapses: near 0.1 with a scaled
  // far of 0.05 uses 0.2.
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearC, std::max(farClip * farScale, nearC * 2));
}

Vec3 Camera::worldToScreen(const Vec3& world) const {
  const glm::mat4 v = view();
  const Vec4 clip = projection(aspect_) * v * Vec4(world, 1);
  const float depth = (v * Vec4(world, 1)).z;
  // A point level with the camera has w near 0 and cannot be divided.
  if (std::abs(clip.w) < 1e-6f) return {0, 0, depth};
  const Vec3 ndc = Vec3(clip) / clip.w;
  // Screen y grows downwards, so ndc y 1 maps to 0.
  return {(ndc.x * 0.5f + 0.5f) * screen_.x, (0.5f - ndc.y * 0.5f) * screen_.y, depth};
}

Ray Camera::screenPointToRay(const Vec2& screen) const {
  const glm::mat4 inv = glm::inverse(projection(aspect_) * view());
  const float x = screen.x / screen_.x * 2 - 1, y = 1 - screen.y / screen_.y * 2;
  Vec4 a = inv * Vec4(x, y, -1, 1), b = inv * Vec4(x, y, 1, 1);
  // The ray starts on the near plane, not at the camera's position.
  const Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
  return {pa, glm::normalize(pb - pa)};
}

Camera* Camera::main(Runtime& runtime) {
  auto* s = runtime.service<RenderService>();
  return s ? s->mainCamera() : nullptr;
}

void Camera::onEnable() {
  if (auto* s = detail::renderServiceOf(*this)) s->add(*this);
}
void Camera::onDisable() {
  if (auto* s = detail::renderServiceOf(*this)) s->remove(*this);
}

}  // namespace engine
