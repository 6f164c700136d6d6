#pragma once
// A ragdoll: limb bodies, colliders and joints that sleep (kinematic, colliders off,
// following the animated bones) until woken, then fall from the pose they have.
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace engine {

class CharacterJoint;
class Collider;
class RigidBody;

class Ragdoll : public Component {
 public:
  std::vector<Ref<RigidBody>> bodies;
  std::vector<Ref<Collider>> colliders;
  std::vector<Ref<CharacterJoint>> joints;

  // Bodies dynamic, colliders on; the bones keep their current pose.
  void wake();
  // Bodies kinematic, colliders off.
  void sleep();
  bool awake() const { return awake_; }

  static void describe(TypeBuilder<Ragdoll>& t) {
    t.field("bodies", &Ragdoll::bodies)
        .field("colliders", &Ragdoll::colliders)
        .field("joints", &Ragdoll::joints)
        .method("wake", &Ragdoll::wake)
        .method("sleep", &Ragdoll::sleep);
  }

 private:
  bool awake_ = false;
};

// Bone names, looked up among the rig's descendants (a name with '/' is a path).
struct HumanoidBones {
  std::string pelvis = "Pelvis", spine = "Spine", head = "Head";
  std::string leftUpperArm = "UpperArm.L", leftLowerArm = "LowerArm.L";
  std::string rightUpperArm = "UpperArm.R", rightLowerArm = "LowerArm.R";
  std::string leftUpperLeg = "UpperLeg.L", leftLowerLeg = "LowerLeg.L";
  std::string rightUpperLeg = "UpperLeg.R", rightLowerLeg = "LowerLeg.R";
};

// Gives each bone found a body, a collider (boxes for pelvis and spine, a sphere for
// the head, capsules for the limbs, sized from the distances between bones) and a
// joint to its parent part, and adds a Ragdoll on `rig`, asleep. Joints rest at the
// current pose. A missing bone is skipped with a log line (its children then hang
// from the nearest part above); a missing pelvis gives null.
Ragdoll* buildHumanoidRagdoll(SceneObject& rig, float totalMass = 70.0f, const HumanoidBones& bones = {});

}  // namespace engine
