/*
 * A box collider that stores one size in the object's own space and leaves scaling to whoever
 * builds a shape or triangles from it.
 */
#pragma once
#include "engine/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  const Vec3& size() const { return size_; }
  void setSize(const Vec3& s);

  static void describe(TypeBuilder<BoxCollider>& t) { t.inherit<Collider>().field("size", &BoxCollider::size_, {.min = 0, .max = 100000, .unit = "m"}); }

 protected:
  void buildShape(detail::BuiltShape& out, const Vec3& scale) const override;
  void appendTriangles(const glm::mat4& toWorld, std::vector<float>& v, std::vector<int>& t) const override;

 private:
  // Full edge lengths, not half extents.
  Vec3 size_{1.0f};
};

}  // namespace engine
