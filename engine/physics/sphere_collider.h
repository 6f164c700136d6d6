/*
 * Adds a radius to Collider and overrides its two shape hooks, one for the simulation and one for
 * triangle output; describe() pulls in Collider's own fields first, so both sets are exposed
 * together.
 */
#pragma once
#include "engine/physics/collider.h"

namespace engine {

// Stays a sphere under non-uniform scale, taking the largest axis.
class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r);

  static void describe(TypeBuilder<SphereCollider>& t) {
    t.inherit<Collider>().field("radius", &SphereCollider::radius_, {.min = 0.001, .max = 10000, .unit = "m"});
  }

 protected:
  void buildShape(detail::BuiltShape& out, const Vec3& scale) const override;
  void appendTriangles(const glm::mat4& toWorld, std::vector<float>& v, std::vector<int>& t) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
