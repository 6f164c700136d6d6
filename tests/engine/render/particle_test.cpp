// Particle emission and motion, without drawing.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"

namespace {

using namespace engine;

// Tests particle systems by calling simulate directly with fixed time steps, so counts, positions
// and ages can be worked out by hand. The fixture builds emitters with no steady emission and a
// 100 s particle lifetime, and each test changes the settings it measures. Emitters are configured
// first, then runStarts runs, then particles are emitted and stepped.
class Particles : public ::testing::Test {
 protected:
  Particles() { log.setEcho(false); }
  ParticleSystem& make(const char* name = "Emitter", SceneObject* parent = nullptr) {
    auto& p = world.create(name, parent).addComponent<ParticleSystem>();
    p.lifetime = {100, 100};
    p.emissionRate = 0;
    return p;
  }
  // Advances just the given system; a child emitter has to be stepped by its own call.
  void steps(ParticleSystem& p, int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) p.simulate(dt);
  }
  // World takes both in its constructor, so log and time are declared before it: members are built
  // in this order and destroyed in reverse.
  Log log;
  Time time;
  World world{log, time};
};

TEST_F(Particles, RateAndBurstsEmitOnTimeAndLoopWithTheCycle) {
  ParticleSystem& p = make();
  p.emissionRate = 10;
  p.duration = 1;
  p.bursts = {{0.5f, 5}};
  world.runStarts();  // playOnStart
  ASSERT_TRUE(p.isPlaying());
  // At 10 a second, 29 steps are worth 4.83 particles, and just the 4 whole ones exist.
  steps(p, 29);  // 29/60 s: before the burst
  EXPECT_EQ(p.particleCount(), 4u);
  // Step 30 brings the rate's total to 5 and adds the burst's 5.
  steps(p, 1);  // crosses 0.5 s
  EXPECT_EQ(p.particleCount(), 10u);
  steps(p, 30);  // a whole cycle: 10 from the rate, 5 from the burst
  EXPECT_EQ(p.particleCount(), 15u);
  steps(p, 60);  // looping: the next cycle bursts again
  EXPECT_EQ(p.particleCount(), 30u);

  p.maxParticles = 32;
  // Another cycle would bring 15 more, 45 in all, so the cap of 32 must cut emission short.
  steps(p, 60);
  EXPECT_EQ(p.particleCount(), 32u) << "capped";
}

TEST_F(Particles, StopLetsParticlesFinishClearRemovesThemAndChildrenFollow) {
  ParticleSystem& parent = make("Parent");
  ParticleSystem& child = make("Child", &parent.object());
  for (auto* p : {&parent, &child}) {
    p->playOnStart = false;
    p->emissionRate = 60;
    p->lifetime = {0.5f, 0.5f};
  }
  world.runStarts();
  EXPECT_FALSE(child.isPlaying());
  parent.play();
  EXPECT_TRUE(child.isPlaying());
  steps(parent, 20);
  steps(child, 20);
  EXPECT_EQ(child.particleCount(), 20u);

  parent.stop();
  EXPECT_FALSE(child.isPlaying());
  steps(child, 9);  // the oldest is 29/60 s old
  EXPECT_EQ(child.particleCount(), 20u) << "stop ends emission only; the live particles stay until their lifetime ends";
  // The youngest was emitted in step 20 and is now 30 steps old, its full 0.5 s lifetime, so none
  // is left.
  steps(child, 21);
  EXPECT_EQ(child.particleCount(), 0u);
  EXPECT_FALSE(child.isAlive());

  parent.play();
  steps(parent, 10);
  steps(child, 10);
  parent.clear();
  EXPECT_EQ(parent.particleCount(), 0u);
  EXPECT_EQ(child.particleCount(), 0u);
  EXPECT_TRUE(child.isPlaying()) << "clear leaves emission running";
}

TEST_F(Particles, GravityConeAndLocalSpace) {
  ParticleSystem& p = make();
  p.playOnStart = false;
  p.startSpeed = {2, 2};
  p.coneAngle = 0;  // straight along +Z
  p.radius = 0;
  p.gravity = 1;
  world.runStarts();
  p.emit(1);
  // One second in total: gravity takes the vertical velocity from 0 to -9.81 while the forward
  // speed stays 2, carrying the particle 2 units along Z.
  steps(p, 60);
  const auto& q = p.particles().at(0);
  EXPECT_NEAR(q.velocity.z, 2, 1e-4f);
  EXPECT_NEAR(q.velocity.y, -9.81f, 1e-3f);
  EXPECT_NEAR(q.position.z, 2, 1e-3f);

  // In local space particles ride along with the emitter.
  ParticleSystem& l = make("Local");
  l.simulation = ParticleSpace::Local;
  l.startSpeed = {0, 0};
  l.radius = 0;
  world.runStarts();
  l.emit(1);
  l.transform().setPosition({5, 0, 0});
  EXPECT_NEAR(l.worldPosition(l.particles().at(0)).x, 5, 1e-4f);
  // In world space they stay where they were emitted.
  ParticleSystem& w = make("World");
  w.startSpeed = {0, 0};
  w.radius = 0;
  world.runStarts();
  w.emit(1);
  w.transform().setPosition({5, 0, 0});
  EXPECT_NEAR(w.worldPosition(w.particles().at(0)).x, 0, 1e-4f);
}

TEST_F(Particles, SizeAndColourFollowTheAge) {
  ParticleSystem& p = make();
  p.lifetime = {2, 2};
  p.startSize = 1;
  p.endSize = 0;
  p.startColour = {1, 0, 0, 1};
  p.endColour = {0, 0, 1, 0};
  world.runStarts();
  p.emit(1);
  steps(p, 60);  // half its life
  const auto& q = p.particles().at(0);
  EXPECT_NEAR(p.sizeAt(q), 0.5f, 1e-3f);
  EXPECT_NEAR(p.colourAt(q).r, 0.5f, 1e-3f);
  EXPECT_NEAR(p.colourAt(q).a, 0.5f, 1e-3f);
}

// Particles crossing the ground die and name what they hit, each object once per step.
TEST_F(Particles, CollisionQueryKillsHittingParticlesAndListsEachObjectOnce) {
  SceneObject& ground = world.create("Ground");
  ParticleSystem& p = make();
  p.collide = true;
  p.startSpeed = {10, 10};
  p.coneAngle = 0;
  p.radius = 0;
  p.transform().lookAt({0, -1, 0});  // straight down from the origin
  p.transform().setPosition({0, 0.2f, 0});
  world.runStarts();
  p.emit(5);
  int asked = 0;
  // Called once per live particle with the start and end of its move this step; returning true
  // kills the particle.
  ParticleCollisionQuery query = [&](const Vec3& from, const Vec3& to, int, ParticleHit& hit) {
    ++asked;
    if (from.y >= 0 && to.y < 0) {
      hit.object = &ground;
      return true;
    }
    return false;
  };
  std::vector<SceneObject*> hits;
  p.simulate(1.0f / 60, &query, &hits);
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(p.particleCount(), 5u);  // 1/60 s at 10 m/s: not there yet
  EXPECT_TRUE(hits.empty());
  // The first step took the particles from y = 0.2 to about 0.033; this one ends near -0.133, so
  // all five cross y = 0 and share one entry in hits.
  p.simulate(1.0f / 60, &query, &hits);
  EXPECT_EQ(p.particleCount(), 0u);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], &ground);
}

}  // namespace
