#pragma once
// Collider base: a shape on an object, solid or a trigger, offset by `center` in the
// object's local axes (scaled with the object). Its body is the nearest live
// RigidBody on its object or an ancestor; without one the collider is static, and
// follows its object when the object is moved. Enabled = the component is enabled.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/scene_object.h"

namespace engine {

class Physics;
class RigidBody;

namespace detail {
struct BuiltShape;
struct ColliderState;
struct PhysicsWorld;
}  // namespace detail

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return trigger_; }
  void setTrigger(bool on);
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);
  // The nearest live body on this object or an ancestor; null for a static collider.
  RigidBody* attachedRigidbody() const;
  // Creation order, which overlap queries report in.
  std::uint64_t creationOrder() const { return order_; }
  bool inWorld() const;
  // Rebuilds the shape and its place on the body from the current pose and fields.
  void refresh();

  void onEnable() override;
  void onDisable() override;
  // Any shape field (here or in a subclass) written from outside: rebuilt at the next step.
  void onFieldsChanged() override { changed(); }

  static void describe(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::trigger_).field("center", &Collider::center_, {.min = -10000, .max = 10000, .unit = "m"});
  }

 protected:
  // The shape around the origin, in the collider's axes, with the object's world
  // scale baked in.
  virtual void buildShape(detail::BuiltShape& out, const Vec3& scale) const = 0;
  // World triangles for navigation; `toWorld` maps the collider's centred local
  // space (object scale included) to the world.
  virtual void appendTriangles(const glm::mat4& toWorld, std::vector<float>& vertices,
                               std::vector<int>& triangles) const = 0;
  virtual bool staticOnly() const { return false; }
  // Call after a shape field changed.
  void changed();

 private:
  friend struct detail::PhysicsWorld;
  friend class Physics;
  bool trigger_ = false;
  Vec3 center_{0.0f};
  std::uint64_t order_ = 0;
  detail::PhysicsWorld* physics_ = nullptr;
  detail::ColliderState* state_ = nullptr;
};

}  // namespace engine
