#pragma once
// Helpers the hero's and the NPCs' health share for their rigs and behaviours.
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class RigidBody;
}

namespace game {

// Components of type T on `o` and its descendants that are active themselves, the object
// first, then children depth-first. Unlike getComponentsInChildren this also works in a
// creation hook, while the descendants are not yet marked active in the hierarchy.
template <class T>
void collectActiveParts(engine::SceneObject& o, std::vector<T*>& out) {
  if (!o.activeSelf()) return;
  for (auto* c : o.getComponents<T>()) out.push_back(c);
  for (auto* ch : o.children()) collectActiveParts(*ch, out);
}
template <class T>
std::vector<T*> activeParts(engine::SceneObject& o) {
  std::vector<T*> out;
  collectActiveParts(o, out);
  return out;
}

// Builds the ragdolls of the rigs below `o` now, so a component on a character's root can
// gather the limbs in its own creation hook (which runs before the rig's).
void prepareRigs(engine::SceneObject& o);

// A ragdoll's limb bodies left to the animation: all kinematic but the character's own.
void holdLimbs(const std::vector<engine::Ref<engine::RigidBody>>& limbs, const engine::RigidBody* own);
// Handed to the physics: the kinematic ones released and woken, so they fall at once.
void releaseLimbs(const std::vector<engine::Ref<engine::RigidBody>>& limbs);

// The first object named `name` below `o` (not `o` itself), depth-first, or null.
engine::SceneObject* findDescendant(engine::SceneObject& o, std::string_view name);

// The first component registered under `typeName` on `o`, or null: lets health strip
// behaviours by their scene name without depending on their classes.
engine::Component* componentNamed(engine::SceneObject& o, std::string_view typeName);

}  // namespace game
