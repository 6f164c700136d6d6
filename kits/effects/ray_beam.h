#pragma once
// A beam that reaches forward from its object until it meets something. Each frame it
// casts a ray along the object's +Z, at most `length` long, on `layers`, then:
//  - stretches `beam` to the hit (or to the full length): the beam object's local Z
//    scale becomes the distance and it sits halfway there, so its meshes should be 1 m
//    long along Z and centred on it;
//  - moves `impact` to the hit point, `impactOffset` out along the surface normal, its
//    +Z along the normal, and shows it; with no hit the impact is hidden.
// Both are usually children of this object. Colliders on the beam's own object and
// below are not in the way (a ray starting inside a collider does not hit it).
#include <string>
#include <vector>

#include "engine/core/scene_object.h"

namespace kits {

class RayBeam : public engine::Component {
 public:
  float length = 30;
  engine::LayerMask layers = engine::LayerMask::everything();
  engine::Ref<engine::SceneObject> beam;
  engine::Ref<engine::SceneObject> impact;
  float impactOffset = 0.05f;

  static void describe(engine::TypeBuilder<RayBeam>& t) {
    t.field("length", &RayBeam::length, {.min = 0, .max = 10000, .unit = "m"})
        .field("layers", &RayBeam::layers)
        .field("beam", &RayBeam::beam)
        .field("impact", &RayBeam::impact)
        .field("impactOffset", &RayBeam::impactOffset, {.min = -100, .max = 100, .unit = "m"})
        .method("cast", &RayBeam::cast);
  }

  // Casts now (it also does so every frame).
  void cast();
  bool hasHit() const { return hit_; }
  engine::SceneObject* hitObject() const { return hitObject_.get(); }
  const engine::Vec3& hitPoint() const { return hitPoint_; }
  // How far the beam reaches now.
  float reach() const { return reach_; }

  void onStart() override;
  void onUpdate() override;

 private:
  bool hit_ = false;
  float reach_ = 0;
  engine::Vec3 hitPoint_{0, 0, 0};
  engine::Ref<engine::SceneObject> hitObject_;
};

}  // namespace kits
