/*
 * Runs one particle emitter: it spawns particles from bursts and a steady rate, moves and ages
 * them, and reports the objects they hit. While enabled, a system is registered with the
 * ParticleService if the runtime has one. In each simulate call emission comes before motion, so
 * new particles already move and age by that step. Positions are kept in world or local space
 * according to `simulation`, and worldPosition hides the difference from readers.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/render/particle_service.h"
#include "engine/runtime/runtime.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

Color lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// Covers this object's system and those below it, so play, stop and clear act on a whole composite
// effect.
template <class F>
void ParticleSystem::forTree(F&& f) {
  for (ParticleSystem* p : object().getComponentsInChildren<ParticleSystem>(true)) f(*p);
}

void ParticleSystem::play() {
  forTree([](ParticleSystem& p) {
    p.playing_ = true;
    p.cycleTime_ = 0;
    p.emitDebt_ = 0;
    // Bursts at time 0 go out with the first step.
  });
}

// Ends emission only; live particles keep moving until they expire, and clear() is what removes
// them at once.
void ParticleSystem::stop() {
  forTree([](ParticleSystem& p) { p.playing_ = false; });
}

void ParticleSystem::clear() {
  forTree([](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::emit(int count) { spawn(count); }

void ParticleSystem::onCreate() { random_ = world().random().fork("particles/" + object().name()); }

void ParticleSystem::onEnable() {
  Runtime* rt = world().runtime();  // a bare world (tests) has none
  if (auto* s = rt ? rt->service<ParticleService>() : nullptr; s && !service_) s->add(*this);
}

// Starts just this system, unlike play(). One that play() already started keeps its clock.
void ParticleSystem::onStart() {
  if (playOnStart && !playing_) {
    playing_ = true;
    cycleTime_ = 0;
  }
}

// Leaves the particles and the playing state as they are.
void ParticleSystem::onDisable() {
  if (service_) service_->remove(*this);
}

void ParticleSystem::spawn(int count) {
  // Room is negative if maxParticles was lowered below the live count; the test below then spawns
  // nothing. Particles beyond the limit are dropped, not owed to a later step.
  const auto room = static_cast<int>(maxParticles - static_cast<std::int32_t>(particles_.size()));
  count = std::min(count, room);
  if (count <= 0) return;
  const bool world = simulation == ParticleSpace::World;
  const glm::mat4& m = transform().localToWorld();
  for (int i = 0; i < count; ++i) {
    Vec3 dir, pos;
    if (shape == EmitterShape::Sphere) {
      const float z = random_.nextFloat() * 2 - 1, a = random_.nextFloat() * 2 * kPi, r = std::sqrt(1 - z * z);
      dir = {r * std::cos(a), r * std::sin(a), z};
      // The cube root spreads starts evenly through the volume: a draw of 0.125 gives half the
      // radius, and that inner ball holds an eighth of the volume.
      pos = dir * (radius * std::cbrt(random_.nextFloat()));
    } else {
      // Uniform over the cap of directions within coneAngle of +Z; start on the base disc.
      const float cosMax = std::cos(glm::radians(coneAngle));
      // With a coneAngle of 60, cosMax is 0.5, so a draw of 0 gives z = 1, straight ahead, and a
      // draw of 0.5 gives z = 0.75.
      const float z = 1 - random_.nextFloat() * (1 - cosMax), a = random_.nextFloat() * 2 * kPi, r = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = {r * std::cos(a), r * std::sin(a), z};
      // The square root does for the disc's area what the cube root does for the ball: a draw of
      // 0.25 gives half the radius.
      const float d = radius * std::sqrt(random_.nextFloat()), b = random_.nextFloat() * 2 * kPi;
      pos = {d * std::cos(b), d * std::sin(b), 0};
    }
    Particle p;
    const float speed = startSpeed.x + (startSpeed.y - startSpeed.x) * random_.nextFloat();
    p.velocity = dir * speed;
    p.position = pos;
    if (world) {
      p.position = Vec3(m * Vec4(pos, 1));
      // A w of 0 leaves out the object's translation, but its rotation and scale still act, so a
      // scaled emitter also scales the speed.
      p.velocity = Vec3(m * Vec4(p.velocity, 0));
    }
    p.lifetime = lifetime.x + (lifetime.y - lifetime.x) * random_.nextFloat();
    particles_.push_back(p);
  }
}

void ParticleSystem::simulate(float dt, const ParticleCollisionQuery* collision, std::vector<SceneObject*>* hits) {
  if (dt <= 0) return;
  // Emission.
  if (playing_) {
    const float before = cycleTime_;
    const float after = before + dt;
    // The interval includes its start and excludes its end, so a burst on the border of two steps
    // fires in just one of them.
    for (const auto& b : bursts)
      if (b.time >= before && b.time < after && (looping || b.time < duration)) spawn(b.count);
    // Carries the fraction over so the rate holds at any step length: at 10 per second and dt 0.25
    // the debt is 2.5, which spawns 2 and keeps 0.5, and the next step spawns 3.
    emitDebt_ += emissionRate * dt;
    const int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    spawn(n);
    cycleTime_ = after;
    if (duration > 0 && cycleTime_ >= duration) {
      if (looping) {
        // With duration 2, a step of 0.2 from 1.9 wraps to 0.1. Bursts before 0.1 go out now, and
        // the next step begins at 0.1, so none is missed or repeated.
        cycleTime_ = std::fmod(cycleTime_, duration);
        // Bursts in the wrapped part of this step belong to the next cycle.
        for (const auto& b : bursts)
          if (b.time >= 0 && b.time < cycleTime_) spawn(b.count);
      } else {
        playing_ = false;
      }
    }
  }
  // Motion.
  const Vec3 g(0, -9.81f * gravity, 0);
  const bool world = simulation == ParticleSpace::World;
  // Local particles need gravity turned into the object's space, or a tilted emitter would make
  // them fall sideways.
  const Vec3 localG = world ? g : Vec3(transform().worldToLocal() * Vec4(g, 0));
  const bool collideNow = collide && collision && *collision && hits;
  const glm::mat4* toWorld = (collideNow && !world) ? &transform().localToWorld() : nullptr;
  std::size_t kept = 0;
  // Survivors are packed towards the front in their old order. `kept` never passes `i`, so no
  // unread particle is overwritten.
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    const Vec3 from = p.position;
    p.velocity += localG * dt;
    p.position += p.velocity * dt;
    if (collideNow) {
      ParticleHit hit;
      const Vec3 a = toWorld ? Vec3(*toWorld * Vec4(from, 1)) : from;
      const Vec3 b = toWorld ? Vec3(*toWorld * Vec4(p.position, 1)) : p.position;
      // Tests the whole path of this step in world space, not just its end, so a fast particle
      // cannot skip over a thin object between steps.
      if ((*collision)(a, b, object().layer(), hit) && hit.object) {
        // Lists an object once however many particles strike it. The list is not cleared here, so
        // it can gather hits over several calls.
        if (std::find(hits->begin(), hits->end(), hit.object) == hits->end()) hits->push_back(hit.object);
        continue;  // a particle that hits is spent
      }
    }
    particles_[kept++] = p;
  }
  particles_.resize(kept);
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  if (simulation == ParticleSpace::World) return p.position;
  return transform().transformPoint(p.position);
}

float ParticleSystem::sizeAt(const Particle& p) const {
  // The share of life used up: age 0.5 of lifetime 2 gives 0.25, so a size going from 1 to 0
  // stands at 0.75.
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return startSize + (endSize - startSize) * t;
}

Color ParticleSystem::colourAt(const Particle& p) const {
  return lerp(startColour, endColour, std::clamp(p.age / p.lifetime, 0.0f, 1.0f));
}

}  // namespace engine
