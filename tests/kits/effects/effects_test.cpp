// The effect templates in content/effects, the kit components they use, and recolouring.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/content.h"
#include "kits/effects/expand_ring.h"
#include "kits/effects/hit_tint.h"
#include "kits/effects/ray_beam.h"
#include "kits/effects/recolour.h"
#include "kits/kit_types.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::Color;
using engine::MeshRenderer;
using engine::ParticleSystem;
using engine::SceneObject;
using engine::Vec3;

// SetUp copies these files and no other templates into the temporary content folder, so a template
// that a test spawns has to be listed here first.
const char* const kTemplates[] = {"fire_breath", "ground_slam", "punch_flash", "explosion",
                                  "victory_aura", "muzzle_flash", "ray_beam"};

// A file that can't be opened gives an empty string and no error here, so a wrong path shows up
// only later, when the copied content is used.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    // The templates carry kit components such as RayBeam and ExpandRing, so those types are
    // registered before the runtime starts and any template is instantiated.
    kits::registerKitTypes(t.registry);
    for (const char* name : kTemplates) {
      const std::string rel = std::string("effects/") + name + ".json";
      t.content.write(rel, readFile(std::string(ROARSTRIKE_CONTENT_DIR) + "/" + rel));
    }
    for (const char* sound : {"slam", "punch", "explosion"}) {
      const std::string rel = std::string("sounds/") + sound + ".wav";
      t.content.write(rel, readFile(std::string(ROARSTRIKE_GENERATED_DIR) + "/" + rel));
    }
    t.start();
  }

  // A load error fails the test but does not stop it, and the result may be null, which is why
  // callers assert on it before use. The position is set before any frame has run, so the effect's
  // first update already happens in the right place.
  SceneObject* spawn(const std::string& name, const Vec3& at = {0, 1, 0}) {
    std::vector<std::string> errors;
    engine::TemplateRef ref{"effects/" + name + ".json", t.rt->content().loadTemplate("effects/" + name + ".json", errors)};
    for (auto& e : errors) ADD_FAILURE() << e;
    SceneObject* o = t.rt->world().instantiate(ref);
    if (o) o->transform().setPosition(at);
    return o;
  }

  // The box is centred on the given point, so its near face lies half its depth closer: with the
  // default depth of 1, a wall at z = 4 begins at z = 3.5.
  SceneObject& wall(const Vec3& at, const Vec3& size = {6, 6, 1}) {
    SceneObject& w = t.rt->world().create("Wall");
    w.transform().setPosition(at);
    w.addComponent<engine::BoxCollider>().setSize(size);
    return w;
  }

  testing_support::TempRuntime t;
};

// Sums over the object and its descendants, because an effect's particles are spread over several
// child systems.
std::size_t liveParticles(SceneObject& o) {
  std::size_t n = 0;
  for (auto* p : o.getComponentsInChildren<ParticleSystem>(true)) n += p->particleCount();
  return n;
}

TEST_F(Effects, EachTemplateBuildsItsParts) {
  struct Case {
    const char* name;
    std::vector<const char*> parts;  // children that must be there
    bool emitsAtOnce;                // shows particles without being played
  };
  const Case cases[] = {
      {"fire_breath", {"Core", "Smoke", "Embers"}, true},
      {"ground_slam", {"Shockwave", "Flash", "Dust", "Debris", "Sparks"}, true},
      {"punch_flash", {"Flash", "Glow", "Sparks"}, true},
      {"explosion", {"Fireball", "Smoke", "Debris", "Sparks", "Flash"}, true},
      {"victory_aura", {"Ring", "Ripple", "Column", "Sparkles", "Motes"}, true},
      {"muzzle_flash", {"Star", "Sparks", "Smoke"}, false},  // the gun plays it
      {"ray_beam", {"Beam", "Impact", "Muzzle"}, true},
  };
  wall({0, 1, 6});  // for the ray to meet
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* o = spawn(c.name, {0, 1, 0});
    ASSERT_NE(o, nullptr);
    for (const char* part : c.parts) EXPECT_NE(o->findChild(part), nullptr) << part;
    t.frames(3);
    // Comparing the two booleans checks both directions: muzzle_flash must show no particles yet,
    // and the other six must already have some.
    EXPECT_EQ(liveParticles(*o) > 0, c.emitsAtOnce);
    if (!c.emitsAtOnce) {
      o->getComponent<ParticleSystem>()->play();  // with its child systems
      t.frames(3);
      for (auto* p : o->getComponentsInChildren<ParticleSystem>()) EXPECT_TRUE(p->isPlaying());
      EXPECT_GT(liveParticles(*o), 0u);
    }
    // Each effect is removed, and a frame run, before the next one is spawned at the same point,
    // so the cases don't overlap.
    t.rt->world().destroy(*o);
    t.frames(1);
  }
}

// Keeps the other object of each particle hit, in order and with repeats. It works on either end
// of a collision: on a wall it collects emitters, on an emitter it collects what was struck.
struct HitProbe : engine::Component {
  std::vector<engine::Ref<SceneObject>> from;
  void onParticleHit(SceneObject& other) override { from.emplace_back(&other); }
};

