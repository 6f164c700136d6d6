#pragma once
// What contact hooks receive. The pointers stay valid for the length of the hook.
#include <array>
#include <cstddef>
#include <span>

#include "engine/core/types.h"

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
  Vec3 point{0.0f};       // world space, midway between the two surfaces
  Vec3 normal{0.0f};      // from the other collider toward this one
  float separation = 0;   // negative while the two overlap
};

// Seen from the side that receives it: "other" is the collider that was touched.
struct Collision {
  Collider* collider = nullptr;      // the other collider
  SceneObject* object = nullptr;     // the other collider's object
  SceneObject* bodyObject = nullptr; // the object carrying the other body; the collider's own object without one
  RigidBody* body = nullptr;         // the other body; null for a static collider
  Collider* thisCollider = nullptr;  // ours
  // The other body's velocity minus ours, before the step resolved the contact.
  Vec3 relativeVelocity{0.0f};
  // Total impulse the solver applied to our side for this contact in the step.
  Vec3 impulse{0.0f};
  // Up to four points (a contact manifold holds no more); none on exit.
  std::array<ContactPoint, 4> points{};
  int pointCount = 0;

  std::span<const ContactPoint> contacts() const { return {points.data(), static_cast<std::size_t>(pointCount)}; }
};

}  // namespace engine
