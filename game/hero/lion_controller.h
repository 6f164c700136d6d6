#pragma once
// The lion the hero's lion attack launches. It runs straight ahead in its own axes
// (optionally turned to the camera's heading, so the player steers it with the camera).
// At its first contact with an object whose tag passes `tags` it stops and an explosion
// goes off; every such contact fires "attack" and starts a strike that waits for the
// "attack" state on layer 0 to reach its impact point, hits the struck object and blasts
// around it. When the attack animation is over the lion deactivates itself, which ends the
// lion phase of the hero's attacks. A living target within `strikeReach` counts as a
// contact. A wall on `wallLayers` ahead, no ground under its next step, or the city's
// outer road edge ends the run the same way: it stops and strikes there instead of
// running through the wall or off into the open ground and the void.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class Animator;
class RigidBody;
}  // namespace engine

namespace game {

class lionController : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;  // empty: the first one on this object or below
  engine::Ref<engine::RigidBody> rb;   // empty: the one on this object
  // Displacement per 1/60 s in the lion's own axes, before the factor 10.
  engine::Vec3 vel{0.0f};
  std::vector<engine::Tag> tags;  // what the lion strikes (contacts and blast)
  bool found = false;             // the first qualifying contact happened: the run is over
  float blastRadius = 10;
  engine::TemplateRef explosion;  // spawned once, at the first qualifying contact
  bool letRotate = false;         // follow the camera's heading every frame
  engine::LayerMask wallLayers = engine::LayerMask::nothing();  // what it cannot run through
  float wallReach = 1.1f;  // from its origin to its nose, m
  // A tagged, living target this close (m, from its chest) is its contact: it leaps at it.
  float strikeReach = 2.5f;

  static void describe(engine::TypeBuilder<lionController>& t);

  engine::Sequence attack(engine::SceneObject* go);
  // Every collider in the sphere whose tag passes `tags`, once per collider: a pickable
  // explodes, an NPC loses 100. The lion pushes nothing, so `push` goes unused.
  void ExplosionDamage(const engine::Vec3& center, float radius, float push);
  const std::string& findTag(std::string_view objectTag) const;
  // Turns the lion to the main camera's heading (yaw only).
  void rotate();

  void onUpdate() override;
  void onCollisionEnter(const engine::Collision& c) override;

 private:
  engine::Animator* animator();
  // Whether `move` would take it into a wall or off the ground.
  bool blocked(const engine::Vec3& move);
  void explode();
  void burst();
  void strike(engine::SceneObject* go);  // null: at a wall, nothing struck directly
  engine::SceneObject* preyWithinReach();
  bool inAttack(float normalizedTime);
};

}  // namespace game
