#pragma once
// The components through which effects deal their damage.
//
// applyForce: on an attack effect whose particles report collisions. A particle hit on a
// living NPC costs it 10 health; an intact explosive prop is set off; anything else with a
// body (corpses, crates, the hero too) is shoved away from the effect.
//
// RaycastCollision: on an effect that points along its +Z (a beam, a bolt). It casts a ray
// forward, puts its impact visuals where the ray meets something and, once per activation,
// deals area damage around the hit point: to NPCs for the player's effects, to the hero
// for the enemies'.
//
// footstep: on a trigger at a character's foot. Entering a collider tagged "road" plays a
// random step sound half a second later; every entry has its own, so quick steps overlap.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class AudioSource;
}

namespace game {

class applyForce : public engine::Component {
 public:
  static constexpr float kDamage = 10;
  static constexpr float kPush = 500;

  // Which tags mean a living target and which an explosive prop.
  std::vector<engine::Tag> npcTags{"Enemy", "Robot", "Civilian"};
  std::vector<engine::Tag> pickableTags{"rb"};

  static void describe(engine::TypeBuilder<applyForce>& t) {
    t.field("npcTags", &applyForce::npcTags).field("pickableTags", &applyForce::pickableTags);
  }

  void onParticleHit(engine::SceneObject& other) override;
};

class RaycastCollision : public engine::Component {
 public:
  enum class type { player, enemy };
  friend constexpr std::array<const char*, 2> enumNames(type) { return {"player", "enemy"}; }

  type effectType = type::player;
  float RaycastDistance = 100;
  std::vector<engine::TemplateRef> Effects;  // impact visuals spawned at the hit
  float Offset = 0;                          // out from the hit along the surface normal
  float TimeDelay = 0;                       // first ray after each activation, seconds
  float DestroyTime = 3;                     // life of each visual; 0.0001 or less: kept
  bool UsePivotPosition = false;             // at the hit object's own position instead
  bool UseNormalRotation = true;
  bool IsWorldSpace = true;                  // false: the visuals become our children
  bool RealTimeUpdateRaycast = false;        // cast again every frame after the first
  bool DestroyAfterDisabling = false;
  float HUE = -1;                            // -0.9 or less: keep the visuals' colours
  std::vector<engine::Tag> tags;             // what the area damage reaches
  float radius = 10;
  float force = 100;

  static void describe(engine::TypeBuilder<RaycastCollision>& t);

  // Casts the (first) ray; run as a delayed call after `TimeDelay`.
  void LateEnable();
  // Every collider in the sphere whose tag passes `tags`, once per collider: bodies are
  // released and pushed, and the side's enemies are hurt.
  void ExplosionDamage(const engine::Vec3& center, float radius, float push);
  const std::string& findTag(std::string_view objectTag) const;
  // The next hit damages again.
  void reset() { exploded_ = false; }

  bool exploded() const { return exploded_; }
  bool canUpdate() const { return canUpdate_; }
  // The visuals spawned in this activation (destroyed ones read null).
  const std::vector<engine::Ref<engine::SceneObject>>& collidedInstances() const { return collided_; }

  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  void onDisable() override;

 private:
  void UpdateRaycast();
  void castOrSchedule();

  std::vector<engine::Ref<engine::SceneObject>> collided_;
  bool initialized_ = false;
  bool canUpdate_ = false;
  bool exploded_ = false;
};

class footstep : public engine::Component {
 public:
  std::vector<engine::AssetRef> footStepSounds;
  engine::Ref<engine::AudioSource> aSource;  // the one on this object, taken on creation

  static void describe(engine::TypeBuilder<footstep>& t);

  engine::Sequence playSound();
  // A random entry of `footStepSounds`; empty when there is none.
  engine::AssetRef getClip();

  void onCreate() override;
  void onTriggerEnter(engine::Collider& col) override;

 private:
  engine::Random random_;  // forked from the world's on creation
};

// Puts a foot trigger with its own footstep on each named bone of the character it sits
// on (the rigs are shared with the kits, so they carry no game components themselves).
class footstepSensors : public engine::Component {
 public:
  std::vector<std::string> bones{"Foot.L", "Foot.R"};
  std::vector<engine::AssetRef> footStepSounds;
  float radius = 0.07f;

  static void describe(engine::TypeBuilder<footstepSensors>& t) {
    t.field("bones", &footstepSensors::bones)
        .names(engine::NameKind::Object)
        .field("footStepSounds", &footstepSensors::footStepSounds)
        .field("radius", &footstepSensors::radius);
  }

  void onCreate() override;
};

}  // namespace game
