#pragma once
// An explosive prop (a parked car, a barrel): breaks apart when it hits or is hit hard
// enough. The lion's blast and particle hits call explode().
//
// An impact counts when the rounded squared speed (halves to even) of the prop's body, or
// of the body that struck it, reaches `velocityToExplode`. The explosion plays the effect,
// frees the prop's own body and throws off the `wheels`, which vanish 5 s later. It hurts
// nothing and pushes only the prop's own parts, from the prop's own position. The blast
// sounds (through an AudioSource beside the effect) and shakes the camera, less with distance.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class ParticleSystem;
class RigidBody;
}  // namespace engine

namespace game {

class pickableObject : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> wheels;
  engine::Ref<engine::ParticleSystem> explosion;
  engine::Ref<engine::RigidBody> rb;
  float explosionForce = 10;
  float explosionRadius = 10;
  float velocityToExplode = 10;
  bool exploded = false;
  static constexpr float kShake = 0.7f;       // at the camera's pivot
  static constexpr float kShakeReach = 35.0f;  // m: farther blasts do not shake it

  // Fields are declared where the field types are complete.
  static void describe(engine::TypeBuilder<pickableObject>& t);

  void explode();
  // Whether an impact at this squared speed sets the prop off.
  bool hardEnough(float squaredSpeed) const;

  void onCollisionEnter(const engine::Collision& c) override;
};

}  // namespace game
