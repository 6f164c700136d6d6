#pragma once
// Area damage: every collider overlapping the sphere, on all layers, whose object's tag
// passes the tag filter is handed over once per collider, so one blow reaches an object
// once for each of its colliders in range (a ragdoll's limbs each count).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/types.h"

namespace engine {
class Collider;
class Physics;
class SceneObject;
}  // namespace engine

namespace game {

// Returns how many colliders were handed to `hit`.
int forEachTaggedCollider(engine::Physics& physics, const engine::Vec3& center, float radius,
                          const std::vector<engine::Tag>& tags, const std::function<void(engine::Collider&)>& hit);

// A blow's push on what it reached: the object's own body is released (no longer
// kinematic) and pushed; bodies below it are pushed as they are, so kinematic limbs stay
// where the animation has them.
void pushFromBlast(engine::SceneObject& object, const engine::Vec3& center, float radius, float force);

}  // namespace game
