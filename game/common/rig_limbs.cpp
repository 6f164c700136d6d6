#include "game/common/rig_limbs.h"

#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "kits/rigs/rig_ragdoll.h"

namespace game {

void prepareRigs(engine::SceneObject& o) {
  // The rig's own creation hook builds the ragdoll once; calling it early is what it
  // would do anyway, and it does nothing the second time.
  for (auto* rig : activeParts<kits::RigRagdoll>(o))
    if (!rig->ragdoll()) rig->onCreate();
}

void holdLimbs(const std::vector<engine::Ref<engine::RigidBody>>& limbs, const engine::RigidBody* own) {
  for (const auto& b : limbs)
    if (b && b.get() != own) b->setKinematic(true);
}

void releaseLimbs(const std::vector<engine::Ref<engine::RigidBody>>& limbs) {
  for (const auto& b : limbs)
    if (b && b->isKinematic()) {
      b->setKinematic(false);
      b->wake();
    }
}

engine::SceneObject* findDescendant(engine::SceneObject& o, std::string_view name) {
  for (engine::SceneObject* c : o.children()) {
    if (c->name() == name) return c;
    if (engine::SceneObject* found = findDescendant(*c, name)) return found;
  }
  return nullptr;
}

engine::Component* componentNamed(engine::SceneObject& o, std::string_view typeName) {
  for (auto& c : o.components())
    if (c->type().name == typeName) return c.get();
  return nullptr;
}

}  // namespace game
