/*
 * Builds a Bullet capsule or its triangles from radius, end-to-end height and axis. Both routes
 * take their dimensions from scaled(), so they agree under the same scale.
 */
#include "engine/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace engine {

void CapsuleCollider::setRadius(float r) {
  radius_ = r;
  changed();
}
void CapsuleCollider::setHeight(float h) {
  height_ = h;
  changed();
}
void CapsuleCollider::setDirection(Axis a) {
  direction_ = a;
  changed();
}

void CapsuleCollider::scaled(const Vec3& scale, float& radius, float& halfCylinder) const {
  const int a = static_cast<int>(direction_);
  const Vec3 s = glm::abs(scale);
  // The cross-section has to stay round, so the larger cross-axis scale wins: along Y, radius 0.5
  // at scale (2, 1, 3) becomes 1.5.
  radius = std::max(1e-3f, std::abs(radius_) * std::max(s[(a + 1) % 3], s[(a + 2) % 3]));
  // Takes one cap off the half height; a height below the diameter clamps to 0, leaving a sphere.
  halfCylinder = std::max(0.0f, 0.5f * std::abs(height_) * s[a] - radius);
}

void CapsuleCollider::buildShape(detail::BuiltShape& out, const Vec3& scale) const {
  float r, half;
  scaled(scale, r, half);
  switch (direction_) {
    case Axis::X: out.shape = std::make_unique<btCapsuleShapeX>(r, 2 * half); break;
    case Axis::Y: out.shape = std::make_unique<btCapsuleShape>(r, 2 * half); break;
    case Axis::Z: out.shape = std::make_unique<btCapsuleShapeZ>(r, 2 * half); break;
  }
}

void CapsuleCollider::appendTriangles(const glm::mat4& toWorld, std::vector<float>& v, std::vector<int>& t) const {
  const Vec3 scale(glm::length(Vec3(toWorld[0])), glm::length(Vec3(toWorld[1])), glm::length(Vec3(toWorld[2])));
  float r, half;
  scaled(scale, r, half);
  const int a = static_cast<int>(direction_);
  const Vec3 axis = scale[a] > 0 ? Vec3(toWorld[a]) / scale[a] : Vec3(0, 1, 0);
  const Vec3 c(toWorld[3]);
  detail::appendCapsule(c - axis * half, c + axis * half, r, v, t);
}

}  // namespace engine
