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

inline constexpr float kBlastDamage = 100;     // what a blast deals each health it reaches
inline constexpr float kEnemyRayDamage = 500;  // an enemy's ray effect: the hero falls at once

// Returns how many colliders were handed to `hit`.
int forEachTaggedCollider(engine::Physics& physics, const engine::Vec3& center, float radius,
                          const std::vector<engine::Tag>& tags, const std::function<void(engine::Collider&)>& hit);

// One blast, as each attack that has one describes it.
struct Blast {
  engine::Vec3 center{0};
  float radius = 0;
  float push = 0;
  // Whether reached bodies are pushed at all (the lion's blast pushes nothing). The
  // object's own body is released (no longer kinematic) and pushed; its parts' bodies,
  // the own one again among them, are pushed as they are, so kinematic limbs stay where
  // the animation has them.
  bool pushes = true;
  float heroDamage = 0;  // dealt to a reached health on the hero's side
  float npcDamage = 0;   // dealt to a reached health on the NPCs' side
  const engine::Vec3* from = nullptr;  // where the blow came from, for the hurt hero (null: no side)
  // The super soldier's blast, as it has always struck: only objects with a body of their
  // own count, their bodies are not released, each hit pushes the body once more before
  // it lands, the hit comes before the push, and the hero is struck a second time after
  // it. Per collider in range the hero takes two hits and four pushes, an NPC one hit and
  // three pushes, any other body two pushes.
  bool superSoldier = false;
  // Anything else the attack does to a reached object, after the push, before the hit.
  std::function<void(engine::SceneObject&)> alsoReach;
};

// Returns how many colliders the blast reached.
int blastArea(engine::Physics& physics, const std::vector<engine::Tag>& tags, const Blast& blast);

}  // namespace game
