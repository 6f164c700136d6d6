/*
 * Keeps the list of live particle systems, steps them and passes on their hits. Systems sign on
 * and off through add and remove, and each stores its own index in the list, which makes removal
 * constant time. Hits are gathered during the stepping loop and delivered after it.
 */
#include "engine/render/particle_service.h"

#include "engine/runtime/runtime.h"

namespace engine {

ParticleService::ParticleService(Runtime& runtime) : runtime_(runtime) {
  // Picks up systems that went live before this service existed; those with service_ set are
  // already listed.
  runtime_.world().forEach([this](SceneObject& o) {
    for (auto& c : o.components())
      if (auto* p = dynamic_cast<ParticleSystem*>(c.get()); p && p->isLive() && !p->service_) add(*p);
  });
}

ParticleService::~ParticleService() {
  // Components outliving the service must not sign off with it.
  for (auto* p : systems_) p->service_ = nullptr;
}

void ParticleService::add(ParticleSystem& p) {
  p.service_ = this;
  p.slot_ = systems_.size();
  systems_.push_back(&p);
}

void ParticleService::remove(ParticleSystem& p) {
  if (p.service_ != this || p.slot_ >= systems_.size() || systems_[p.slot_] != &p) return;
  // The last system fills the gap, so its slot_ must follow; list order is not kept.
  ParticleSystem* last = systems_.back();
  systems_[p.slot_] = last;
  last->slot_ = p.slot_;
  systems_.pop_back();
  p.service_ = nullptr;
}

void ParticleService::particles(float dt) {
  // Hooks run after every system has stepped: a behaviour may enable or disable systems.
  struct Hit {
    Ref<SceneObject> emitter, other;
  };
  std::vector<Hit> hits;
  std::vector<SceneObject*> found;
  const ParticleCollisionQuery* query = particleCollision ? &particleCollision : nullptr;
  for (ParticleSystem* p : systems_) {
    found.clear();
    p->simulate(dt, query, &found);
    for (SceneObject* o : found) hits.push_back({Ref<SceneObject>(&p->object()), Ref<SceneObject>(o)});
  }
  auto tell = [](SceneObject* who, SceneObject& other) {
    if (!who) return;
    // A copy of the live components, rechecked before each call, because a hook may change the
    // component list.
    std::vector<Ref<Component>> live;
    for (auto& c : who->components())
      if (c->isLive()) live.emplace_back(c.get());
    for (auto& c : live)
      if (c && c->isLive()) c->onParticleHit(other);
  };
  for (auto& h : hits) {
    if (!h.emitter || !h.other) continue;
    tell(h.emitter.get(), *h.other);
    if (h.other && h.emitter) tell(h.other.get(), *h.emitter);
  }
}

}  // namespace engine
