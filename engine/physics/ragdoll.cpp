/*
 * Builds a ragdoll on an animated rig and switches it between following the animation and falling.
 * The builder finds one bone for each row of a fixed table, sizes each part from the distances
 * between the bones found, and gives the bone a body, a collider and, below the pelvis, a joint to
 * a body made earlier in the same pass. Refs to these collect in the Ragdoll, and wake() and
 * sleep() walk them later. The build ends with sleep(), so the animation stays in charge until
 * wake() is called.
 */
#include "engine/physics/ragdoll.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

void Ragdoll::wake() {
  awake_ = true;
  // Colliders first, so each body is built with its shape when it turns dynamic.
  for (auto& c : colliders)
    if (c) c->setEnabled(true);
  for (auto& b : bodies)
    if (b) {
      // Kinematic must go off first: RigidBody::wake() does nothing on a body that is still
      // kinematic.
      b->setKinematic(false);
      b->wake();
    }
}

void Ragdoll::sleep() {
  awake_ = false;
  // The reverse order of wake(), so no body is still dynamic when its collider goes.
  for (auto& b : bodies)
    if (b) b->setKinematic(true);
  for (auto& c : colliders)
    if (c) c->setEnabled(false);
}

namespace {

// Searches depth first, so with duplicate names the first in that order wins; `root` itself is not
// matched by name. A path is resolved from `root` in one call.
SceneObject* findBone(SceneObject& root, const std::string& name) {
  if (name.find('/') != std::string::npos) return root.findChild(name);
  for (SceneObject* c : root.children()) {
    if (c->name() == name) return c;
    if (SceneObject* found = findBone(*c, name)) return found;
  }
  return nullptr;
}

// Ties go to the earlier axis: (1, 1, 0) gives 0.
int dominantAxis(const Vec3& v) {
  const Vec3 a = glm::abs(v);
  return a.x >= a.y && a.x >= a.z ? 0 : a.y >= a.z ? 1 : 2;
}

Vec3 unitAxis(int axis, float sign) {
  Vec3 v(0.0f);
  v[axis] = sign < 0 ? -1.0f : 1.0f;
  return v;
}

enum class Shape { Box, Sphere, Capsule };

struct PartLayout {
  const std::string HumanoidBones::*bone;
  // A parent's row must come before its children's, because the build loop joins each part to a
  // body it has already made.
  int parent;        // index of the part it hangs from; -1 for the pelvis
  int towards;       // the part whose bone ends this one; -1: continue the parent's line
  float massShare;
  Shape shape;
  float thickness;   // radius (or half depth) as a share of the length
  float swing1, swing2, twist;  // degrees
};

// Shares and limits of a typical adult; the sizes come from the rig itself.
const PartLayout kParts[] = {
    {&HumanoidBones::pelvis, -1, 1, 0.20f, Shape::Box, 0.0f, 0, 0, 0},
    {&HumanoidBones::spine, 0, 2, 0.20f, Shape::Box, 0.0f, 20, 20, 15},
    {&HumanoidBones::head, 1, -1, 0.08f, Shape::Sphere, 0.0f, 30, 30, 40},
    {&HumanoidBones::leftUpperArm, 1, 4, 0.04f, Shape::Capsule, 0.2f, 70, 70, 40},
    {&HumanoidBones::leftLowerArm, 3, -1, 0.03f, Shape::Capsule, 0.18f, 80, 5, 10},
    {&HumanoidBones::rightUpperArm, 1, 6, 0.04f, Shape::Capsule, 0.2f, 70, 70, 40},
    {&HumanoidBones::rightLowerArm, 5, -1, 0.03f, Shape::Capsule, 0.18f, 80, 5, 10},
    {&HumanoidBones::leftUpperLeg, 0, 8, 0.10f, Shape::Capsule, 0.2f, 60, 30, 20},
    {&HumanoidBones::leftLowerLeg, 7, -1, 0.06f, Shape::Capsule, 0.16f, 80, 5, 5},
    {&HumanoidBones::rightUpperLeg, 0, 10, 0.10f, Shape::Capsule, 0.2f, 60, 30, 20},
    {&HumanoidBones::rightLowerLeg, 9, -1, 0.06f, Shape::Capsule, 0.16f, 80, 5, 5},
};
constexpr int kPartCount = sizeof(kParts) / sizeof(kParts[0]);

}  // namespace

