/*
 * Turns the box's size into a Bullet shape or plain triangles, and reports size changes through
 * changed().
 */
#include "engine/physics/box_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace engine {

void BoxCollider::setSize(const Vec3& s) {
  size_ = s;
  changed();
}

void BoxCollider::buildShape(detail::BuiltShape& out, const Vec3& scale) const {
  // The floor of 1e-3 keeps a zero size or scale from giving a flat box, and abs drops mirroring.
  // A 0.1 m cube gets half extents of 0.05 and a margin of 0.01.
  const Vec3 half = glm::max(glm::abs(size_ * scale) * 0.5f, Vec3(1e-3f));
  auto box = std::make_unique<btBoxShape>(detail::toBt(half));
  // Bullet's margin sits inside the box; keep it small for thin boxes.
  box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
  out.shape = std::move(box);
}

void BoxCollider::appendTriangles(const glm::mat4& toWorld, std::vector<float>& v, std::vector<int>& t) const {
  detail::appendBox(toWorld, size_ * 0.5f, v, t);
}

}  // namespace engine
