// The skirmish on the engine: a headless runtime with the standard services, the city
// as BoxColliders, crates as RigidBody + BoxCollider, agents as NavAgents, and one
// behaviour doing the per-frame work of skirmish.h.
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/skirmish.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/standard/engine_types.h"
#include "engine/scene/registry.h"

namespace bench::skirmish {

namespace {

using engine::Vec3;

// Does steps 2 to 5 of the frame rule from inside the engine's own update. EngineWorld fills in
// the services and the lists before the first frame, and onUpdate uses them without null checks.
// The pointers are borrowed, so no crate or agent may be destroyed while the world still runs.
struct Director : engine::Component {
  engine::Physics* physics = nullptr;
  engine::NavigationService* nav = nullptr;
  std::vector<engine::NavAgent*> agents;
  std::vector<engine::RigidBody*> crates;
  std::int64_t frame = 0;
  Vec3 chase{0.0f};
  bool haveChase = false;
  Tally tally;
  // Result buffer for overlapSphere, kept between queries so its storage can be reused. Only the
  // returned count goes into the tally.
  std::vector<engine::Collider*> found;

  void onUpdate() override {
    // f is the value before the increment, so the first update is frame 0: it makes an overlap
    // query but no push. Over 360 frames that gives 12 overlaps, at 0, 30 ... 330, and pushes at
    // 120 and 240.
    const std::int64_t f = frame++;
    const Vec3 circling = circlingPoint(f);
    Vec3 snapped;
    if (nav->samplePosition(circling, kSnapDistance, engine::NavigationService::kAllAreas, snapped)) {
      chase = snapped;
      haveChase = true;
    } else {
      // chase keeps its last value here, so the agents go on towards the previous point.
      ++tally.chaseMisses;
    }
    for (engine::NavAgent* a : agents) {
      if (haveChase) a->setDestination(chase);
      const Vec3 feet = a->transform().position();
      Vec3 dir = chase - feet;
      dir.y = 0;
      // Within a millimetre of the point, level distance, there is no usable direction. Any fixed
      // one will do, because the ray must still be cast: the benchmark expects exactly one per
      // agent and frame.
      if (dir.x * dir.x + dir.z * dir.z < 1e-6f) dir = Vec3(0, 0, 1);
      engine::RaycastHit hit;
      ++tally.rays;
      if (physics->raycast(feet + Vec3(0, 1, 0), dir, hit, kRayLength)) ++tally.rayHits;
    }
    if (f % kOverlapEvery == 0) {
      ++tally.overlaps;
      tally.overlapHits += static_cast<std::int64_t>(
          physics->overlapSphere(circling + Vec3(0, 1, 0), kOverlapRadius, found));
    }
    if (pushes(f)) {
      const int group = pushGroup(f);
      // Starting at the group and stepping by 4 visits just the crates with i % 4 == group. At
      // frame 240 the push number is 2, so crates 2, 6, 10 and so on are shoved.
      for (std::size_t i = static_cast<std::size_t>(group); i < crates.size(); i += 4) {
        crates[i]->addForce(crateImpulse(static_cast<int>(i), f / kPushEvery), engine::ForceMode::Impulse);
        ++tally.pushed;
      }
    }
  }
};

class EngineWorld final : public World {
 public:
  // The order matters: types are registered before the runtime is made, and the static boxes exist
  // before the bake. Crates and agents come after it, so the mesh is built from the ground and
  // blocks alone.
  EngineWorld(int crateCount, int agentCount) {
    engine::registerEngineTypes(registry_);
    rt_ = makeRuntime(registry_);
    engine::World& world = rt_->world();
    auto* physics = rt_->service<engine::Physics>();
    auto* nav = rt_->service<engine::NavigationService>();
    if (!physics || !nav) throw std::runtime_error("skirmish: the runtime lacks the physics or navigation service");

    int n = 0;
    for (const StaticBox& b : staticBoxes()) {
      // staticBoxes() puts the ground first, so only the first box gets that name.
      engine::SceneObject& o = world.create(n++ == 0 ? "Ground" : "Block");
      o.transform().setPosition(b.center);
      o.addComponent<engine::BoxCollider>().setSize(b.size);
    }
    // Before the clock starts, as a scene load would; the cache serves the later sizes.
    if (!nav->bake()) throw std::runtime_error("skirmish: the engine's navigation bake failed (see its log)");

    director_ = &world.create("Director").addComponent<Director>();
    director_->physics = physics;
    director_->nav = nav;
    for (const Vec3& p : crateSpots(crateCount)) {
      engine::SceneObject& o = world.create("Crate");
      o.transform().setPosition(p);
      o.addComponent<engine::RigidBody>().setMass(kCrateMass);
      o.addComponent<engine::BoxCollider>().setSize(Vec3(kCrateSize));
      director_->crates.push_back(o.getComponent<engine::RigidBody>());
    }
    for (const Vec3& p : agentSpots(agentCount)) {
      engine::SceneObject& o = world.create("Runner");
      o.transform().setPosition(p);
      auto& a = o.addComponent<engine::NavAgent>();
      a.speed = kAgentSpeed;
      a.acceleration = kAgentAcceleration;
      a.radius = kAgentRadius;
      a.height = kAgentHeight;
      director_->agents.push_back(&a);
    }
    nav_ = nav;
  }

  // A fixed step instead of measured time, so the simulated work does not depend on how fast the
  // machine is.
  void frame() override { rt_->frame(kDt); }
  const Tally& tally() const override { return director_->tally; }
  int agentsOnMesh() const override { return static_cast<int>(nav_->crowdCount()); }
  int navPolygons() const override { return nav_->polygonCount(); }
  // Measures level distance only, so 3 m off in x and 4 m in z counts as 5 m whatever the height.
  // With no agents it returns 0 rather than dividing by zero.
  float meanChaseDistance() const override {
    double sum = 0;
    for (const engine::NavAgent* a : director_->agents) {
      Vec3 d = a->transform().position() - director_->chase;
      sum += std::sqrt(d.x * d.x + d.z * d.z);
    }
    return director_->agents.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(director_->agents.size()));
  }
  int awakeCrates() const override {
    int n = 0;
    for (const engine::RigidBody* c : director_->crates) n += !c->isSleeping();
    return n;
  }

 private:
  engine::Registry registry_;  // outlives the runtime
  std::unique_ptr<engine::Runtime> rt_;
  // This and director_ point at things the runtime holds, so neither may be used once rt_ is gone.
  engine::NavigationService* nav_ = nullptr;
  Director* director_ = nullptr;
};

}  // namespace

std::unique_ptr<World> makeEngineWorld(int crates, int agents) { return std::make_unique<EngineWorld>(crates, agents); }

}  // namespace bench::skirmish
