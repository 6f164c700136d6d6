// Effect impacts: particle hits by tag, the ray effects of both sides (damage once per
// activation, per-frame recasting, the delayed first ray) and footsteps on roads.
#include <gtest/gtest.h>

#include "tests/support/silent_wav.h"

#include <fstream>
#include <sstream>

#include "engine/audio/audio_source.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/sphere_collider.h"
#include "game/enemies/pickable_object.h"
#include "game/hero/effect_impacts.h"
#include "tests/game/hero/fighting_fixture.h"

namespace {

using fighting_test::Arena;
using game::CharHealth;

// Checks what an effect does to the thing it meets, with the particle hit and the trigger entry
// called directly and the rays cast by running frames. Particle hits choose between harm, a push
// and nothing by tag and state. Rays damage once per activation, though their visuals may follow
// the target each frame. Footsteps wait half a second after a road entry. The last case runs the
// shipped ray template itself against a hero.
TEST(ApplyForce, HurtsTheLivingShovesTheRestAndSparesSpentProps) {
  struct Case {
    const char* tag;
    enum { None, Npc, DeadNpc, Prop, SpentProp } kind;
    bool body;
    float healthLeft;  // -1: no health
    bool pushed;
  } cases[] = {
      {"Enemy", Case::Npc, true, 90, false},    {"Civilian", Case::Npc, true, 90, false},
      {"Robot", Case::DeadNpc, true, -1, true}, {"Enemy", Case::None, true, -1, false},
      {"rb", Case::SpentProp, true, -1, false}, {"rb", Case::None, true, -1, true},
      {"Player", Case::None, true, -1, true},  {"rb", Case::None, false, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " kind " + std::to_string(c.kind));
    Arena t;
    t.start();
    auto& fx = t.world().create("Fire");
    auto& force = fx.addComponent<game::applyForce>();
    auto& o = t.world().create("Target");
    o.setTag(c.tag);
    // Distances 3 and 4 make a length of 5, so the push direction has an x share of 3 / 5 = 0.6.
    o.transform().setPosition({3, 0, 4});
    if (c.body) o.addComponent<engine::RigidBody>().setUseGravity(false);
    o.addComponent<engine::SphereCollider>();
    // Health is given only to these two kinds. An "Enemy" without it is neither hurt nor pushed,
    // while a dead "Robot" is pushed like a loose body.
    if (c.kind == Case::Npc || c.kind == Case::DeadNpc) {
      auto& h = o.addComponent<CharHealth>();
      h.dead = c.kind == Case::DeadNpc;
    }
    if (c.kind == Case::SpentProp) o.addComponent<game::pickableObject>().exploded = true;
    t.frames(1);

    // Called directly, so the result does not hang on where a particle flies. The frame after it
    // lets the force become velocity.
    force.onParticleHit(o);
    t.frames(1);
    if (c.healthLeft >= 0) {
      EXPECT_FLOAT_EQ(o.getComponent<CharHealth>()->currentHealth, c.healthLeft);
    }
    if (auto* body = o.getComponent<engine::RigidBody>()) {
      const engine::Vec3 v = body->velocity();
      if (c.pushed) {
        // 500 N for one step on 1 kg, along the line from the effect.
        EXPECT_NEAR(glm::length(v), 500.0f / 60, 0.2f);
        EXPECT_NEAR(v.x / glm::length(v), 0.6f, 1e-3);
      } else {
        EXPECT_LT(glm::length(v), 1e-4f);
      }
    }
  }
}

struct RayArena : Arena {
  // Writes the impact template ahead of start(), so that the ray helper can load it by name.
  RayArena() { content.write("spark.json", R"({"object": {"name": "Spark"}})"); }

