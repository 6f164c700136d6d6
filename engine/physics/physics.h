#pragma once
// The physics service: a Bullet world fed by the RigidBody, Collider and
// CharacterJoint components of live objects, stepped once per fixed step.
//
// Each step: pending component changes are built, moved kinematic bodies and
// colliders without a body are pushed in, the world advances one fixed step,
// dynamic poses are written back to the transforms (parents before children), and
// then contact and trigger hooks run. Hooks therefore read velocities after the
// contacts were resolved.
//
// Pairs are filtered by the project's layer matrix. Collision hooks need a dynamic
// body on one side; trigger hooks need a body (kinematic counts) on one side.
// Contacts start when the surfaces come within the contact margin (2 cm). A collider
// that is disabled or leaves the world drops its contacts without exit hooks.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/types.h"
#include "engine/physics/collision.h"
#include "engine/runtime/service.h"

namespace engine {

class CharacterJoint;
class Collider;
class Component;
class RigidBody;
class Runtime;
class SceneObject;

namespace detail {
struct PhysicsWorld;
PhysicsWorld* physicsWorldOf(const Component& c);
}  // namespace detail

inline constexpr std::uint32_t kAllLayers = 0xffffffffu;
inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// Whether one query sees trigger colliders: as the service's setting says, or
// regardless of it.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0;
  Collider* collider = nullptr;
  RigidBody* body = nullptr;  // the collider's attached body, if any
};

class Physics : public Service {
 public:
  // Takes the layer matrix from the runtime's project and picks up the components
  // that are already live.
  explicit Physics(Runtime& runtime);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  void physicsStep(float step) override;

  Vec3 gravity() const;
  void setGravity(const Vec3& g);
  // Whether ray casts and overlaps see trigger colliders (default true).
  bool queriesHitTriggers() const;
  void setQueriesHitTriggers(bool on);

  // Closest hit along `direction` within `maxDistance` (kUnlimited allowed) on the
  // layers in `layerMask`. A ray starting inside a collider does not hit it. Colliders
  // on `lookThrough` or below it are not hit (a character's own parts), in the same
  // query rather than by casting again past them.
  bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask, RaycastHit& hit,
               QueryTriggers triggers = QueryTriggers::UseGlobal, const SceneObject* lookThrough = nullptr);
  bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kUnlimited,
               std::uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal) {
    return raycast(origin, direction, maxDistance, layerMask, hit, triggers);
  }
  // Every collider overlapping the sphere, once per collider (an object with two
  // colliders in range appears twice), in the order the colliders were created.
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask = kAllLayers);
  // The same into a caller's buffer (cleared first); returns the count.
  std::size_t overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                            std::uint32_t layerMask = kAllLayers);

  // World-space triangles of every enabled static (bodiless), non-trigger collider on
  // the layers in `layerMask`, appended: three floats per vertex, three indices per
  // triangle, normal (v1 - v0) x (v2 - v0) facing out. Boxes give 12 triangles,
  // spheres and capsules a coarse tessellation, meshes their own triangles.
  void collectStaticGeometry(std::vector<float>& vertices, std::vector<int>& triangles,
                             std::uint32_t layerMask = kAllLayers);

  std::size_t bodyCount() const;      // bodies in the simulation now
  std::size_t colliderCount() const;  // colliders in the simulation now

 private:
  friend detail::PhysicsWorld* detail::physicsWorldOf(const Component& c);
  std::unique_ptr<detail::PhysicsWorld> w_;
};

}  // namespace engine
