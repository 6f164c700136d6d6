#include "game/hero/char_combat.h"

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/ui_image.h"
#include "game/common/area_damage.h"
#include "game/common/damageable.h"
#include "game/common/playable_ground.h"
#include "game/common/rig_limbs.h"
#include "game/common/tag_filter.h"
#include "game/enemies/pickable_object.h"
#include "game/hero/player_health.h"
#include "kits/camera/orbit_camera.h"
#include "kits/character/character_motor.h"

namespace game {

void charCombat::describe(engine::TypeBuilder<charCombat>& t) {
  t.field("orbitCamera", &charCombat::orbitCamera)
      .field("health", &charCombat::health)
      .field("punchTrigger", &charCombat::punchTrigger)
      .field("jumpAttackTrigger", &charCombat::jumpAttackTrigger)
      .field("lionAttackTrigger", &charCombat::lionAttackTrigger)
      .field("combatLayerIndex", &charCombat::combatLayerIndex)
      .field("jumpAttackKey", &charCombat::jumpAttackKey)
      .field("punchAttackKey", &charCombat::punchAttackKey)
      .field("roarAttackKey", &charCombat::roarAttackKey)
      .field("lionAttackKey", &charCombat::lionAttackKey)
      .field("anim", &charCombat::anim)
      .field("tags", &charCombat::tags)
      .field("radius", &charCombat::radius, {.min = 0, .max = 10000, .unit = "m"})
      .field("force", &charCombat::force, {.min = 0, .max = 1e6, .unit = "N"})
      .field("jumpAttackEffect", &charCombat::jumpAttackEffect)
      .field("effectPos", &charCombat::effectPos)
      .field("timerJumpAttack", &charCombat::timerJumpAttack)
      .field("maxtimerJumpAttack", &charCombat::maxtimerJumpAttack, {.min = 0, .max = 3600, .unit = "s"})
      .field("jumpAttackFill", &charCombat::jumpAttackFill)
      .field("fireBreathing", &charCombat::fireBreathing)
      .field("timerFireBreathing", &charCombat::timerFireBreathing)
      .field("maxFireBreathing", &charCombat::maxFireBreathing, {.min = 0, .max = 3600, .unit = "s"})
      .field("fireBreathingFill", &charCombat::fireBreathingFill)
      .field("punchAttackEffect", &charCombat::punchAttackEffect)
      .field("punchAttackEffectPos", &charCombat::punchAttackEffectPos)
      .field("timerPunchAttack", &charCombat::timerPunchAttack)
      .field("maxTimerPunchAttack", &charCombat::maxTimerPunchAttack, {.min = 0, .max = 3600, .unit = "s"})
      .field("punchAttackFill", &charCombat::punchAttackFill)
      .field("lionPrefab", &charCombat::lionPrefab)
      .field("lionPos", &charCombat::lionPos)
      .field("timerLionAttack", &charCombat::timerLionAttack)
      .field("maxTimerLionAttack", &charCombat::maxTimerLionAttack, {.min = 0, .max = 3600, .unit = "s"})
      .field("lionAttackFill", &charCombat::lionAttackFill)
      .field("lionCameraPitch", &charCombat::lionCameraPitch, {.min = -90, .max = 90, .unit = "°"})
      .field("winEffect", &charCombat::winEffect)
      .field("destroyTimer", &charCombat::destroyTimer, {.min = 0, .max = 3600, .unit = "s"})
      .field("roarSound", &charCombat::roarSound)
      .field("hitSound", &charCombat::hitSound)
      .field("slamShake", &charCombat::slamShake, {.min = 0, .max = 1})
      .method("jumpAttackLogic", &charCombat::jumpAttackLogic)
      .method("rageAttack", &charCombat::rageAttack)
      .method("lionAttack", &charCombat::lionAttack);
}

namespace {

// The gauge takes the timer as a share of its maximum, so 5 of 10 shows 0.5. The maximum must not
// be zero.
void showGauge(engine::Ref<engine::UiImage>& gauge, float timer, float max) {
  if (auto* g = gauge.get()) g->setFillAmount(timer / max);
}

}  // namespace

void charCombat::onCreate() {
  // These three begin full, whatever their timers held before. With the default values the lion
  // begins at 5 of 10 and needs five more seconds.
  timerJumpAttack = maxtimerJumpAttack;
  timerFireBreathing = maxFireBreathing;
  timerPunchAttack = maxTimerPunchAttack;
  // The lion keeps its timer: it is ready only after the rest of its cooldown.
  animator();  // the level's win sequence reads `anim`
}

engine::Animator* charCombat::animator() {
  // Only a successful search is kept. While nothing is found, each later call searches again, so
  // an animator that turns up after creation is still picked up.
  if (!anim) {
    auto found = activeParts<engine::Animator>(object());
    if (!found.empty()) anim = found.front();
  }
  return anim.get();
}

bool charCombat::atState(std::string_view state, float normalizedTime) {
  engine::Animator* a = animator();
  // The state name is tested together with the time because the time belongs to whichever state is
  // current. Without an animator the answer is false, so a sequence waiting on it goes on waiting
  // and does not strike.
  return a && a->currentStateName(combatLayerIndex) == state && a->normalizedTime(combatLayerIndex) >= normalizedTime;
}

kits::OrbitCamera* charCombat::camera() {
  if (!orbitCamera) orbitCamera = world().findFirst<kits::OrbitCamera>(true);
  return orbitCamera.get();
}

playerHealth* charCombat::ownHealth() {
  if (!health) health = getComponent<playerHealth>();
  return health.get();
}

// Mixed with headroom: a slam that sets off a car and hurts a soldier over the level's music
// must not sum past full scale.
constexpr float kRoarVolume = 0.45f, kHitVolume = 0.3f;
// m/s a blow shoves an NPC back: half a metre, a stagger that keeps it within the next blow's reach
constexpr float kKnockSpeed = 3.0f;

void charCombat::playSound(const engine::AssetRef& sound, float volume) {
  if (sound.empty()) return;
  if (auto* source = getComponent<engine::AudioSource>()) source->playOneShot(sound, volume);
  else warnOnce("no AudioSource for the attacks' sounds; add one to the hero's template");
}

void charCombat::setLayer(std::string_view name) {
  engine::Runtime* rt = world().runtime();
  // No runtime and an unknown name both end as a negative index, and the object then stays on the
  // layer it has.
  const int layer = rt ? rt->content().project().layer(name) : -1;
  if (layer >= 0) object().setLayer(layer);
  else log("charCombat: no layer named \"" + std::string(name) + "\" in the project");
}

const std::string& charCombat::findTag(std::string_view objectTag) const { return game::findTag(tags, objectTag); }

void charCombat::onUpdate() {
  const float dt = world().time().deltaTime();
  engine::Runtime* rt = world().runtime();
  if (!rt) return;
  const engine::Input& in = rt->input();

  if (destroyTimer < 5) destroyTimer += dt;

  showGauge(jumpAttackFill, timerJumpAttack, maxtimerJumpAttack);
  showGauge(fireBreathingFill, timerFireBreathing, maxFireBreathing);
  showGauge(punchAttackFill, timerPunchAttack, maxTimerPunchAttack);
  showGauge(lionAttackFill, timerLionAttack, maxTimerLionAttack);

  // The fuel has no floor: holding on past empty costs refill time.
  const bool roaring = in.key(roarAttackKey);
  if (roaring) timerFireBreathing -= dt;
  engine::Animator* a = animator();
  if (a) a->setBool("roar", roaring);

  if (auto* fire = fireBreathing.get()) {
    // Tied to the animation, not the key: the breath ends when the roar state does.
    auto* crackle = fire->getComponent<engine::AudioSource>();
    if (atState("roar", 0.2f) && timerFireBreathing > 0) {
      if (!fire->isPlaying()) {
        fire->play();
        playSound(roarSound, kRoarVolume);
        if (crackle) crackle->play();
      }
    } else if (fire->isPlaying()) {
      fire->stop();
      if (crackle) crackle->stop();
    }
  }
  if (!roaring && timerFireBreathing < maxFireBreathing) timerFireBreathing += dt;

  // A timer is advanced before its key is read, so it can fire in the frame it fills.
  // A press while charging is dropped, not queued.
  auto attack = [&](float& timer, float max, std::int32_t key, const std::string& trigger, std::uint32_t& presses,
                    const char* name, engine::Sequence (charCombat::*seq)()) {
    if (timer < max) timer += dt;
    if (!in.keyDown(key) || timer < max) return;
    timer = 0;
    if (a) a->setTrigger(trigger);
    ++presses;
    startSequence(name, (this->*seq)());
  };
  attack(timerJumpAttack, maxtimerJumpAttack, jumpAttackKey, jumpAttackTrigger, jumpPresses_, "jumpAttackLogic",
         &charCombat::jumpAttackLogic);
  attack(timerPunchAttack, maxTimerPunchAttack, punchAttackKey, punchTrigger, punchPresses_, "rageAttack",
         &charCombat::rageAttack);
  attack(timerLionAttack, maxTimerLionAttack, lionAttackKey, lionAttackTrigger, lionPresses_, "lionAttack",
         &charCombat::lionAttack);
}

void charCombat::ExplosionDamage(const engine::Vec3& center, float range, float push) {
  engine::Runtime* rt = world().runtime();
  engine::Physics* physics = rt ? rt->service<engine::Physics>() : nullptr;
  if (!physics) return;
  bool hurt = false;
  blastArea(*physics, tags,
            {.center = center, .radius = range, .push = push, .npcDamage = kBlastDamage,
             // A push alone barely stirs a car of 900 kg: the blow sets it off, as the lion's does.
             .alsoReach = [&hurt, &center](engine::SceneObject& o) {
               if (auto* prop = o.getComponent<pickableObject>(); prop && !prop->exploded) prop->explode();
               if (Damageable* npc = healthOf(o, Damageable::Side::npc); npc && !npc->isDead()) {
                 hurt = true;
                 if (auto* motor = o.getComponent<kits::CharacterMotor>()) {
                   engine::Vec3 away = o.transform().position() - center;
                   away.y = 0;
                   const float n = glm::length(away);
                   motor->knockBack(n > 1e-3f ? away / n * kKnockSpeed : engine::Vec3(0));
                 }
               }
             }});
  if (hurt) playSound(hitSound, kHitVolume);
}

engine::SceneObject* charCombat::spawn(const engine::TemplateRef& t, const engine::Vec3& at, const engine::Quat& rotation,
                                       engine::SceneObject* parent) {
  if (t.empty()) return nullptr;
  engine::SceneObject* o = world().instantiate(t, at, rotation, parent);
  return o;
}

engine::Sequence charCombat::jumpAttackLogic() {
  const std::uint32_t press = jumpPresses_;
  co_await engine::waitUntil([this] { return atState("jumpAttack", 0.45f); });
  if (press != jumpPresses_) co_return;
  const engine::Vec3 at = effectPos ? effectPos->transform().position() : transform().position();
  if (auto* fx = spawn(jumpAttackEffect, at, engine::Quat(1, 0, 0, 0), nullptr)) world().destroy(*fx, 5);
  if (auto* cam = camera()) cam->shake(slamShake);
  ExplosionDamage(transform().position(), radius, force);
  co_await engine::wait(2);
}

engine::Sequence charCombat::rageAttack() {
  const std::uint32_t press = punchPresses_;
  co_await engine::waitUntil([this] { return atState("punch", 0.1f); });
  if (press != punchPresses_) co_return;
  if (engine::SceneObject* fist = punchAttackEffectPos.get()) {
    if (auto* fx = spawn(punchAttackEffect, fist->transform().position(), fist->transform().rotation(), fist))
      world().destroy(*fx, 5);
  }
  co_await engine::waitUntil([this] { return atState("punch", 0.35f); });
  if (press != punchPresses_) co_return;
  ExplosionDamage(transform().position(), radius, force);
}

// A lion that struck nothing may end against a building, inside its lot or at the city's
// edge, where the hero would be stuck or out of the fight: he lands on the nearest
// walkable ground inside the city instead. Where the lion ended on it, that is where he
// lands; with no walkable ground near, where he launched it.
engine::Vec3 charCombat::landingPoint(const engine::Vec3& lionAt, const engine::Vec3& launchedAt) const {
  constexpr float kOnMesh = 0.5f;
  auto* nav = world().runtime() ? runtime().service<engine::NavigationService>() : nullptr;
  engine::Vec3 walkable;
  const bool found = nearestPlayable(world(), lionAt, walkable);
  if (!nav || !nav->hasMesh()) return walkable;  // lionAt, brought inside the city
  if (!found) return launchedAt;
  const engine::Vec3 off = walkable - lionAt;
  if (off.x * off.x + off.z * off.z <= kOnMesh * kOnMesh && insideCity(world(), lionAt)) return lionAt;
  return walkable + engine::Vec3(0, 0.05f, 0);
}

engine::Sequence charCombat::lionAttack() {
  const std::uint32_t press = lionPresses_;
  co_await engine::waitUntil([this] { return atState("lionAttack", 0.25f); });
  if (press != lionPresses_) co_return;
  engine::Transform& from = lionPos ? lionPos->transform() : transform();
  engine::Ref<engine::SceneObject> lion = spawn(lionPrefab, from.position(), from.rotation(), nullptr);
  if (!lion) co_return;
  if (auto* h = ownHealth()) h->invincible = true;
  const engine::Vec3 launchedAt = transform().position();
  // Looking up when the lion goes would put the camera under it, on the ground.
  float heroPitch = 0;
  if (auto* cam = camera()) {
    heroPitch = cam->verticalAngle();
    cam->setFollowTarget(lion->transform());
    cam->setMaxVerticalAngle(lionCameraPitch);
    cam->setVerticalAngle(lionCameraPitch);
  }
  world().destroy(*lion, 10);
  destroyTimer = 0;
  setLayer("invisible");

  // Captures stay trivial: g++ 12 may destroy a non-trivial capture of a lambda in a
  // co_await expression twice.
  const engine::Ref<engine::SceneObject>* spawned = &lion;
  co_await engine::waitUntil(
      [this, spawned] { return !*spawned || !(*spawned)->activeInHierarchy() || destroyTimer >= 5; });

  if (engine::SceneObject* l = lion.get()) {
    transform().setPosition(landingPoint(l->transform().position(), launchedAt));
    l->setActive(false);
  }
  if (auto* h = ownHealth()) h->invincible = false;
  if (auto* cam = camera()) {
    cam->setFollowTarget(transform());
    cam->resetMaxVerticalAngle();
    cam->setVerticalAngle(heroPitch);
  }
  setLayer("Player");
}

}  // namespace game
