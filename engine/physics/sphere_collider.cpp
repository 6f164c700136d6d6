/*
 * Turns the radius and the object's scale into a Bullet sphere for the simulation, or into
 * triangles for the static geometry.
 */
#include "engine/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace engine {

namespace {
float largest(const Vec3& s) { return std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}); }
}  // namespace

void SphereCollider::setRadius(float r) {
  radius_ = r;
  changed();
}

void SphereCollider::buildShape(detail::BuiltShape& out, const Vec3& scale) const {
  // Radius 0.5 under scale (1, -3, 2) gives 1.5; the floor keeps a zero radius or scale from
  // making an empty shape.
  out.shape = std::make_unique<btSphereShape>(std::max(1e-3f, std::abs(radius_) * largest(scale)));
}

void SphereCollider::appendTriangles(const glm::mat4& toWorld, std::vector<float>& v, std::vector<int>& t) const {
  const Vec3 scale(glm::length(Vec3(toWorld[0])), glm::length(Vec3(toWorld[1])), glm::length(Vec3(toWorld[2])));
  detail::appendSphere(Vec3(toWorld[3]), std::abs(radius_) * largest(scale), v, t);
}

}  // namespace engine
