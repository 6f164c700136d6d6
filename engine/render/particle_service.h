#pragma once
// Steps every live particle system in game time and reports particle hits, with or
// without a window: gameplay (fire that burns) must not depend on drawing. The render
// service only draws what this holds.
#include <vector>

#include "engine/render/particle_system.h"
#include "engine/runtime/service.h"

namespace engine {

class Runtime;

class ParticleService : public Service {
 public:
  explicit ParticleService(Runtime& runtime);
  ~ParticleService() override;

  void particles(float dt) override;

  // Particle collision with the world (the physics layer sets it); unset, nothing collides.
  ParticleCollisionQuery particleCollision;

  const std::vector<ParticleSystem*>& systems() const { return systems_; }
  void add(ParticleSystem& p);
  void remove(ParticleSystem& p);

 private:
  Runtime& runtime_;
  std::vector<ParticleSystem*> systems_;
};

}  // namespace engine
