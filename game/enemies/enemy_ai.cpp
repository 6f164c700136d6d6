/*
 * Runs a soldier as a per-frame choice in onUpdate: react while not firing, fire while `shooting`
 * is set, and let a super soldier's charge go ahead of both. The sequences pass control through
 * shared fields. newReactSeq measures curDistance and, after its delay, sets shooting; shootSeq
 * casts its ray over that distance and clears shooting when the burst ends; initiateAttack hands a
 * super soldier over to superAttackSeq. The trigger callbacks keep inRange, which decides between
 * chasing and standing. Several instances of a sequence can wait at once, so the flags have to be
 * settled before the stop by name drops the others.
 */
#include "game/enemies/enemy_ai.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/content.h"
#include "game/common/area_damage.h"
#include "game/common/damageable.h"
#include "game/common/death.h"
#include "game/common/rig_limbs.h"
#include "game/common/tag_filter.h"
#include "game/enemies/char_health.h"
#include "kits/character/character_ai.h"
#include "kits/character/character_motor.h"
#include "kits/minimap/minimap_marker.h"

namespace game {

namespace {
// The gunshot is played as a one-shot, which isPlaying alone does not count.
bool sounding(engine::AudioSource& s) { return s.isPlaying() || s.oneShotsPlaying() > 0; }
}  // namespace

// Child positions are read afresh on each call, so a moved child shows up in the next route, while
// `points` come back just as stored.
std::vector<engine::Vec3> waypointCircuit::route() const {
  if (!points.empty()) return points;
  std::vector<engine::Vec3> out;
  for (auto* c : object().children()) out.push_back(c->transform().position());
  return out;
}

void enemyAI::waypointTracker::describe(engine::TypeBuilder<waypointTracker>& t) {
  t.field("waypoints", &waypointTracker::waypoints)
      .field("waypointContainer", &waypointTracker::waypointContainer)
      .field("agent", &waypointTracker::agent)
      .field("waypointIndex", &waypointTracker::waypointIndex)
      .field("threshold", &waypointTracker::threshold, {.min = 0, .max = 10000, .unit = "m"})
      .field("delay", &waypointTracker::delay, {.min = 0, .max = 3600, .unit = "s"});
}

void enemyAI::enemy::describe(engine::TypeBuilder<enemy>& t) {
  t.field("playerTarget", &enemy::playerTarget)
      .field("muzzle", &enemy::muzzle)
      .field("bulletPosition", &enemy::bulletPosition)
      .field("anim", &enemy::anim)
      .field("fireDelay", &enemy::fireDelay, {.min = 0, .max = 3600, .unit = "s"})
      .field("decisionDelay", &enemy::decisionDelay, {.min = 0, .max = 3600, .unit = "s"})
      .field("damage", &enemy::damage, {.min = 0, .max = 1e6, .unit = "hp"})
      .field("shot", &enemy::shot)
      .field("aSource", &enemy::aSource);
}

void enemyAI::superSoldier::describe(engine::TypeBuilder<superSoldier>& t) {
  t.field("effect", &superSoldier::effect)
      .field("attackDistance", &superSoldier::attackDistance, {.min = 0, .max = 10000, .unit = "m"})
      .field("delayTimer", &superSoldier::delayTimer)
      .field("maxDelay", &superSoldier::maxDelay, {.min = 0, .max = 3600, .unit = "s"})
      .field("defaultAttackTimer", &superSoldier::defaultAttackTimer)
      .field("maxDefAttackTimer", &superSoldier::maxDefAttackTimer, {.min = 0, .max = 3600, .unit = "s"})
      .field("attackByDefault", &superSoldier::attackByDefault)
      .field("radius", &superSoldier::radius, {.min = 0, .max = 10000, .unit = "m"})
      .field("force", &superSoldier::force, {.min = 0, .max = 1e6, .unit = "N"})
      .field("StateName", &superSoldier::StateName)
      .field("animTrigger", &superSoldier::animTrigger)
      .field("layerIndex", &superSoldier::layerIndex)
      .field("tags", &superSoldier::tags)
      .field("initiateAttack", &superSoldier::initiateAttack);
}

void enemyAI::describe(engine::TypeBuilder<enemyAI>& t) {
  t.needs<CharHealth, engine::NavAgent>()
      .field("enemyType", &enemyAI::enemyType)
      .field("waypointParameters", &enemyAI::waypointParameters)
      .field("enemyParameter", &enemyAI::enemyParameter)
      .field("superSoldierParameters", &enemyAI::superSoldierParameters)
      .field("inRange", &enemyAI::inRange)
      .field("enemyHealth", &enemyAI::enemyHealth)
      .field("aimOffset", &enemyAI::aimOffset)
      .field("shooting", &enemyAI::shooting)
      .field("curDistance", &enemyAI::curDistance)
      .field("aimLayer", &enemyAI::aimLayer)
      .method("newReact", &enemyAI::newReact)
      .method("shoot", &enemyAI::shoot)
      .method("superAttack", &enemyAI::superAttack)
      .method("assignWaypoint", &enemyAI::assignWaypoint);
}

const std::string& enemyAI::findTag(std::string_view objectTag) const {
  // The qualifier is needed: a plain findTag would resolve to this member, which takes one
  // argument, and hide the shared function.
  return game::findTag(superSoldierParameters.tags, objectTag);
}

void enemyAI::onCreate() {
  auto& wp = waypointParameters;
  if (!wp.waypointContainer) wp.waypointContainer = world().findOnly<waypointCircuit>(true);
  auto& ss = superSoldierParameters;
  // Both timers start full, so the first charge does not have to wait out a cooldown after the
  // soldier is created.
  ss.delayTimer = ss.maxDelay;
  ss.defaultAttackTimer = ss.maxDefAttackTimer;
  enemyHealth = getComponent<CharHealth>();
  death_ = onDeathOf(object(), [this](const Death&) { tearDown(); });
  wp.agent = getComponent<engine::NavAgent>();
  if (engine::SceneObject* hero = world().findWithTag("Player")) {
    enemyParameter.playerTarget = hero;
    if (auto* ai = getComponent<kits::CharacterAI>()) ai->setTarget(hero);
  }
  // A template cannot point into the rig it nests: the rig's animator and the root's
  // audio source are found when not set.
  if (!enemyParameter.anim) {
    auto animators = activeParts<engine::Animator>(object());
    if (!animators.empty()) enemyParameter.anim = animators.front();
  }
  if (!enemyParameter.aSource) enemyParameter.aSource = getComponent<engine::AudioSource>();
  if (auto* m = enemyParameter.muzzle.get()) m->stop();
}

void enemyAI::onTriggerEnter(engine::Collider& other) {
  if (other.object().tag() != "Player") return;
  inRange = true;
  enemyParameter.playerTarget = &other.object();
  if (auto* agent = waypointParameters.agent.get()) agent->setDestination(other.object().transform().position());
}

// Only the flag changes. playerTarget is kept, so the next reaction still has a hero to measure
// against and sends the agent moving again.
void enemyAI::onTriggerExit(engine::Collider& other) {
  if (other.object().tag() == "Player") inRange = false;
}

void enemyAI::onUpdate() {
  if (enemyType != enemyTypes::superSoldier) {
    if (shooting) shoot();
    else newReact();
    return;
  }
  auto& ss = superSoldierParameters;
  const float dt = world().time().deltaTime();
  // A super soldier drops out of firing mode as soon as the hero leaves the trigger. The other
  // types have no such check here: a burst of theirs plays out first, and the next reaction
  // notices the empty range.
  if (!inRange) shooting = false;
  // The timers run before the branches below, so they also fill during an attack. The cooldown
  // therefore counts from the start of a charge: with maxDelay 10, the next one is possible about
  // ten seconds after the last began, not after it ended.
  if (ss.delayTimer < ss.maxDelay) ss.delayTimer += dt;
  if (ss.defaultAttackTimer < ss.maxDefAttackTimer) ss.defaultAttackTimer += dt;
  if (ss.initiateAttack) {
    superAttack();
  } else if (shooting) {
    shoot();
  } else {
    // Cleared before newReact, not after, so that a charge begun by this frame's reaction keeps
    // the invincibility it sets. From then on initiateAttack leads to the first branch and this
    // line is not reached until the charge is over.
    if (auto* h = enemyHealth.get()) h->invincible = false;
    newReact();
  }
}

void enemyAI::newReact() { startSequence("newReact", newReactSeq()); }
void enemyAI::shoot() { startSequence("shoot", shootSeq()); }
void enemyAI::superAttack() { startSequence("superAttack", superAttackSeq()); }
void enemyAI::assignWaypoint() { startSequence("assignWaypoint", assignWaypointSeq()); }

// Shots leave along the body's forward axis, so this turn is also the aim. The height difference
// to the hero is ignored and dir.y comes from aimOffset alone, which keeps a soldier with no
// offset upright beside a hero on higher or lower ground. Robots are not turned here.
void enemyAI::turnTowardTarget() {
  engine::SceneObject* target = enemyParameter.playerTarget.get();
  if (!target || enemyType == enemyTypes::robot) return;
  const engine::Vec3 at = transform().position();
  const engine::Vec3 to = target->transform().position();
  const engine::Vec3 dir(to.x - at.x + aimOffset.x, aimOffset.y, to.z - at.z + aimOffset.z);
  // A hero at the soldier's own spot gives a zero direction, and normalizing that would put NaNs
  // into the rotation.
  if (glm::dot(dir, dir) < 1e-10f) return;
  const engine::Quat look = glm::quatLookAtLH(glm::normalize(dir), engine::Vec3(0, 1, 0));
  // Each frame closes a share of the remaining angle: about 0.083 of it at 60 fps, 0.167 at 30
  // fps. From a frame time of 0.2 s the share is held at 1, so a long frame lands on the target
  // instead of swinging past it.
  const float t = std::min(1.0f, world().time().deltaTime() * 5);
  transform().setRotation(glm::slerp(transform().rotation(), look, t));
}


engine::Sequence enemyAI::newReactSeq() {
  engine::SceneObject* target = enemyParameter.playerTarget.get();
  if (!target) co_return;  // no hero yet: the detection trigger brings one
  // shootSeq uses this as the reach of its ray. Reactions start only while the soldier is not
  // firing, so during a burst the value stays as last measured.
  curDistance = glm::distance(transform().position(), target->transform().position());
  engine::NavAgent* agent = waypointParameters.agent.get();
  if (!inRange) {
    shooting = false;
    if (agent) agent->resume();
    // Decisions made while the hero was in range may still be waiting below. Without this stop one
    // of them would set shooting after the hero had left.
    stopSequence("newReact");
    co_return;
  }
  if (enemyType == enemyTypes::superSoldier) {
    auto& ss = superSoldierParameters;
    const bool free = !ss.initiateAttack && ss.delayTimer >= ss.maxDelay;
    const bool close = curDistance < ss.attackDistance;
    // With the default values, a hero nearer than 1 m sets off the charge once the 10 s cooldown
    // is full; one at 5 m does so only if the 20 s default timer is full as well. The close attack
    // leaves that second timer alone, the distant one restarts both. initiateAttack in `free`
    // keeps the reactions of later frames from starting a second charge on top.
    if (free && (close || (ss.attackByDefault && ss.defaultAttackTimer >= ss.maxDefAttackTimer))) {
      if (auto* h = enemyHealth.get()) h->invincible = true;
      ss.delayTimer = 0;
      if (!close) ss.defaultAttackTimer = 0;
      ss.initiateAttack = true;
      if (auto* a = enemyParameter.anim.get()) a->setTrigger(ss.animTrigger);
      log(close ? "starting super attack." : "starting Default super attack.");
    }
  }
  if (agent) agent->stop();
  turnTowardTarget();
  // Every frame of waiting adds another instance, and each sets shooting when its own delay is up.
  // With a decision delay of 5 s and a fire delay of 2 s, reactions begun from 0 to 5 s come due
  // from 5 to 10 s, so a burst that ends near 7 s is followed almost at once by the next. The full
  // delay applies again only after these waiting instances are used up or stopped.
  co_await engine::wait(enemyParameter.decisionDelay);
  shooting = true;
}

engine::Sequence enemyAI::shootSeq() {
  if (!shooting) co_return;
  turnTowardTarget();
  engine::Physics* physics = world().runtime() ? runtime().service<engine::Physics>() : nullptr;
  engine::SceneObject* muzzlePoint = enemyParameter.bulletPosition.get();
  if (!physics || !muzzlePoint) co_return;
  // The muzzle sits ahead of the soldier, inside or beyond a hero who stands close: the
  // ray starts level with the soldier's own axis instead and still ends where a ray of
  // curDistance from the muzzle would.
  const engine::Vec3 forward = transform().forward();
  const engine::Vec3 muzzle = muzzlePoint->transform().position();
  // With the muzzle 1 m ahead and curDistance 8, the ray starts 1 m behind the muzzle and is 9 m
  // long, ending 8 m beyond it. A muzzle behind the axis gives 0, and the ray starts at the muzzle
  // itself.
  const float ahead = std::max(0.0f, glm::dot(muzzle - transform().position(), forward));
  engine::RaycastHit hit;
  const bool onHero = physics->raycast(muzzle - forward * ahead, forward, curDistance + ahead, aimMask(), hit) &&
                      hit.collider && hit.collider->object().tag() == "Player";
  if (!onHero) {
    // The hero is gone from the line measured at the reaction: a running burst plays out,
    // otherwise firing mode ends now, with the reactions still waiting (each would put it
    // back), and the next reaction measures again and aims or gives chase.
    if (!bursting_) {
      shooting = false;
      stopSequence("newReact");
    }
    co_return;
  }

  shooting = true;
  // Lets later instances that miss leave the running burst alone; its animation, flash and sound
  // are switched off by the instances already waiting below.
  bursting_ = true;
  auto& e = enemyParameter;
  if (auto* a = e.anim.get()) a->setBool("fire", true);
  if (auto* m = e.muzzle.get(); m && !m->isPlaying()) m->play();
  // This runs in every frame that hits, so without the check the shot would be started again each
  // time and pile up.
  if (auto* s = e.aSource.get(); s && !sounding(*s)) s->playOneShot(e.shot);
  // A hit lands in every frame of a burst, so the damage is per 1/60 s of fire: a phone
  // capped at 30 fps must not take half of it, nor a fast desktop more.
  const engine::Vec3 muzzleAt = transform().position();
  // With damage 10, a hit takes 10 at 60 fps and 20 at 30 fps, which is 600 per second of steady
  // hits either way.
  if (auto* hero = healthOf(hit.collider->object(), Damageable::Side::hero))
    hero->takeDamage(e.damage * world().time().deltaTime() * 60.0f, &muzzleAt);

  // The instance of the first hit gets here first, so a burst lasts fireDelay from that hit
  // however many follow. Stopping "shoot" at the end drops the younger instances, which would
  // otherwise switch off the next burst as their own waits ran out.
  co_await engine::wait(e.fireDelay);
  if (auto* s = e.aSource.get(); s && sounding(*s)) s->stop();
  if (auto* m = e.muzzle.get()) m->stop();
  if (auto* a = e.anim.get()) a->setBool("fire", false);
  shooting = false;
  bursting_ = false;
  log("shooting stopped.");
  stopSequence("shoot");
}

// Both conditions must hold in the same frame: the layer is in the named state and has played at
// least to `time`. Without an animator the answer is false, so a wait on it goes on.
bool enemyAI::layerAt(std::string_view state, float time) const {
  engine::Animator* a = enemyParameter.anim.get();
  const int layer = superSoldierParameters.layerIndex;
  return a && a->currentStateName(layer) == state && a->normalizedTime(layer) >= time;
}

void enemyAI::setOwnKinematic(bool on) {
  if (auto* body = getComponent<engine::RigidBody>()) body->setKinematic(on);
}

// The animation sets the pace: the effect appears at 0.45 of the configured state and the blast
// follows at 0.6 of "Attack1". The body is kinematic from the start until two seconds after the
// blast, so physics forces do not move the soldier meanwhile.
engine::Sequence enemyAI::superAttackSeq() {
  setOwnKinematic(true);
  turnTowardTarget();
  // Captures stay trivial: g++ 12 may destroy a non-trivial capture of a lambda in a
  // co_await expression twice.
  co_await engine::waitUntil([this] { return layerAt(superSoldierParameters.StateName, 0.45f); });
  if (auto* fx = superSoldierParameters.effect.get()) fx->setActive(true);
  co_await engine::waitUntil([this] { return layerAt("Attack1", 0.6f); });
  ExplosionDamage(transform().localPosition(), superSoldierParameters.radius, superSoldierParameters.force);
  co_await engine::wait(2);
  // Hands control back to the ordinary branches of onUpdate, which lift the invincibility at the
  // next reaction. If a burst begins first, the reset after the 3 s wait does it instead. The
  // effect stays on for those three seconds in either case.
  superSoldierParameters.initiateAttack = false;
  setOwnKinematic(false);
  shooting = false;
  co_await engine::wait(3);
  if (auto* h = enemyHealth.get()) h->invincible = false;
  if (auto* fx = superSoldierParameters.effect.get()) fx->setActive(false);
  stopSequence("superAttack");
}

void enemyAI::ExplosionDamage(const engine::Vec3& center, float radius, float push) {
  engine::Physics* physics = world().runtime() ? runtime().service<engine::Physics>() : nullptr;
  if (physics)
    blastArea(*physics, superSoldierParameters.tags,
              {.center = center, .radius = radius, .push = push, .heroDamage = kBlastDamage,
               .npcDamage = kBlastDamage, .from = &center, .superSoldier = true});
  // Cleared even when there is no physics service and the blast reaches nobody.
  shooting = false;
}

void enemyAI::tearDown() {
  CharHealth* health = getComponent<CharHealth>();
  if (auto* gun = health ? health->weaponObject.get() : nullptr) {
    // A body the gun already has is kept with its own mass; only a new one gets 3. The collider is
    // added without a check, which relies on CharHealth raising the death once.
    if (!gun->getComponent<engine::RigidBody>()) gun->addComponent<engine::RigidBody>().setMass(3);
    gun->addComponent<engine::BoxCollider>().setSize({0.12f, 0.22f, 0.7f});
  }
  removePart(getComponent<kits::MinimapMarker>());
  removePart(getComponent<kits::CharacterAI>());
  removePart(getComponent<kits::CharacterMotor>());
  removePart(this);
  if (health) {
    removePart(health->rigAnimator());
    if (auto* m = health->muzzle.get()) world().destroy(m->object());
  }
}

engine::Sequence enemyAI::assignWaypointSeq() {
  auto& wp = waypointParameters;
  co_await engine::wait(wp.delay);
  engine::NavAgent* agent = wp.agent.get();
  if (!agent || glm::distance(transform().position(), agent->destination()) >= wp.threshold) co_return;
  log("checkpoint reached.");
  ++wp.waypointIndex;
  if (wp.waypointIndex >= static_cast<std::int32_t>(wp.waypoints.size())) {
    wp.waypointIndex = 0;
    log("waypoints completed.");
  }
}

}  // namespace game
