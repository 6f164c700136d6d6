/*
 * Runs the lion until its first contact, then carries out one blow and switches the object off.
 * Each frame onUpdate works out the coming step and looks first for prey, then for an obstacle,
 * and moves only when it finds neither. Prey, obstacles and physics contacts all lead to strike,
 * which sets found, spawns the explosion on the first call and starts the attack sequence. That
 * sequence takes its timing from the animator: it waits for the impact point, deals the damage,
 * then waits for the animation to end.
 */
#include "game/hero/lion_controller.h"

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"
#include "game/common/area_damage.h"
#include "game/common/damageable.h"
#include "game/common/playable_ground.h"
#include "game/common/tag_filter.h"
#include "game/enemies/pickable_object.h"
#include "game/hero/main_camera.h"
#include "kits/camera/orbit_camera.h"

namespace game {

namespace {
// Both the trigger that is set and the state that is read on layer 0, so the animator needs the
// two under this one name.
constexpr std::string_view kAttack = "attack";
constexpr float kStrikeShake = 1.0f;  // the biggest blow in the game: a full shake
// The run was tuned per frame at this rate; it is kept at that speed whatever the rate.
constexpr float kTunedFrameRate = 60;
}  // namespace

void lionController::describe(engine::TypeBuilder<lionController>& t) {
  t.field("anim", &lionController::anim)
      .field("rb", &lionController::rb)
      .field("vel", &lionController::vel)
      .field("tags", &lionController::tags)
      .field("found", &lionController::found)
      .field("blastRadius", &lionController::blastRadius, {.min = 0, .max = 10000, .unit = "m"})
      .field("explosion", &lionController::explosion)
      .field("letRotate", &lionController::letRotate)
      .field("wallLayers", &lionController::wallLayers)
      .field("wallReach", &lionController::wallReach, {.min = 0, .max = 100, .unit = "m"})
      .field("strikeReach", &lionController::strikeReach, {.min = 0, .max = 100, .unit = "m"})
      .method("rotate", &lionController::rotate);
}

engine::Animator* lionController::animator() {
  if (!anim) anim = getComponentInChildren<engine::Animator>();
  return anim.get();
}

// False without an animator or while another state is on layer 0, so it also covers the frames
// between setting the trigger and entering the state.
bool lionController::inAttack(float normalizedTime) {
  engine::Animator* a = animator();
  return a && a->currentStateName(0) == kAttack && a->normalizedTime(0) >= normalizedTime;
}

const std::string& lionController::findTag(std::string_view objectTag) const { return game::findTag(tags, objectTag); }

void lionController::onUpdate() {
  if (!found) {
    const float dt = world().time().deltaTime();
    // Multiplying by dt and the tuned rate cancels the frame rate. With vel.z = 0.02 a frame of
    // 1/60 s moves 10 * 0.02 = 0.2 m and one of 1/30 s moves 0.4 m, both 12 m/s.
    const engine::Vec3 move = transform().rotation() * (10.0f * vel * dt * kTunedFrameRate);
    // Prey is tested before the wall, so a target standing against a wall is struck itself instead
    // of the lion bursting beside it.
    if (engine::SceneObject* prey = preyWithinReach()) strike(prey);
    else if (blocked(move)) burst();
    else transform().translate(move);
  }
  // Comes after the step, so a new heading steers the next frame's move. It does not depend on
  // found, so the lion still turns during its attack.
  if (letRotate) rotate();
}

// What it runs past this close it leaps at: its own box is narrower than a street's lane.
engine::SceneObject* lionController::preyWithinReach() {
  engine::Runtime* rt = world().runtime();
  engine::Physics* physics = rt ? rt->service<engine::Physics>() : nullptr;
  // A reach of zero turns the leap off and leaves only physics contacts to find a target.
  if (!physics || !(strikeReach > 0)) return nullptr;
  const engine::Vec3 chest = transform().position() + engine::Vec3(0, 0.6f, 0);
  engine::SceneObject* nearest = nullptr;
  float best = 0;
  for (engine::Collider* c : physics->overlapSphere(chest, strikeReach)) {
    if (!c || c->isTrigger() || !passesTag(tags, c->object().tag())) continue;
    engine::SceneObject* prey = nullptr;
    // The tag is read on the collider's own object, but health or the pickable may sit higher up,
    // so the climb stops at the first ancestor that has either.
    for (engine::SceneObject* o = &c->object(); o && !prey; o = o->parent()) {
      if (auto* npc = healthOf(*o, Damageable::Side::npc)) prey = npc->isDead() ? nullptr : o;
      else if (o->getComponent<pickableObject>()) prey = o;
      // Without this break the climb would go on past a dead NPC and could pick one of its parents
      // as prey.
      if (!prey && healthOf(*o, Damageable::Side::npc)) break;  // a dead one's limb
    }
    if (!prey) continue;
    const engine::Vec3 d = prey->transform().position() - transform().position();
    // Squared distances order the same way as real ones, so no root is needed. They run between
    // object origins, and on a tie the first one found stays.
    const float dd = glm::dot(d, d);
    if (!nearest || dd < best) nearest = prey, best = dd;
  }
  return nearest;
}

bool lionController::blocked(const engine::Vec3& move) {
  const float length = glm::length(move);
  engine::Runtime* rt = world().runtime();
  engine::Physics* physics = rt ? rt->service<engine::Physics>() : nullptr;
  // With no wall layers set, the ground and city tests are skipped too. The length test keeps the
  // division below from dividing by zero when the lion stands still.
  if (!wallLayers.bits || length < 1e-6f || !physics) return false;
  const engine::Vec3 dir = move / length;
  // At chest height, so a kerb is stepped over, not run into.
  const engine::Vec3 chest = transform().position() + engine::Vec3(0, 0.6f, 0);
  engine::RaycastHit hit;
  if (physics->raycast(chest, dir, length + wallReach, wallLayers.bits, hit, engine::QueryTriggers::Ignore, &object()))
    return true;
  const engine::Vec3 ahead = chest + dir * (length + wallReach);
  if (!insideCity(world(), ahead)) return true;  // the open ground round the city is not the fight's
  // The ray starts 0.6 m above the lion's origin, so on a level run it finds ground down to 2.4 m
  // below it; a deeper drop counts as no ground. The road itself must therefore be on wallLayers,
  // or the run ends at the first step.
  return !physics->raycast(ahead, {0, -1, 0}, 3.0f, wallLayers.bits, hit, engine::QueryTriggers::Ignore, &object());
}

// Only the visible and audible effect; the damage comes later, from the attack sequence.
void lionController::explode() {
  if (explosion.empty()) return;
  if (engine::SceneObject* fx = world().instantiate(explosion, transform().position(), engine::Quat(1, 0, 0, 0), nullptr)) {
    if (auto* bang = fx->getComponent<engine::AudioSource>()) bang->play();
    world().destroy(*fx, 5);
  }
}

void lionController::burst() {
  log("The lion burst against a wall.");
  strike(nullptr);
}

void lionController::rotate() {
  const engine::Transform* cam = mainCameraTransform(world());
  if (!cam) return;
  const engine::Vec3 f = cam->forward();
  // Looking straight up or down leaves no heading to take.
  if (f.x * f.x + f.z * f.z < 1e-10f) return;
  // Yaw 0 faces +z, so a camera looking along +x gives atan2(1, 0), a quarter turn. The new
  // rotation replaces the old one whole, which drops any pitch or roll.
  const float yaw = std::atan2(f.x, f.z);
  transform().setRotation(glm::angleAxis(yaw, engine::Vec3(0, 1, 0)));
}

void lionController::onCollisionEnter(const engine::Collision& c) {
  if (!c.object || !passesTag(tags, c.object->tag())) return;
  // A limb's collider passes on the object that owns the body, so the blow goes to the whole
  // character and not to the limb.
  strike(c.bodyObject ? c.bodyObject : c.object);
}

void lionController::strike(engine::SceneObject* go) {
  if (!found) {
    found = true;
    explode();
  }
  if (engine::Animator* a = animator()) a->setTrigger(kAttack);
  startSequence("attack", attack(go));
}

// With no target (a wall, the city's edge) the blow lands where the lion stands.
engine::Sequence lionController::attack(engine::SceneObject* go) {
  // The sequence lives on over many frames, in which the target may be destroyed; the Ref then
  // yields null where a raw pointer would dangle.
  engine::Ref<engine::SceneObject> target = go;
  engine::Vec3 center = go ? go->transform().position() : transform().position();
  co_await engine::waitUntil([this] { return inAttack(0.25f); });

  // A target removed meanwhile is still blasted where it was last seen.
  if (engine::SceneObject* t = target.get()) {
    center = t->transform().position();
    // This direct hit is separate from the blast below. A target without NPC health, such as a
    // pickable, is left to the blast.
    if (auto* npc = healthOf(*t, Damageable::Side::npc)) npc->takeDamage(kBlastDamage);
  }
  ExplosionDamage(center, blastRadius, 0);
  if (auto* cam = world().findFirst<kits::OrbitCamera>()) cam->shake(kStrikeShake);
  if (!rb) rb = getComponent<engine::RigidBody>();
  // From here physics no longer moves the lion, so it stays in place while the animation plays
  // out.
  if (auto* body = rb.get()) body->setKinematic(true);

  // Works only because the first wait has already seen the attack state; before that, this
  // condition would hold at once. A vanished animator ends the wait as well.
  co_await engine::waitUntil([this] {
    engine::Animator* a = animator();
    return !a || a->currentStateName(0) != kAttack;
  });
  log("Exploding.");
  object().setActive(false);
}

void lionController::ExplosionDamage(const engine::Vec3& center, float range, float /*push*/) {
  engine::Runtime* rt = world().runtime();
  engine::Physics* physics = rt ? rt->service<engine::Physics>() : nullptr;
  if (!physics) return;
  blastArea(*physics, tags,
            {.center = center, .radius = range, .pushes = false, .npcDamage = kBlastDamage,
             .alsoReach = [](engine::SceneObject& o) {
               if (auto* p = o.getComponent<pickableObject>()) p->explode();
             }});
}

}  // namespace game