TEST_F(Effects, FireBreathReportsWhatItBurns) {
  SceneObject* fire = spawn("fire_breath", {0, 1, 0});  // breathes along +Z
  ASSERT_NE(fire, nullptr);
  auto& target = wall({0, 1, 4}).addComponent<HitProbe>();
  // The control: this wall spans x = 27 to 33, far to the side of the flames, so any hit on it
  // would mean hits are reported too widely.
  auto& beside = wall({30, 1, 4}).addComponent<HitProbe>();
  auto& emitter = fire->addComponent<HitProbe>();
  t.frames(60);
  ASSERT_FALSE(target.from.empty());
  EXPECT_EQ(target.from.front().get(), fire);
  EXPECT_TRUE(beside.from.empty());
  // The emitter is told as well as the wall, and each side is handed the opposite object.
  ASSERT_FALSE(emitter.from.empty());
  EXPECT_EQ(emitter.from.front().get(), &target.object());
}

// Every colour the recolouring may touch, in a fixed order.
std::vector<float> colours(SceneObject& o) {
  std::vector<float> v;
  auto add = [&](const Color& c) { v.insert(v.end(), {c.r, c.g, c.b, c.a}); };
  // A mesh adds nine floats (two colours and the hue shift) and a particle system eight, so
  // comparing two snapshots with == catches a change in any channel. Both must be taken from the
  // same unchanged hierarchy.
  for (auto* r : o.getComponentsInChildren<MeshRenderer>(true)) {
    add(r->material.baseColour);
    add(r->material.emission);
    v.push_back(r->material.hueShift);
  }
  for (auto* p : o.getComponentsInChildren<ParticleSystem>(true)) {
    add(p->startColour);
    add(p->endColour);
  }
  return v;
}

TEST_F(Effects, RecolourByHueTurnsMeshesAndParticles) {
  SceneObject* fx = spawn("explosion");
  SceneObject* ray = spawn("ray_beam", {0, 1, -40});
  ASSERT_TRUE(fx && ray);
  const auto before = colours(*fx);
  // These values mean "leave it alone": the returned count is 0 and the snapshot must match
  // exactly, not just nearly.
  for (float none : {-0.9f, -1.0f, -5.0f}) {
    EXPECT_EQ(kits::recolourByHue(*fx, none), 0);
    EXPECT_EQ(colours(*fx), before) << none;
  }

  const ParticleSystem* smoke = fx->findChild("Smoke")->getComponent<ParticleSystem>();
  const Color smokeBefore = smoke->startColour;
  for (SceneObject* o : {fx, ray}) {
    // Each pass starts from what the previous one left, so the third shows that the result follows
    // the requested hue and does not add up with earlier shifts.
    for (float hue : {1.0f / 3, 0.6f, 1.0f / 3}) {  // green, blue, green again from blue
      SCOPED_TRACE(o->name() + " hue " + std::to_string(hue));
      EXPECT_GT(kits::recolourByHue(*o, hue), 0);
      const float want = kits::hueToDegrees(hue);
      // The remainder measures the short way round the colour circle: a hue of 359 against a
      // wanted 0 gives -1 and passes, where plain subtraction would give 359.
      auto near = [&](float h) { return std::fabs(std::remainder(h - want, 360.0f)) < 2.0f; };
      for (auto* r : o->getComponentsInChildren<MeshRenderer>(true)) {
        const auto& m = r->material;
        // The emission decides a mesh's hue if it has one, otherwise the base colour does; a
        // negative hueOf means there is none.
        const Color& lead = kits::hueOf(m.emission) >= 0 ? m.emission : m.baseColour;
        if (kits::hueOf(lead) < 0) continue;  // white cores and greys keep no hue
        // A mesh's visible hue is its stored colour turned by hueShift, so the shift is applied
        // before comparing. Particle colours below are compared as stored.
        EXPECT_TRUE(near(kits::hueOf(engine::shiftHue(lead, m.hueShift)))) << r->object().name();
      }
      for (auto* p : o->getComponentsInChildren<ParticleSystem>(true)) {
        if (kits::hueOf(p->startColour) >= 0) {
          EXPECT_TRUE(near(kits::hueOf(p->startColour))) << p->object().name();
        }
      }
    }
  }
  EXPECT_EQ(smoke->startColour, smokeBefore);  // greyish smoke keeps its tint
  // A flame that ran yellow to red still runs from one hue to a neighbouring one.
  const auto* flame = fx->getComponent<ParticleSystem>();
  EXPECT_GT(std::fabs(std::remainder(kits::hueOf(flame->startColour) - kits::hueOf(flame->endColour), 360.0f)), 5.0f);
}

