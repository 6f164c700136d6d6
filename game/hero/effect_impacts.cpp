/*
 * Turns what attack effects touch into damage, shoves and impact visuals, and what feet touch into
 * step sounds. Particle contacts are settled one object at a time, while the ray hands its hit
 * point to the shared area blast. A ray goes out at start or on a later activation, at once or
 * after a delay; its first hit spawns the visuals, and later casts only move them. The foot
 * triggers are built on the rig's bones at creation and then work independently of their builder.
 */
#include "game/hero/effect_impacts.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/runtime/runtime.h"
#include "game/common/area_damage.h"
#include "game/common/damageable.h"
#include "game/common/rig_limbs.h"
#include "game/common/tag_filter.h"
#include "game/enemies/pickable_object.h"
#include "kits/effects/recolour.h"

namespace game {

// ---- applyForce ----

void applyForce::onParticleHit(engine::SceneObject& other) {
  // Without a rigid body nothing below runs, so even an NPC with health takes no damage here.
  auto* body = other.getComponent<engine::RigidBody>();
  if (!body) return;
  const engine::Vec3 to = other.transform().position();
  const engine::Vec3 from = transform().position();

  // The NPC tags are tested first, so an object matching both lists is handled as an NPC. A dead
  // NPC falls through to the shove; one without a health component is left alone.
  if (passesTag(npcTags, other.tag())) {
    auto* npc = healthOf(other, Damageable::Side::npc);
    if (!npc) return;
    if (!npc->isDead()) {
      npc->takeDamage(kDamage);
      return;  // the living are hurt, never shoved
    }
  } else if (passesTag(pickableTags, other.tag())) {
    // A prop is never shoved, even once it has exploded. An object with a prop tag but no
    // pickableObject still gets the push below.
    if (auto* prop = other.getComponent<pickableObject>()) {
      if (!prop->exploded) prop->explode();
      return;
    }
  }
  // The push has the same strength at any distance: an offset of (3, 0, 4) has length 5 and gives
  // a force of (300, 0, 400). Coinciding positions give no direction, and dividing by their zero
  // length would produce NaN.
  const engine::Vec3 d = to - from;
  const float len = glm::length(d);
  if (len <= 1e-5f) return;
  body->addForce(d / len * kPush, engine::ForceMode::Force);
}

// ---- RaycastCollision ----

void RaycastCollision::describe(engine::TypeBuilder<RaycastCollision>& t) {
  t.field("effectType", &RaycastCollision::effectType)
      .field("RaycastDistance", &RaycastCollision::RaycastDistance, {.min = 0, .max = 10000, .unit = "m"})
      .field("Effects", &RaycastCollision::Effects)
      .field("Offset", &RaycastCollision::Offset)
      .field("TimeDelay", &RaycastCollision::TimeDelay, {.min = 0, .max = 3600, .unit = "s"})
      .field("DestroyTime", &RaycastCollision::DestroyTime, {.min = 0, .max = 3600, .unit = "s"})
      .field("UsePivotPosition", &RaycastCollision::UsePivotPosition)
      .field("UseNormalRotation", &RaycastCollision::UseNormalRotation)
      .field("IsWorldSpace", &RaycastCollision::IsWorldSpace)
      .field("RealTimeUpdateRaycast", &RaycastCollision::RealTimeUpdateRaycast)
      .field("DestroyAfterDisabling", &RaycastCollision::DestroyAfterDisabling)
      .field("HUE", &RaycastCollision::HUE)
      .field("tags", &RaycastCollision::tags)
      .field("radius", &RaycastCollision::radius, {.min = 0, .max = 10000, .unit = "m"})
      .field("force", &RaycastCollision::force, {.min = 0, .max = 1e6, .unit = "N"})
      .method("LateEnable", &RaycastCollision::LateEnable)
      .method("reset", &RaycastCollision::reset);
}

const std::string& RaycastCollision::findTag(std::string_view objectTag) const {
  // The qualifier is needed: inside the class a plain findTag finds this one-argument member,
  // which hides the namespace's function.
  return game::findTag(tags, objectTag);
}

void RaycastCollision::castOrSchedule() {
  if (TimeDelay < 0.001f) UpdateRaycast();
  else invoke("LateEnable", TimeDelay);
}

void RaycastCollision::onStart() {
  initialized_ = true;
  castOrSchedule();
}

void RaycastCollision::onEnable() {
  // Only forgets the earlier visuals, without destroying them, so the next hit spawns new ones
  // instead of moving the old.
  collided_.clear();
  // The first activation comes before the start, which casts on its own.
  if (initialized_) castOrSchedule();
  exploded_ = false;
}

void RaycastCollision::onUpdate() {
  if (canUpdate_) UpdateRaycast();
}

void RaycastCollision::onDisable() {
  // Visuals left alone here last until their own DestroyTime, or stay in the world if that is
  // 0.0001 or less.
  if (!DestroyAfterDisabling) return;
  for (auto& v : collided_)
    if (engine::SceneObject* o = v.get()) world().destroy(*o);
}

void RaycastCollision::LateEnable() { UpdateRaycast(); }

void RaycastCollision::UpdateRaycast() {
  engine::Runtime* rt = world().runtime();
  engine::Physics* physics = rt ? rt->service<engine::Physics>() : nullptr;
  engine::RaycastHit hit;
  if (physics && physics->raycast(transform().position(), transform().forward(), hit, std::max(0.0f, RaycastDistance))) {
    // The flag is set by a hit, not by a cast: a repeated ray that misses at first still deals its
    // damage on the first frame it meets something.
    if (!exploded_) {
      exploded_ = true;
      ExplosionDamage(hit.point, radius, force);
    }
    engine::Vec3 at = hit.point + Offset * hit.normal;
    // The pivot replaces the whole position, Offset included. The body's object is preferred, so a
    // collider on a child part yields the position of the body it belongs to.
    if (UsePivotPosition) {
      engine::SceneObject* owner = hit.body ? &hit.body->object() : (hit.collider ? &hit.collider->object() : nullptr);
      if (owner) at = owner->transform().position();
    }
    // One unit out from the surface. A visual placed exactly at the hit therefore faces along the
    // normal; one moved by the pivot turns toward this point instead.
    const engine::Vec3 facing = hit.point + hit.normal;
    // Destroyed visuals keep their null entries, so a list once filled spawns nothing more until
    // onEnable empties it.
    if (!collided_.empty()) {
      for (auto& v : collided_) {
        engine::SceneObject* o = v.get();
        if (!o) continue;  // destroyed meanwhile
        o->transform().setPosition(at);
        if (UseNormalRotation) o->transform().lookAt(facing);
      }
    } else {
      for (const auto& t : Effects) {
        if (t.empty()) continue;
        engine::SceneObject* fx = world().instantiate(t, at, engine::Quat(1, 0, 0, 0), nullptr);
        if (!fx) continue;
        collided_.emplace_back(fx);
        if (HUE > kits::kNoRecolour) kits::recolourByHue(*fx, HUE);
        if (!IsWorldSpace) fx->setParent(&object(), true);
        if (UseNormalRotation) fx->transform().lookAt(facing);
        if (DestroyTime > 0.0001f) world().destroy(*fx, DestroyTime);
      }
    }
  }
  // Set whether or not the ray hit, so a beam that starts in empty air keeps searching from
  // onUpdate.
  if (RealTimeUpdateRaycast) canUpdate_ = true;
}

void RaycastCollision::ExplosionDamage(const engine::Vec3& center, float range, float push) {
  engine::Runtime* rt = world().runtime();
  engine::Physics* physics = rt ? rt->service<engine::Physics>() : nullptr;
  if (!physics) return;
  // A local whose address goes to blastArea, so it has to outlive that call.
  const engine::Vec3 rayStart = transform().position();
  const bool enemy = effectType == type::enemy;
  blastArea(*physics, tags,
            {.center = center, .radius = range, .push = push, .heroDamage = enemy ? kEnemyRayDamage : 0,
             .npcDamage = enemy ? 0 : kBlastDamage, .from = &rayStart});
}

// ---- footstep ----

void footstep::describe(engine::TypeBuilder<footstep>& t) {
  t.field("footStepSounds", &footstep::footStepSounds)
      .field("aSource", &footstep::aSource)
      .method("playSound", &footstep::playSound);
}

void footstep::onCreate() {
  aSource = getComponent<engine::AudioSource>();
  // The label includes the object's name, so the sensors "Step Foot.L" and "Step Foot.R" fork
  // under different labels.
  random_ = world().random().fork("footstep/" + object().name());
}

void footstep::onTriggerEnter(engine::Collider& col) {
  if (col.object().tag() == "road") startSequence("playSound", playSound());
}

engine::AssetRef footstep::getClip() {
  if (footStepSounds.empty()) return {};
  // The upper bound is the size itself and relies on range leaving it out: four sounds give
  // indices 0 to 3.
  return footStepSounds[static_cast<std::size_t>(random_.range(0, static_cast<int>(footStepSounds.size())))];
}

engine::Sequence footstep::playSound() {
  co_await engine::wait(0.5f);
  // Picked after the wait, so the sound list is read as it stands when the step is heard.
  const engine::AssetRef clip = getClip();
  if (clip.empty()) co_return;
  if (auto* src = aSource.get()) src->playOneShot(clip);
}

// ---- footstepSensors ----

void footstepSensors::onCreate() {
  // Bones are searched from the top of the hierarchy, so this component need not sit above them.
  engine::SceneObject& root = object().root();
  const int layer = world().runtime() ? runtime().content().project().layer("Ragdoll") : -1;
  for (const auto& name : bones) {
    engine::SceneObject* bone = findDescendant(root, name);
    if (!bone) {
      warn("no bone named '" + name + "' under '" + root.name() + "'");
      continue;
    }
    engine::SceneObject& sensor = world().create("Step " + name, bone);
    sensor.setTag("footstep");  // kept out of the ragdoll's switching
    sensor.setLayer(layer >= 0 ? layer : bone->layer());
    auto& trigger = sensor.addComponent<engine::SphereCollider>();
    trigger.setTrigger(true);
    trigger.setRadius(radius);
    // Added before the footstep, whose onCreate looks for an AudioSource on the same object.
    sensor.addComponent<engine::AudioSource>();
    sensor.addComponent<footstep>().footStepSounds = footStepSounds;
  }
}

}  // namespace game
