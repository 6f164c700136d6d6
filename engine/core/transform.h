#pragma once
#include <vector>

#include "engine/core/types.h"

namespace engine {

class SceneObject;

// Position, rotation and scale relative to the parent. World values are derived on
// demand and cached; changing a transform marks its whole subtree stale.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  SceneObject& object() const { return owner_; }

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& r);
  void setLocalScale(const Vec3& s);

  Vec3 position() const;
  Quat rotation() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& r);
  // Euler angles in degrees (x pitch, y yaw, z roll), the way scenes write rotations.
  Vec3 eulerAngles() const;
  void setEulerAngles(const Vec3& degrees);

  const glm::mat4& localToWorld() const;
  glm::mat4 worldToLocal() const;
  Vec3 forward() const;  // +Z
  Vec3 right() const;    // +X
  Vec3 up() const;       // +Y
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const;
  void lookAt(const Vec3& worldTarget, const Vec3& worldUp = {0, 1, 0});
  void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
  void rotate(const Vec3& eulerDegrees);  // local space

  Transform* parent() const;
  const std::vector<SceneObject*>& children() const;
  std::size_t childCount() const;
  Transform* child(std::size_t i) const;

 private:
  friend class SceneObject;
  void markDirty() const;

  SceneObject& owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  mutable glm::mat4 world_{1.0f};
  mutable bool dirty_ = true;
};

}  // namespace engine
