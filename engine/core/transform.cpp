/*
 * Derives world values from local ones along the parent chain, and converts world values given to
 * setters back to local ones. Setters mark the subtree stale, and localToWorld() rebuilds a matrix
 * only when it is next read. Rotation is composed from quaternions on each call instead of being
 * taken from the matrix, so scale does not affect it.
 */
#include "engine/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/scene_object.h"

namespace engine {

// A clean transform has clean ancestors, so a dirty one already has a dirty subtree.
void Transform::markDirty() const {
  if (dirty_) return;
  dirty_ = true;
  for (auto* c : owner_.children()) c->transform().markDirty();
}

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  // Cleared first because markDirty() returns at once on a stale transform and would not visit the
  // children.
  dirty_ = false;
  markDirty();
}
void Transform::setLocalRotation(const Quat& r) {
  // Keeps the quaternion at unit length, so rounding does not build up over repeated rotations.
  localRotation_ = glm::normalize(r);
  dirty_ = false;
  markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  dirty_ = false;
  markDirty();
}

const glm::mat4& Transform::localToWorld() const {
  if (dirty_) {
    // Applies scale first, then rotation, then translation: with scale 2 and position (5,0,0),
    // unrotated, the point (1,0,0) lands at (7,0,0).
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::toMat4(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    auto* p = owner_.parent();
    // The recursive call also refreshes stale ancestors, which keeps the rule that a clean
    // transform has clean ancestors.
    world_ = p ? p->transform().localToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

// Needs a non-zero scale on each axis up the chain, as a flattened matrix has no inverse.
glm::mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const { return Vec3(localToWorld()[3]); }

Quat Transform::rotation() const {
  auto* p = owner_.parent();
  return p ? p->transform().rotation() * localRotation_ : localRotation_;
}

void Transform::setPosition(const Vec3& p) {
  auto* par = owner_.parent();
  // Under an unrotated parent at (10,0,0) with scale 2, world (14,0,0) becomes local (2,0,0).
  setLocalPosition(par ? Vec3(par->transform().worldToLocal() * Vec4(p, 1.0f)) : p);
}

void Transform::setRotation(const Quat& r) {
  auto* par = owner_.parent();
  // Solves parent * local = r for local: with the parent at yaw 30, world yaw 90 gives local yaw
  // 60.
  setLocalRotation(par ? glm::inverse(par->transform().rotation()) * r : r);
}

// The same rotation can read back as other angles: yaw stays within 90 degrees either way, so yaw
// 120 returns as 60 with pitch and roll near 180.
Vec3 Transform::eulerAngles() const { return glm::degrees(glm::eulerAngles(rotation())); }
void Transform::setEulerAngles(const Vec3& degrees) { setRotation(Quat(glm::radians(degrees))); }

Vec3 Transform::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 Transform::right() const { return rotation() * Vec3(1, 0, 0); }
Vec3 Transform::up() const { return rotation() * Vec3(0, 1, 0); }

Vec3 Transform::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& world) const { return Vec3(worldToLocal() * Vec4(world, 1.0f)); }
// Ignores position and scale, so the length is kept.
Vec3 Transform::transformDirection(const Vec3& local) const { return rotation() * local; }

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 dir = target - position();
  // Compares the squared distance, so a target closer than 1e-6 leaves the rotation unchanged.
  if (glm::dot(dir, dir) < 1e-12f) return;
  dir = glm::normalize(dir);
  Vec3 up = worldUp;
  // An up vector almost parallel to the view direction defines no sideways axis, as when looking
  // straight up with the default up, so Z replaces it.
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = Vec3(0, 0, 1);
  // quatLookAt looks down -Z; our forward is +Z.
  setRotation(glm::quatLookAtLH(dir, up));
}

// Multiplying on the right turns about the object's own axes.
void Transform::rotate(const Vec3& eulerDegrees) { setLocalRotation(localRotation_ * Quat(glm::radians(eulerDegrees))); }

Transform* Transform::parent() const {
  auto* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}
const std::vector<SceneObject*>& Transform::children() const { return owner_.children(); }
std::size_t Transform::childCount() const { return owner_.children().size(); }
Transform* Transform::child(std::size_t i) const {
  auto& c = owner_.children();
  return i < c.size() ? &c[i]->transform() : nullptr;
}

}  // namespace engine
