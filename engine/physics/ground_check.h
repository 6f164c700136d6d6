#pragma once
// The one ground check every walking character uses (character motor, locomotion, game
// code): vertical rays through the character's footprint, so feet hanging over a kerb's
// edge still stand on it, and a look ahead for a step low enough to walk up.
//
// Rays start a little above the feet, inside the character, so they never hit a wall it
// leans on nor the top of a step it is climbing. Triggers and the character's own
// colliders (hit boxes, ragdoll parts) are looked through by the query itself, so each
// ray is one cast. Built on Physics::raycast only.
#include <cstdint>

#include "engine/core/types.h"
#include "engine/physics/physics.h"

namespace engine {

class Collider;
class SceneObject;

struct GroundQuery {
  Vec3 feet{0.0f};           // world point at the bottom of the character's upright axis
  float footRadius = 0;      // rays also go down on a ring this far out (0: the centre only)
  float startAbove = 0.3f;   // above the feet where the rays start
  float reachBelow = 0.1f;   // ground this far below the feet still counts
  float maxSlope = 60;       // degrees; steeper surfaces are not ground
  std::uint32_t layerMask = kAllLayers;
  const SceneObject* self = nullptr;  // colliders on this object or below it are not ground
};

struct GroundHit {
  Vec3 point{0.0f};
  Vec3 normal{0, 1, 0};
  float height = 0;  // ground above the feet (negative: below them)
  Collider* collider = nullptr;
};

// The highest ground under the footprint between startAbove and reachBelow of the feet.
bool findGround(Physics& physics, const GroundQuery& q, GroundHit& hit);
// Whether findGround would find any: the same rays, stopping at the first that finds
// ground (the centre, most of the time), for callers that need no hit.
bool onGround(Physics& physics, const GroundQuery& q);

// A step up ahead: ground `ahead` metres from the feet along `direction` (horizontal
// part only) whose top lies more than 2 cm and at most `maxStep` above the feet. A wall
// taller than that reads as no step (the ray starts inside it).
bool findStepUp(Physics& physics, const GroundQuery& q, const Vec3& direction, float ahead, float maxStep,
                GroundHit& hit);

}  // namespace engine
