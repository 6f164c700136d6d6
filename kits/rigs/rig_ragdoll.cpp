#include "kits/rigs/rig_ragdoll.h"

#include "engine/animation/animator.h"
// ragdoll.h needs these complete before it.
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/ragdoll.h"

namespace kits {

void RigRagdoll::onCreate() {
  // Built from the pose the rig was made in (its rest pose), so the joints rest there.
  if (!ragdoll_) ragdoll_ = engine::buildHumanoidRagdoll(object(), mass);
}

void RigRagdoll::wake() {
  engine::Ragdoll* doll = ragdoll_.get();
  if (!doll) return;
  for (auto* a : object().getComponentsInChildren<engine::Animator>(true)) a->setEnabled(false);
  doll->wake();
}

void RigRagdoll::sleep() {
  engine::Ragdoll* doll = ragdoll_.get();
  if (!doll) return;
  doll->sleep();
  for (auto* a : object().getComponentsInChildren<engine::Animator>(true)) a->setEnabled(true);
}

}  // namespace kits