TEST_F(Effects, RayBeamStretchesToTheWallAndPutsItsImpactThere) {
  SceneObject* ray = spawn("ray_beam", {0, 1, 0});  // along +Z
  ASSERT_NE(ray, nullptr);
  SceneObject& w = wall({0, 1, 10});  // its near face at z = 9.5
  auto* beam = ray->getComponent<kits::RayBeam>();
  SceneObject* body = ray->findChild("Beam");
  SceneObject* impact = ray->findChild("Impact");
  t.frames(2);

  ASSERT_TRUE(beam->hasHit());
  EXPECT_EQ(beam->hitObject(), &w);
  EXPECT_NEAR(beam->reach(), 9.5f, 0.02f);
  EXPECT_NEAR(body->transform().localScale().z, 9.5f, 0.02f);
  // The body is stretched about its middle, so it sits at half the reach, 9.5 / 2 = 4.75, to run
  // from the muzzle to the wall.
  EXPECT_NEAR(body->transform().position().z, 4.75f, 0.02f);
  EXPECT_TRUE(impact->activeInHierarchy());
  const Vec3 at = impact->transform().position();
  EXPECT_NEAR(at.z, 9.5f - 0.05f, 0.02f);  // just off the face
  EXPECT_NEAR(at.y, 1.0f, 0.02f);
  EXPECT_NEAR(impact->transform().forward().z, -1.0f, 1e-3f);  // facing back out of the wall

  w.transform().setPosition({0, 1, 100});  // out of reach
  t.frames(2);
  EXPECT_FALSE(beam->hasHit());
  // Without a hit the beam falls back to its full configured length.
  EXPECT_NEAR(body->transform().localScale().z, beam->length, 1e-3f);
  EXPECT_FALSE(impact->activeInHierarchy());
}

TEST_F(Effects, ExpandRingGrowsFadesAndSwitchesOff) {
  SceneObject* slam = spawn("ground_slam", {0, 0, 0});
  ASSERT_NE(slam, nullptr);
  SceneObject* wave = slam->findChild("Shockwave");
  auto* ring = wave->getComponent<kits::ExpandRing>();
  // The scale is animated on the wave itself but the fade on its child meshes, so the test watches
  // both objects.
  auto* segment = wave->children().front()->getComponent<MeshRenderer>();
  t.frames(2);
  const float early = wave->transform().localScale().x;
  const float earlyAlpha = segment->material.baseColour.a;
  t.frames(15);
  EXPECT_GT(wave->transform().localScale().x, early);
  EXPECT_FLOAT_EQ(wave->transform().localScale().y, 1.0f);  // grows over the ground only
  EXPECT_LT(segment->material.baseColour.a, earlyAlpha);
  // Long enough to outlast the animation, 57 frames in all since the spawn.
  t.frames(40);
  EXPECT_FALSE(ring->isPlaying());
  EXPECT_NEAR(wave->transform().localScale().x, ring->endScale.x, 1e-4f);
  // The end switches the mesh renderers off, not the object, so the component can still be
  // replayed.
  EXPECT_FALSE(segment->enabled());
  // No frame runs after play(), so it must itself show the meshes and reset the scale at once.
  ring->play();
  EXPECT_TRUE(segment->enabled());
  EXPECT_NEAR(wave->transform().localScale().x, ring->startScale.x, 1e-4f);
}

TEST(HitTint, AFlashGlowsOverEveryMeshBelowFadesAndGivesTheirOwnEmissionBack) {
  testing_support::TempRuntime t;
  t.start();
  auto& body = t.rt->world().create("Body");
  auto& torso = body.addComponent<MeshRenderer>();
  torso.material.emission = {0.1f, 0, 0, 1};
  auto& arm = t.rt->world().create("Arm", &body).addComponent<MeshRenderer>();
  auto& tint = body.addComponent<kits::HitTint>();
  tint.duration = 0.5f;
  t.frames(1);

  // The flash is added to each mesh's own emission: the torso's red becomes 0.1 + 0.8 = 0.9, while
  // the arm, with none of its own, gets the flash colour alone.
  tint.flash({0.8f, 0.4f, 0.2f, 1});
  EXPECT_NEAR(torso.material.emission.r, 0.9f, 1e-5);
  EXPECT_NEAR(arm.material.emission.g, 0.4f, 1e-5);
  // At 1/60 s a frame this is 0.25 s of the 0.5 s duration, so the arm's red has dropped from 0.8
  // to 0.4.
  t.frames(15);  // half way
  EXPECT_NEAR(tint.strength(), 0.5f, 0.02f);
  EXPECT_NEAR(arm.material.emission.r, 0.4f, 0.02f);
  tint.flash({0, 0, 1, 1});  // a new hit starts over, from the meshes' own colours
  // Red left from the first flash would show here if the second one took the half-faded colours as
  // its base.
  EXPECT_NEAR(arm.material.emission.r, 0, 1e-5);
  EXPECT_NEAR(arm.material.emission.b, 1, 1e-5);
  // The fade takes 30 frames; one more makes sure it has ended.
  t.frames(31);
  EXPECT_EQ(torso.material.emission, (Color{0.1f, 0, 0, 1})) << "exactly its own again";
  EXPECT_EQ(arm.material.emission, (Color{0, 0, 0, 1}));

  tint.flash({1, 1, 1, 1});
  tint.setEnabled(false);
  // Checked without running a frame, so disabling has to restore the colours itself: no later
  // update would do it.
  EXPECT_EQ(torso.material.emission, (Color{0.1f, 0, 0, 1})) << "disabled mid-flash";
}

}  // namespace
