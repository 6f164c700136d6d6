#pragma once
// Emits, moves and draws particles: camera-facing soft quads, additive or alpha blended.
// Simulated by the render service each frame in game time (a time scale of 0 holds
// them). Emission: a steady rate plus bursts at set times in each cycle of `duration`.
// stop() ends emission and lets live particles finish; clear() removes them at once.
// Play, stop and clear act on the systems in child objects too (child systems).
//
// Collision (collide = true) asks the particle service's particleCollision hook (set by
// the physics layer) about each particle's step; a particle that hits dies, and the
// emitter's and the hit object's behaviours get onParticleHit, once per hit object per
// step while hits continue.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/random.h"

namespace engine {

class ParticleService;

struct ParticleHit {
  SceneObject* object = nullptr;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};
};
// Whether a particle's step from `from` to `to` (world space) hits something, for an
// emitter on `layer`. The physics layer provides it (see ParticleService::particleCollision).
using ParticleCollisionQuery = std::function<bool(const Vec3& from, const Vec3& to, int layer, ParticleHit& hit)>;

enum class EmitterShape { Cone, Sphere };
inline constexpr std::array<std::string_view, 2> enumNames(EmitterShape) { return {"cone", "sphere"}; }
enum class ParticleSpace { World, Local };
inline constexpr std::array<std::string_view, 2> enumNames(ParticleSpace) { return {"world", "local"}; }
enum class ParticleBlend { Alpha, Additive };
inline constexpr std::array<std::string_view, 2> enumNames(ParticleBlend) { return {"alpha", "additive"}; }

// Per system; enough for any effect, small enough that a typo cannot exhaust memory.
inline constexpr std::int32_t kMaxParticles = 100000;

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  std::int32_t count = 10;
  static void describe(TypeBuilder<ParticleBurst>& t) { t.field("time", &ParticleBurst::time, {.min = 0, .max = 3600, .unit = "s"}).field("count", &ParticleBurst::count, {.min = 0, .max = kMaxParticles}); }
};

class ParticleSystem : public Component {
 public:
  bool playOnStart = true;
  bool looping = true;
  float duration = 5;        // one emission cycle, seconds
  float emissionRate = 10;   // particles per second
  std::vector<ParticleBurst> bursts;
  Vec2 lifetime{1, 1.5f};    // seconds, random between the two
  Vec2 startSpeed{2, 3};     // m/s, random between the two
  float startSize = 0.2f;    // metres, over life from start to end
  float endSize = 0.05f;
  Color startColour{1, 0.8f, 0.4f, 1};  // over life from start to end
  Color endColour{1, 0.2f, 0.1f, 0};
  float gravity = 0;         // times 9.81 m/s² downwards
  EmitterShape shape = EmitterShape::Cone;
  float coneAngle = 25;      // degrees off the object's +Z
  float radius = 0.1f;       // where particles start: the cone's base disc, or the sphere
  ParticleSpace simulation = ParticleSpace::World;
  ParticleBlend blend = ParticleBlend::Additive;
  std::int32_t maxParticles = 1000;
  bool collide = false;

  static void describe(TypeBuilder<ParticleSystem>& t) {
    t.field("playOnStart", &ParticleSystem::playOnStart)
        .field("looping", &ParticleSystem::looping)
        .field("duration", &ParticleSystem::duration, {.min = 0, .max = 3600, .unit = "s"})
        .field("emissionRate", &ParticleSystem::emissionRate, {.min = 0, .max = 10000, .unit = "/s"})
        .field("bursts", &ParticleSystem::bursts)
        .field("lifetime", &ParticleSystem::lifetime, {.min = 0.001, .max = 600, .unit = "s"})
        .field("startSpeed", &ParticleSystem::startSpeed, {.min = -1000, .max = 1000, .unit = "m/s"})
        .field("startSize", &ParticleSystem::startSize, {.min = 0, .max = 1000, .unit = "m"})
        .field("endSize", &ParticleSystem::endSize, {.min = 0, .max = 1000, .unit = "m"})
        .field("startColour", &ParticleSystem::startColour)
        .field("endColour", &ParticleSystem::endColour)
        .field("gravity", &ParticleSystem::gravity, {.min = -100, .max = 100})
        .field("shape", &ParticleSystem::shape)
        .field("coneAngle", &ParticleSystem::coneAngle, {.min = 0, .max = 180, .unit = "°"})
        .field("radius", &ParticleSystem::radius, {.min = 0, .max = 10000, .unit = "m"})
        .field("simulation", &ParticleSystem::simulation)
        .field("blend", &ParticleSystem::blend)
        .field("maxParticles", &ParticleSystem::maxParticles, {.min = 0, .max = kMaxParticles})
        .field("collide", &ParticleSystem::collide)
        .method("play", &ParticleSystem::play)
        .method("stop", &ParticleSystem::stop)
        .method("clear", &ParticleSystem::clear)
        .method("emit", &ParticleSystem::emit);
  }

  void play();   // starts a cycle from its beginning (this system and its children)
  void stop();   // emission ends; live particles finish
  void clear();  // every live particle goes
  void emit(int count);  // now, on top of the rate and bursts
  bool isPlaying() const { return playing_; }
  // Playing, or particles still alive.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  std::size_t particleCount() const { return particles_.size(); }

  // One step of `dt` game seconds; the render service calls it for every live system.
  // With `collision` (and collide set), particles that hit die and the objects hit are
  // added to `hits`, each once.
  void simulate(float dt, const ParticleCollisionQuery* collision = nullptr, std::vector<SceneObject*>* hits = nullptr);

  struct Particle {
    Vec3 position;  // in world or local space, as `simulation` says
    Vec3 velocity;
    float age = 0, lifetime = 1;
  };
  const std::vector<Particle>& particles() const { return particles_; }
  // Where a particle is drawn, how big and in what colour, at its age.
  Vec3 worldPosition(const Particle& p) const;
  float sizeAt(const Particle& p) const;
  Color colourAt(const Particle& p) const;

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onDisable() override;

 private:
  friend class ParticleService;
  void spawn(int count);
  template <class F>
  void forTree(F&& f);

  ParticleService* service_ = nullptr;
  std::size_t slot_ = 0;
  bool playing_ = false;
  float cycleTime_ = 0;
  float emitDebt_ = 0;  // fractional particles owed by the rate
  std::vector<Particle> particles_;
  Random random_;  // forked from the world's when the system starts
};

}  // namespace engine
