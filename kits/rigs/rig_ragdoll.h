#pragma once
// Gives a humanoid rig its ragdoll as soon as the rig exists (bones named as in
// engine::HumanoidBones), asleep, so anything that gathers the rig's limb bodies and
// colliders at creation finds them. wake() hands the bones from the animation to the
// physics: the rig's animators stop, so they no longer write the limbs' poses.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Ragdoll;
}

namespace kits {

class RigRagdoll : public engine::Component {
 public:
  float mass = 70;  // kg over all limbs

  static void describe(engine::TypeBuilder<RigRagdoll>& t) {
    t.field("mass", &RigRagdoll::mass, {.min = 0.01, .max = 1e6, .unit = "kg"}).method("wake", &RigRagdoll::wake).method("sleep", &RigRagdoll::sleep);
  }

  // Null when the rig has no pelvis bone (logged when building).
  engine::Ragdoll* ragdoll() const { return ragdoll_.get(); }
  void wake();
  // Back to the animation: limbs kinematic and the animators running again.
  void sleep();

  void onCreate() override;

 private:
  engine::Ref<engine::Ragdoll> ragdoll_;
};

}  // namespace kits
