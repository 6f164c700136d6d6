/*
 * Drives a robot that chases the hero and fires at him, from creation to death. The body component
 * finds its rig parts and the hero, then sets `closeEnough` from the distance each frame; the guns
 * read that flag and the same target to decide whether to aim and shoot. It does nothing per frame
 * until `initialized` is set, and losing the hero clears both flags and restarts the search. A
 * shot is a sequence that can outlive its frame, so it holds its references weakly across the
 * wait.
 */
#include "game/enemies/robot_ai.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/content.h"
#include "game/common/damageable.h"
#include "game/common/death.h"
#include "game/common/rig_limbs.h"
#include "game/enemies/char_health.h"
#include "game/menus/hero_manager.h"
#include "kits/minimap/minimap_marker.h"

namespace game {

namespace {
// `dir` must not be zero, since normalizing it would give NaN; both callers test the squared
// length against 1e-10 first.
engine::Quat lookRotation(const engine::Vec3& dir) {
  return glm::quatLookAtLH(glm::normalize(dir), engine::Vec3(0, 1, 0));
}
// The share of a turn made in one frame: 1/60 s gives about 0.083, and frames of 0.2 s or longer
// are capped at 1 so that a slerp does not overshoot.
float turnFraction(const engine::World& w) { return std::min(1.0f, w.time().deltaTime() * 5); }
}  // namespace

void robotAI::describe(engine::TypeBuilder<robotAI>& t) {
  t.needs<engine::NavAgent>()
      .field("upperBody", &robotAI::upperBody)
      .field("anim", &robotAI::anim)
      .field("navigationAgent", &robotAI::navigationAgent)
      .field("heroMan", &robotAI::heroMan)
      .field("playerTarget", &robotAI::playerTarget)
      .field("attackDist", &robotAI::attackDist, {.min = 0, .max = 10000, .unit = "m"})
      .field("closeEnough", &robotAI::closeEnough)
      .field("initialized", &robotAI::initialized)
      .method("assignPlayer", &robotAI::assignPlayer);
}

void robotAI::onCreate() {
  navigationAgent = getComponent<engine::NavAgent>();
  // The rig (and its animator) may sit on a child, not yet active in this hook.
  auto animators = activeParts<engine::Animator>(object());
  anim = animators.empty() ? nullptr : animators.front();
  if (!upperBody) upperBody = findDescendant(object(), "UpperBody");
  if (auto* health = getComponent<CharHealth>()) health->keepLimbsHeld = true;
  death_ = onDeathOf(object(), [this](const Death& d) { tearDown(d.force); });
  invoke("assignPlayer", 3);
}

// The guns and muzzles are reached through CharHealth, so without it only the marker and this
// component go. The code after removePart(this) still uses the component and relies on the removal
// being deferred.
void robotAI::tearDown(bool force) {
  removePart(getComponent<kits::MinimapMarker>());
  removePart(this);
  CharHealth* health = getComponent<CharHealth>();
  if (!health) return;
  engine::SceneObject* guns[2] = {health->gunLeft.get(), health->gunRight.get()};
  for (auto* g : guns) {
    robotWeapon* weapon = g ? g->getComponent<robotWeapon>() : nullptr;
    if (!weapon) continue;
    if (force) removePart(weapon);
    else weapon->destroySelf();
  }
  if (!force)
    for (auto* g : {guns[1], guns[0]})
      if (g && g->parent())
        if (auto* a = g->parent()->getComponent<engine::Animator>()) a->setEnabled(false);
  if (auto* a = health->rigAnimator()) a->setBool("fallback", true);
  for (auto* m : {health->muzzle.get(), health->muzzle2.get()})
    if (m) world().destroy(m->object());
}

namespace {
// How often a robot with no hero looks again; a scene may have none for a while, or at all.
constexpr float kHeroRetrySeconds = 0.5f;
}  // namespace

// Reschedules itself every 0.5 s while the roster has no hero. `initialized` is set last, so
// onUpdate starts the chase with a target already in place.
void robotAI::assignPlayer() {
  if (!heroMan) heroMan = world().findOnly<heroManager>();
  heroManager* roster = heroMan.get();
  engine::SceneObject* hero = roster ? roster->selectedCharacter.get() : nullptr;
  if (!hero) {
    warnOnce("no hero to chase yet; it waits until the hero roster places one");
    invoke("assignPlayer", kHeroRetrySeconds);
    return;
  }
  playerTarget = hero;
  if (auto* agent = navigationAgent.get()) agent->setDestination(hero->transform().position());
  initialized = true;
}

void robotAI::onUpdate() {
  if (!initialized) return;
  engine::SceneObject* target = playerTarget.get();
  engine::NavAgent* agent = navigationAgent.get();
  engine::Animator* a = anim.get();
  if (!target) {
    // The hero is gone: stand, let the guns fall silent and wait for the next one.
    closeEnough = false;
    // Later frames return at the top until assignPlayer finds a hero; the isInvoking test below
    // avoids a second search timer.
    initialized = false;
    if (a) a->setFloat("movement", 0);
    if (agent) agent->stop();
    if (!isInvoking("assignPlayer")) invoke("assignPlayer", kHeroRetrySeconds);
    return;
  }
  const engine::Vec3 at = transform().position();
  const engine::Vec3 to = target->transform().position();
  // Height counts here: a hero 8 m away and 6 m up is 10 m off, just within the default range. The
  // turn below uses the flat direction, so the upper body does not tilt toward him.
  if (glm::distance(at, to) <= attackDist) {
    closeEnough = true;
    if (a) a->setFloat("movement", 0);
    const engine::Vec3 dir(to.x - at.x, 0, to.z - at.z);
    // A hero straight above or below leaves a flat direction of almost no length, which
    // lookRotation cannot take.
    if (engine::SceneObject* upper = upperBody.get(); upper && glm::dot(dir, dir) > 1e-10f) {
      engine::Transform& u = upper->transform();
      u.setRotation(glm::slerp(u.rotation(), lookRotation(dir), turnFraction(world())));
    }
    if (agent) agent->stop();
  } else {
    closeEnough = false;
    if (agent) {
      agent->setDestination(to);
      if (a) a->setFloat("movement", agent->speed);
      agent->resume();
    }
  }
}

void robotWeapon::describe(engine::TypeBuilder<robotWeapon>& t) {
  t.field("roboAI", &robotWeapon::roboAI)
      .field("clampRotations", &robotWeapon::clampRotations)
      .field("rotOffset", &robotWeapon::rotOffset)
      .field("bulletPosition", &robotWeapon::bulletPosition)
      .field("aimLayer", &robotWeapon::aimLayer)
      .field("muzzle", &robotWeapon::muzzle)
      .field("damage", &robotWeapon::damage, {.min = 0, .max = 1e6, .unit = "hp"})
      .field("fireDelay", &robotWeapon::fireDelay, {.min = 0, .max = 3600, .unit = "s"})
      .field("delay", &robotWeapon::delay)
      .field("maxDelay", &robotWeapon::maxDelay, {.min = 0, .max = 3600, .unit = "s"})
      .method("shoot", &robotWeapon::shoot)
      .method("destroySelf", &robotWeapon::destroySelf);
}

void robotWeapon::onCreate() { delay = maxDelay; }

// `delay` is the time left in the burst, and shootSeq lowers it, not this method. With maxDelay 5
// the gun shoots each frame for about 5 s, then spends one frame refilling `delay` without a shot.
void robotWeapon::onUpdate() {
  robotAI* robot = roboAI.get();
  if (!robot || !robot->closeEnough) return;
  aim();
  if (delay > 0) shoot();
  else delay = maxDelay;
}

void robotWeapon::aim() {
  engine::SceneObject* target = roboAI ? roboAI->playerTarget.get() : nullptr;
  if (!target) return;
  engine::Vec3 d = target->transform().position() - transform().position();
  // The limits apply to the offset along each world axis, not to angles: a limit of 2 turns 7 into
  // 2 and -7 into -2, and 0 flattens the axis. rotOffset is added afterwards, so it can exceed
  // them.
  for (int i = 0; i < 3; ++i) d[i] = std::clamp(d[i], -std::abs(clampRotations[i]), std::abs(clampRotations[i]));
  d += rotOffset;
  if (glm::dot(d, d) < 1e-10f) return;
  // From the aim toward the current rotation at a small fraction: the gun ends close to the aim.
  transform().setRotation(glm::slerp(lookRotation(d), transform().rotation(), turnFraction(world())));
}

void robotWeapon::shoot() { startSequence("shoot", shootSeq()); }


engine::Sequence robotWeapon::shootSeq() {
  if (auto* m = muzzle.get(); m && !m->isPlaying()) m->play();
  // Counted before the checks below, so the burst runs out even when the shot hits nothing.
  delay -= world().time().deltaTime();
  engine::SceneObject* from = bulletPosition.get();
  engine::SceneObject* target = roboAI ? roboAI->playerTarget.get() : nullptr;
  engine::Physics* physics = world().runtime() ? runtime().service<engine::Physics>() : nullptr;
  if (!from || !target || !physics) co_return;
  const float reach = glm::distance(transform().position(), target->transform().position());
  engine::RaycastHit hit;
  if (!physics->raycast(from->transform().position(), from->transform().forward(), reach, aimMask(), hit)) co_return;
  // Weak references: a collider may go while this instance waits.
  std::vector<engine::Ref<engine::SceneObject>> near;
  for (engine::Collider* c : physics->overlapSphere(hit.point, kSplashRadius)) near.emplace_back(&c->object());
  // A shot lands in every frame of a burst: its damage is per 1/60 s, so a burst costs the
  // same at any frame rate.
  const float frameDamage = damage * world().time().deltaTime() * 60.0f;
  for (auto& o : near) {
    if (!o || o->tag() != "Player") continue;
    const engine::Vec3 gunAt = transform().position();
    // With damage 2, a 30 fps frame deals 4 and a 60 fps frame deals 2: 120 over one second of
    // hits at either rate.
    if (auto* hero = healthOf(*o, Damageable::Side::hero)) hero->takeDamage(frameDamage, &gunAt);
    // The wait is inside the loop, so a second Player object near the impact is hurt `fireDelay`
    // after the first.
    co_await engine::wait(fireDelay);
    if (auto* m = muzzle.get()) m->stop();
  }
}

void robotWeapon::destroySelf() {
  if (auto* a = getComponentInChildren<engine::Animator>(true)) a->setEnabled(false);
  if (auto* m = muzzle.get()) world().destroy(*m);
  world().destroy(*this);
}

}  // namespace game