Ragdoll* buildHumanoidRagdoll(SceneObject& rig, float totalMass, const HumanoidBones& names) {
  SceneObject* bone[kPartCount] = {};
  for (int i = 0; i < kPartCount; ++i) {
    const std::string& n = names.*(kParts[i].bone);
    bone[i] = findBone(rig, n);
    if (!bone[i]) rig.world()->log().write("ragdoll on '" + rig.name() + "': no bone named '" + n + "'" +
                                           (i == 0 ? "; no ragdoll built" : "; that part is left out"));
  }
  // The pelvis is the root that every other part falls back to. Returning here leaves the rig
  // without any new component.
  if (!bone[0]) return nullptr;
  auto pos = [&](int i) { return bone[i]->transform().position(); };
  // The nearest built part above i.
  auto parentOf = [&](int i) {
    // With no spine, the head goes from row 1 to row 0 and hangs from the pelvis. The pelvis is
    // known to exist, so only the pelvis itself gets -1.
    int p = kParts[i].parent;
    while (p >= 0 && !bone[p]) p = kParts[p].parent;
    return p;
  };

  // Dividing by the sum of the shares present makes the parts add up to totalMass even when bones
  // are missing. The full table sums to 0.94, so a 70 kg pelvis weighs 70 * 0.20 / 0.94, about
  // 14.9 kg.
  float shareSum = 0;
  for (int i = 0; i < kPartCount; ++i)
    if (bone[i]) shareSum += kParts[i].massShare;

  // Hip width sizes the trunk; without both legs, a third of the trunk's height.
  const int spine = bone[1] ? 1 : -1;
  const float trunk = spine >= 0 ? glm::length(pos(1) - pos(0)) : 0.2f;
  const float hips = bone[7] && bone[9] ? glm::length(pos(9) - pos(7)) : trunk / 3.0f;
  // Hips 0.2 apart give a trunk 0.32 wide.
  const float width = std::max(hips * 1.6f, 0.1f);

  auto& ragdoll = rig.addComponent<Ragdoll>();
  RigidBody* body[kPartCount] = {};
  for (int i = 0; i < kPartCount; ++i) {
    if (!bone[i]) continue;
    const PartLayout& part = kParts[i];
    SceneObject& o = *bone[i];
    Transform& t = o.transform();
    const int parent = parentOf(i);
    // Where this part ends, in world space.
    Vec3 end;
    if (part.towards >= 0 && bone[part.towards]) end = pos(part.towards);
    else if (parent >= 0) end = pos(i) + (pos(i) - pos(parent));
    else end = pos(i) + Vec3(0, trunk, 0);
    const Vec3 localEnd = t.inverseTransformPoint(end);
    const float localLength = std::max(glm::length(localEnd), 1e-3f);
    // Converts world lengths to the bone's local units, measured along the bone. At scale 2, an
    // end 0.4 away is 0.2 in local space, so the factor is 0.5 and a width of 0.32 becomes 0.16.
    const float toLocal = localLength / std::max(glm::length(end - pos(i)), 1e-3f);
    const int axis = dominantAxis(localEnd);

    auto& rb = o.addComponent<RigidBody>();
    // The floor matters because setMass() refuses zero and keeps the old mass.
    rb.setMass(std::max(1e-3f, totalMass * part.massShare / shareSum));
    rb.setKinematic(true);
    body[i] = &rb;
    ragdoll.bodies.emplace_back(&rb);

    Collider* col = nullptr;
    switch (part.shape) {
      case Shape::Box: {
        auto& box = o.addComponent<BoxCollider>();
        Vec3 size(width * toLocal * 0.6f);  // depth
        const int side = (axis + 1) % 3;
        size[axis] = localLength;
        size[side] = width * toLocal;
        box.setSize(size);
        box.setCenter(localEnd * 0.5f);
        col = &box;
        break;
      }
      case Shape::Sphere: {
        auto& sphere = o.addComponent<SphereCollider>();
        const float r = std::max(0.25f * localLength, 1e-3f);
        sphere.setRadius(r);
        // Centred one radius along the bone, so the sphere's surface touches the bone's origin
        // instead of surrounding it.
        sphere.setCenter(glm::normalize(localEnd) * r);
        col = &sphere;
        break;
      }
      case Shape::Capsule: {
        auto& cap = o.addComponent<CapsuleCollider>();
        const float r = part.thickness * localLength;
        // The index is used directly as the enum value, so the enum must keep x, y, z as 0, 1, 2.
        cap.setDirection(static_cast<CapsuleCollider::Axis>(axis));
        cap.setRadius(r);
        cap.setHeight(std::max(localLength, 2 * r));
        cap.setCenter(localEnd * 0.5f);
        col = &cap;
        break;
      }
    }
    ragdoll.colliders.emplace_back(col);

    if (parent >= 0) {
      auto& joint = o.addComponent<CharacterJoint>();
      // The first axis points along the bone towards its end, with its sign taken from localEnd;
      // the second is the next local axis, at right angles to it.
      joint.setAxes(unitAxis(axis, localEnd[axis]), unitAxis((axis + 1) % 3, 1));
      joint.setLimits(part.swing1, part.swing2, part.twist);
      joint.connect(body[parent]);
      ragdoll.joints.emplace_back(&joint);
    }
  }
  ragdoll.sleep();
  return &ragdoll;
}

}  // namespace engine
