#pragma once
// The hero's attacks: punch, jump attack, fire-breathing roar and the lion.
// On the placed hero's object (only the placed hero is active), or found by type.
//
// Each frame it reads the four attack keys, advances one cooldown per attack, shows the
// cooldowns on their gauges and fires the attack's animation trigger. An attack then waits
// for its animation to reach the impact point before its effect and its damage, so the blow
// lands on the frame that shows it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class AudioSource;
class ParticleSystem;
class UiImage;
}  // namespace engine
namespace kits {
class OrbitCamera;
}

namespace game {

class playerHealth;

class charCombat : public engine::Component {
 public:
  engine::Ref<kits::OrbitCamera> orbitCamera;  // empty: the scene's, found by type
  engine::Ref<playerHealth> health;            // empty: the one on this object
  std::string punchTrigger;  // animation trigger names
  std::string jumpAttackTrigger;
  std::string lionAttackTrigger;
  std::int32_t combatLayerIndex = 1;
  // Engine key codes (lower-case ASCII); on-screen controls and pads are bound to them.
  std::int32_t jumpAttackKey = 'k';
  std::int32_t punchAttackKey = 'x';
  std::int32_t roarAttackKey = 'r';  // held
  std::int32_t lionAttackKey = 'l';
  engine::Ref<engine::Animator> anim;  // empty: the first one on this object or below
  std::vector<engine::Tag> tags;       // what the area damage reaches
  float radius = 100;
  float force = 500;
  engine::TemplateRef jumpAttackEffect;
  engine::Ref<engine::SceneObject> effectPos;
  float timerJumpAttack = 5;
  float maxtimerJumpAttack = 10;
  engine::Ref<engine::UiImage> jumpAttackFill;
  engine::Ref<engine::ParticleSystem> fireBreathing;
  float timerFireBreathing = 5;  // fuel
  float maxFireBreathing = 10;
  engine::Ref<engine::UiImage> fireBreathingFill;
  engine::TemplateRef punchAttackEffect;
  engine::Ref<engine::SceneObject> punchAttackEffectPos;  // the fist: anchor and parent of the effect
  float timerPunchAttack = 5;
  float maxTimerPunchAttack = 10;
  engine::Ref<engine::UiImage> punchAttackFill;
  engine::TemplateRef lionPrefab;
  engine::Ref<engine::SceneObject> lionPos;
  float timerLionAttack = 5;
  float maxTimerLionAttack = 10;
  engine::Ref<engine::UiImage> lionAttackFill;
  // The camera looks down on the running lion at this pitch (degrees, up positive) and no
  // higher, whatever the player looked at before; his own pitch comes back after.
  float lionCameraPitch = -12;
  engine::Ref<engine::SceneObject> winEffect;  // shown by the level's win sequence
  // Played on the hero's own AudioSource (added when he has none): the roar as the breath
  // starts, and a thud for every blow that hurts an NPC. The breath's loop sits on the
  // fire's own AudioSource, started and stopped with it.
  engine::AssetRef roarSound;
  engine::AssetRef hitSound;
  float slamShake = 0.6f;  // trauma the jump attack's landing gives the camera, 0..1
  float destroyTimer = 5;                      // seconds since the last lion, counted up to 5

  // Fields are declared where the field types are complete.
  static void describe(engine::TypeBuilder<charCombat>& t);

  // Every collider in the sphere whose tag passes `tags`, once per collider: its body is
  // released and pushed, the bodies below it pushed, an intact explosive prop set off and
  // an NPC's health loses 100.
  void ExplosionDamage(const engine::Vec3& center, float radius, float push);
  const std::string& findTag(std::string_view objectTag) const;

  engine::Sequence jumpAttackLogic();
  engine::Sequence rageAttack();
  engine::Sequence lionAttack();

  void onCreate() override;
  void onUpdate() override;

 private:
  engine::Animator* animator();
  bool atState(std::string_view state, float normalizedTime);
  engine::SceneObject* spawn(const engine::TemplateRef& t, const engine::Vec3& at, const engine::Quat& rotation,
                             engine::SceneObject* parent);
  kits::OrbitCamera* camera();
  playerHealth* ownHealth();
  void playSound(const engine::AssetRef& sound, float volume);
  void setLayer(std::string_view name);
  engine::Vec3 landingPoint(const engine::Vec3& lionAt, const engine::Vec3& launchedAt) const;

  // Presses of each attack that started a sequence. A sequence whose animation was cut
  // short keeps waiting for its state; when the next attack of its kind brings the state
  // back, the older one sees a newer press and ends instead of striking a second time.
  std::uint32_t jumpPresses_ = 0;
  std::uint32_t punchPresses_ = 0;
  std::uint32_t lionPresses_ = 0;
};

}  // namespace game