  // A ray effect at z = -6 looking along +Z at whatever stands at the origin; no push,
  // so the target stays where the test puts it.
  game::RaycastCollision& ray(game::RaycastCollision::type side, std::vector<engine::Tag> tags) {
    auto& o = world().create("Ray");
    o.transform().setPosition({0, 0, -6});
    auto& r = o.addComponent<game::RaycastCollision>();
    r.effectType = side;
    r.tags = std::move(tags);
    r.Effects = {load("spark.json")};
    r.Offset = 0.25f;
    r.force = 0;
    // The ray is not cast until a later frame, so a caller can still change fields such as
    // TimeDelay on the returned component.
    return r;
  }
};

TEST(RaycastCollision, AnEnemyRayEmptiesTheHeroOncePerHeroCollider) {
  RayArena t;
  t.start();
  auto& hero = t.hero();
  auto& health = *hero.getComponent<game::playerHealth>();
  health.damageMultiplier = 0.01f;  // 500 → 5 per blow, to count them
  hero.addComponent<engine::SphereCollider>();  // a second collider of the hero's
  t.frames(1);
  t.ray(game::RaycastCollision::type::enemy, {"Player"});
  t.frames(1);
  // Each blow is 500 × 0.01 = 5, so two of them take the full 100 to 90.
  EXPECT_FLOAT_EQ(health.currentHealth, 90) << "two colliders in range, two blows";

  // A second arena with the hero's own multiplier and no added collider, so that a single blow
  // must do it.
  RayArena u;
  u.start();
  auto& h2 = *u.hero().getComponent<game::playerHealth>();
  u.frames(1);
  u.ray(game::RaycastCollision::type::enemy, {"Player"});
  u.frames(1);
  EXPECT_TRUE(h2.dead) << "500 × 5 empties a full health at once";
}

TEST(RaycastCollision, APlayerRayRecastEveryFrameDamagesOncePerActivation) {
  RayArena t;
  t.start();
  auto& npc = t.npc(CharHealth::type::Enemy, {0, 0, 0});
  auto& h = *npc.getComponent<CharHealth>();
  h.maxHealth = h.currentHealth = 1000;
  t.frames(1);
  auto& r = t.ray(game::RaycastCollision::type::player, {"Enemy"});
  r.RealTimeUpdateRaycast = true;
  r.HUE = 0.6f;
  t.frames(1);
  EXPECT_FLOAT_EQ(h.currentHealth, 900);
  ASSERT_EQ(r.collidedInstances().size(), 1u);
  engine::SceneObject* spark = r.collidedInstances()[0].get();
  ASSERT_NE(spark, nullptr);
  const float face = spark->transform().position().z;
  // The near side of the target is at z = -0.5, and the Offset of 0.25 back toward the ray puts
  // the spark at -0.75.
  EXPECT_NEAR(face, -0.5f - 0.25f, 0.02f) << "Offset out along the normal";
  EXPECT_NEAR(spark->transform().forward().z, -1, 1e-3) << "turned along the normal";

  npc.transform().setPosition({0, 0, 2});
  t.frames(10);
  EXPECT_FLOAT_EQ(h.currentHealth, 900) << "later frames only move the visuals";
  // With the target at z = 2 its near side is at 1.5, less the Offset of 0.25. It is the same
  // spark, moved and not made again.
  EXPECT_NEAR(spark->transform().position().z, 1.25f, 0.05f);
  EXPECT_EQ(r.collidedInstances().size(), 1u);

  // Arms the damage again without a new activation, so the next frame's ray takes another 100.
  r.reset();
  t.frames(1);
  EXPECT_FLOAT_EQ(h.currentHealth, 800);

  // A new activation: its immediate ray still finds the flag set, the next frame's damages.
  r.object().setActive(false);
  t.frames(1);
  r.object().setActive(true);
  EXPECT_FLOAT_EQ(h.currentHealth, 800);
  EXPECT_FALSE(r.exploded());
  t.frames(1);
  EXPECT_FLOAT_EQ(h.currentHealth, 700);
  // Further frames of the same activation add no damage.
  t.frames(5);
  EXPECT_FLOAT_EQ(h.currentHealth, 700);
}

TEST(RaycastCollision, TimeDelayHoldsTheFirstRayAfterStartAndEachActivation) {
  RayArena t;
  t.start();
  auto& npc = t.npc(CharHealth::type::Enemy, {0, 0, 0});
  auto& h = *npc.getComponent<CharHealth>();
  h.maxHealth = h.currentHealth = 1000;
  t.frames(1);
  auto& r = t.ray(game::RaycastCollision::type::player, {"Enemy"});
  // Set before the first frame, so it already applies to the ray cast after the start.
  r.TimeDelay = 0.5f;
  r.DestroyAfterDisabling = true;
  const double started = t.rt->time().time();
  double hitAt = -1;
  // Runs for up to a second. If nothing is hit the time stays -1 and fails the check.
  for (int f = 0; f < 60 && hitAt < 0; ++f) {
    t.frames(1);
    if (h.currentHealth < 1000) hitAt = t.rt->time().time() - started;
  }
  EXPECT_NEAR(hitAt, 0.5, 1.5 / 60);
  ASSERT_NE(t.world().find("Spark"), nullptr);

  r.object().setActive(false);
  t.frames(1);
  EXPECT_EQ(t.world().find("Spark"), nullptr) << "destroyed with the effect's deactivation";
  r.object().setActive(true);
  // 20 frames are 0.33 s, short of the 0.5 s delay. The 12 that follow make 0.53 s, so the delay
  // starts over with each activation.
  t.frames(20);
  EXPECT_FLOAT_EQ(h.currentHealth, 900) << "still waiting";
  t.frames(12);
  EXPECT_FLOAT_EQ(h.currentHealth, 800);
  EXPECT_NE(t.world().find("Spark"), nullptr);
}

std::string wav(std::uint32_t frames) { return testing_support::silentWav(frames); }

TEST(Footstep, EachRoadEntryPlaysItsOwnStepHalfASecondLater) {
  Arena t;
  t.content.write("sounds/step.wav", wav(8000));  // 1 s, so two overlap
  t.start();
  auto& foot = t.world().create("Foot");
  auto& src = foot.addComponent<engine::AudioSource>();
  auto& step = foot.addComponent<game::footstep>();
  step.footStepSounds = {{"sounds/step.wav"}};
  auto& road = t.world().create("Road");
  road.setTag("road");
  auto& roadCollider = road.addComponent<engine::BoxCollider>();
  auto& grass = t.world().create("Grass");
  auto& grassCollider = grass.addComponent<engine::BoxCollider>();
  t.frames(1);

  step.onTriggerEnter(grassCollider);
  step.onTriggerEnter(roadCollider);
  t.frames(6);
  step.onTriggerEnter(roadCollider);  // 0.1 s later
  // 6 + 23 = 29 frames after the first entry, or 0.48 s.
  t.frames(23);
  EXPECT_EQ(src.oneShotsPlaying(), 0) << "not before 0.5 s";
  // Frame 31 is just past the first step's due time at frame 30.
  t.frames(2);
  EXPECT_EQ(src.oneShotsPlaying(), 1);
  // Frame 37. The second entry came at frame 6, so its step is due at frame 36, while the first
  // sound still has most of its second to run.
  t.frames(6);
  EXPECT_EQ(src.oneShotsPlaying(), 2) << "the second overlaps the first";
  // Frame 97. The sounds last 60 frames each and so end near frames 90 and 96.
  t.frames(60);
  EXPECT_EQ(src.oneShotsPlaying(), 0) << "the grass played nothing";

  step.footStepSounds.clear();
  step.onTriggerEnter(roadCollider);
  // Longer than the 30 frame delay, so a step would have started by now.
  t.frames(40);
  EXPECT_EQ(src.oneShotsPlaying(), 0) << "an empty list is silent";
}

}  // namespace

