/*
 * A capsule collider that keeps unscaled dimensions and one local axis. The private scaled() turns
 * them into final dimensions for both overrides, so a change to the scaling rule belongs there.
 */
#pragma once
#include <array>

#include "engine/physics/collider.h"

namespace engine {

// `height` is end to end, caps included; it never drops below the diameter.
class CapsuleCollider : public Collider {
 public:
  // The values serve as indices into scale components and matrix columns, so X, Y, Z must stay 0,
  // 1, 2, and enumNames() must list them in the same order.
  enum class Axis { X, Y, Z };
  friend constexpr std::array<const char*, 3> enumNames(Axis) { return {"X", "Y", "Z"}; }

  float radius() const { return radius_; }
  void setRadius(float r);
  float height() const { return height_; }
  void setHeight(float h);
  Axis direction() const { return direction_; }
  void setDirection(Axis a);

  static void describe(TypeBuilder<CapsuleCollider>& t) {
    t.inherit<Collider>()
        .field("radius", &CapsuleCollider::radius_, {.min = 0.001, .max = 10000, .unit = "m"})
        .field("height", &CapsuleCollider::height_, {.min = 0, .max = 10000, .unit = "m"})
        .field("direction", &CapsuleCollider::direction_);
  }

 protected:
  void buildShape(detail::BuiltShape& out, const Vec3& scale) const override;
  void appendTriangles(const glm::mat4& toWorld, std::vector<float>& v, std::vector<int>& t) const override;

 private:
  // Scaled radius and cylinder half length.
  void scaled(const Vec3& scale, float& radius, float& halfCylinder) const;

  float radius_ = 0.5f;
  // With the default radius of 0.5, the straight part between the caps is 1 m long.
  float height_ = 2.0f;
  Axis direction_ = Axis::Y;
};

}  // namespace engine
