/*
 * Moves a civilian between random mesh points and sets its pace by threat. Trigger events set or
 * clear `threat`; each update reads it, picks a new destination only while it is clear, then
 * starts the flee sequence, which adjusts the agent's speed. Speeding up is immediate, while the
 * return to a walk waits in that sequence.
 */
#include "game/enemies/wandering_ai.h"

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"
#include "game/common/death.h"
#include "game/enemies/char_health.h"
#include "kits/character/character_ai.h"
#include "kits/character/character_motor.h"

namespace game {

namespace {
// Draws points from the cube around the sphere until one falls inside, which keeps the spread
// even. (0.9, 0.9, 0) has squared length 1.62 and is drawn again; (0.5, 0.5, 0.5) has 0.75 and is
// kept. The number of random values used therefore varies.
engine::Vec3 insideUnitSphere(engine::Random& random) {
  for (;;) {
    const engine::Vec3 p(random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1) return p;
  }
}
}  // namespace

void WanderingAI::describe(engine::TypeBuilder<WanderingAI>& t) {
  t.needs<engine::NavAgent>()
      .field("wanderRadius", &WanderingAI::wanderRadius, {.min = 0, .max = 10000, .unit = "m"})
      .field("wanderTimer", &WanderingAI::wanderTimer, {.min = 0, .max = 3600, .unit = "s"})
      .field("threat", &WanderingAI::threat)
      .field("fleeDuration", &WanderingAI::fleeDuration, {.min = 0, .max = 3600, .unit = "s"})
      .field("walkingSpeed", &WanderingAI::walkingSpeed, {.min = 0, .max = 100, .unit = "m/s"})
      .field("fleeingSpeed", &WanderingAI::fleeingSpeed, {.min = 0, .max = 100, .unit = "m/s"})
      .method("fleeBehavior", &WanderingAI::fleeBehavior);
}

engine::Vec3 WanderingAI::RandomNavSphere(engine::NavigationService& nav, engine::Random& random,
                                          const engine::Vec3& origin, float dist, std::int32_t layermask,
                                          const engine::Vec3& fallback, bool* found) {
  const engine::Vec3 probe = origin + insideUnitSphere(random) * dist;
  engine::Vec3 out;
  // The search reaches `dist` around a probe already up to `dist` away, so a radius of 10 can give
  // a point 20 from the origin. The cast turns -1 into a mask with every bit set.
  const bool ok = nav.samplePosition(probe, dist, static_cast<std::uint32_t>(layermask), out);
  if (found) *found = ok;
  return ok ? out : fallback;
}

void WanderingAI::onCreate() {
  death_ = onDeathOf(object(), [this](const Death&) { tearDown(); });
}

void WanderingAI::tearDown() {
  if (auto* agent = getComponent<engine::NavAgent>()) agent->setEnabled(false);
  removePart(getComponent<kits::CharacterAI>());
  removePart(getComponent<kits::CharacterMotor>());
  removePart(this);
  if (auto* health = getComponent<CharHealth>())
    if (auto* a = health->rigAnimator()) a->setEnabled(false);
}

void WanderingAI::onEnable() {
  agent_ = getComponent<engine::NavAgent>();
  // The timer starts full, so a calm civilian picks a destination on its first update after being
  // enabled.
  timer_ = wanderTimer;
}

void WanderingAI::onUpdate() {
  if (!threat) {
    timer_ += world().time().deltaTime();
    if (timer_ >= wanderTimer) {
      engine::NavAgent* agent = agent_.get();
      engine::NavigationService* nav = world().runtime() ? runtime().service<engine::NavigationService>() : nullptr;
      if (agent && nav) {
        // No mesh near the random point: the civilian keeps where it was going.
        const engine::Vec3 keep = agent->hasDestination() ? agent->destination() : transform().position();
        const engine::Vec3 to = RandomNavSphere(*nav, world().random(), transform().position(), wanderRadius, -1, keep);
        // An unchanged destination is not set again. With neither a mesh point nor a destination,
        // `keep` is the civilian's own position, and that is what gets set.
        if (to != keep || !agent->hasDestination()) agent->setDestination(to);
      }
      timer_ = 0;
    }
  }
  fleeBehavior();
}

void WanderingAI::fleeBehavior() { startSequence("fleeBehavior", fleeSeq()); }

// Started on every update. At walking speed a calm civilian's sequence ends at once; at any other
// speed it waits, and the frames meanwhile start more. The first to finish restores the walk and
// stops the rest.
engine::Sequence WanderingAI::fleeSeq() {
  engine::NavAgent* agent = agent_.get();
  if (!agent) co_return;
  if (threat) {
    agent->speed = fleeingSpeed;
    co_return;
  }
  if (agent->speed == walkingSpeed) co_return;
  co_await engine::wait(fleeDuration);
  if (auto* a = agent_.get()) a->speed = walkingSpeed;
  log("being normal.");
  stopAllSequences();
}

void WanderingAI::onTriggerEnter(engine::Collider& other) {
  if (other.object().tag() == "Player") threat = true;
}

void WanderingAI::onTriggerExit(engine::Collider& other) {
  if (other.object().tag() == "Player") threat = false;
}

}  // namespace game