namespace {

// The hero has a left foot below a lower leg and no right foot. The left one shows that bones are
// found below the first level, and the missing one must be named in the log without stopping the
// other.
TEST(FootstepSensors, PutsAFootTriggerOnEachNamedBoneAndNamesAMissingOne) {
  Arena t;
  t.start();
  auto& hero = t.world().create("Walker");
  auto& leg = t.world().create("LowerLeg.L", &hero);
  auto& foot = t.world().create("Foot.L", &leg);
  hero.addComponent<game::footstepSensors>();
  t.frames(1);
  ASSERT_EQ(foot.children().size(), 1u);
  engine::SceneObject& s = *foot.children()[0];
  EXPECT_EQ(s.tag(), "footstep") << "kept out of the ragdoll";
  ASSERT_NE(s.getComponent<engine::SphereCollider>(), nullptr);
  EXPECT_TRUE(s.getComponent<engine::SphereCollider>()->isTrigger());
  ASSERT_NE(s.getComponent<game::footstep>(), nullptr);
  // The footstep must play through the audio source on its own sensor.
  EXPECT_EQ(s.getComponent<game::footstep>()->aSource.get(), s.getComponent<engine::AudioSource>());
  EXPECT_TRUE(t.rt->log().contains("footstepSensors on 'Walker': no bone named 'Foot.R' under 'Walker'"));
}

}  // namespace

namespace {

// Reads a shipped content file whole. One that cannot be opened gives an empty string and no error
// here, so the fault shows only when the copy is used.
std::string contentFile(const std::string& rel) {
  std::ifstream in(std::string(ROARSTRIKE_CONTENT_DIR) + "/" + rel);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RaycastCollision, TheEnemyRayTemplateHurtsTheHeroItPointsAtAndSparksThere) {
  Arena t;
  // Copies the ray and the two templates listed with it into the arena's own content before the
  // start.
  for (const char* rel : {"effects/enemy_ray.json", "effects/ray_beam.json", "effects/impact_spark.json"})
    t.content.write(rel, contentFile(rel));
  t.start();
  auto& hero = t.hero();
  hero.transform().setPosition({0, -0.5f, 0});
  auto& health = *hero.getComponent<game::playerHealth>();
  t.frames(1);
  engine::TemplateRef ray = t.load("effects/enemy_ray.json");
  ASSERT_FALSE(ray.empty());
  // The identity rotation looks along +Z, so from z = -8 the ray points at the hero near the
  // origin.
  t.world().instantiate(ray, {0, 0, -8}, engine::Quat(1, 0, 0, 0), nullptr);
  t.frames(1);
  EXPECT_TRUE(health.dead) << "one hit is 500 × 5";
  EXPECT_NE(t.world().find("ImpactSpark"), nullptr);
}

}  // namespace
