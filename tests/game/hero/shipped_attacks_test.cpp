// The hero's attacks against the props they ship with: the shipped car, fire breath, lion
// and heroes must agree on the tags, or a car that looks breakable stays whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/runtime.h"
#include "game/enemies/pickable_object.h"
#include "game/hero/char_combat.h"
#include "game/hero/lion_controller.h"
#include "game/hero/player_health.h"
#include "tests/game/flow/shipped_game.h"

namespace {

using engine::SceneObject;

// The small lion run scene (ground, a hero, two soldiers) with a shipped car added.
struct ShippedYard {
  ShippedYard() : rt(game.start()) {
    loaded = rt->scenes().loadNow("lionrun");
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->frame(1.0 / 60);
  }
  SceneObject* spawn(const std::string& path, engine::Vec3 at, engine::Quat rotation = engine::Quat(1, 0, 0, 0)) {
    std::vector<std::string> errors;
    engine::TemplateRef t{path, rt->content().loadTemplate(path, errors)};
    EXPECT_TRUE(errors.empty()) << path << ": " << (errors.empty() ? "" : errors.front());
    return rt->world().instantiate(t, at, rotation, nullptr);
  }
  game::pickableObject& car(engine::Vec3 at) {
    SceneObject* c = spawn("templates/props/car.json", at);
    return *c->getComponent<game::pickableObject>();
  }

  game_test::ShippedGame game;
  std::unique_ptr<engine::Runtime> rt;
  bool loaded = false;
};

// Far from the scene's own people, so only the attack under test touches the car.
const engine::Vec3 kYard{40, 0.8f, -40};

TEST(ShippedAttacks, TheFireBreathSetsACarAlight) {
  ShippedYard t;
  ASSERT_TRUE(t.loaded);
  auto& car = t.car(kYard);
  // The breath points along its +Z: from 2 m south of the car, straight at it.
  SceneObject* fire = t.spawn("effects/hero_fire_breath.json", kYard + engine::Vec3(0, 0, -2.5f));
  ASSERT_NE(fire, nullptr);
  t.frames(1);
  fire->getComponent<engine::ParticleSystem>()->play();
  for (int f = 0; f < 4 * 60 && !car.exploded; ++f) t.frames(1);
  EXPECT_TRUE(car.exploded) << "4 s of fire at a car from 2.5 m";
}

TEST(ShippedAttacks, TheLionStrikesACarAndItsBlastTakesTheCarBeside) {
  ShippedYard t;
  ASSERT_TRUE(t.loaded);
  auto& struck = t.car(kYard);
  auto& beside = t.car(kYard + engine::Vec3(4, 0, 0));
  SceneObject* lion = t.spawn("templates/lion.json", kYard + engine::Vec3(0, -0.8f, -6));
  ASSERT_NE(lion, nullptr);
  for (int f = 0; f < 8 * 60 && lion->activeSelf(); ++f) t.frames(1);
  EXPECT_TRUE(lion->getComponent<game::lionController>()->found) << "the lion ran into the car";
  EXPECT_TRUE(struck.exploded);
  EXPECT_TRUE(beside.exploded) << "4 m off, inside the blast";
}

TEST(ShippedAttacks, EveryHerosSlamThrowsACarBesideHimAndItBreaks) {
  for (const char* hero : {"tessa", "grimhold", "skyforge", "nightreed"}) {
    SCOPED_TRACE(hero);
    ShippedYard t;
    ASSERT_TRUE(t.loaded);
    auto& car = t.car(kYard);
    SceneObject* h = t.spawn(std::string("templates/heroes/") + hero + ".json", kYard + engine::Vec3(-2.2f, -0.8f, 0));
    ASSERT_NE(h, nullptr);
    t.frames(2);
    auto* combat = h->getComponent<game::charCombat>();
    ASSERT_NE(combat, nullptr);
    combat->ExplosionDamage(h->transform().position(), combat->radius, combat->force);
    for (int f = 0; f < 3 * 60 && !car.exploded; ++f) t.frames(1);
    EXPECT_TRUE(car.exploded) << "a car 1.3 m from the slam";
  }
}

// Every hero brings the source his blows and his hurt play on: none is made at run time.
TEST(ShippedAttacks, EveryHerosHurtSoundsOnTheSourceHisTemplateBrings) {
  for (const char* hero : {"tessa", "grimhold", "skyforge", "nightreed"}) {
    SCOPED_TRACE(hero);
    ShippedYard t;
    ASSERT_TRUE(t.loaded);
    SceneObject* h = t.spawn(std::string("templates/heroes/") + hero + ".json", kYard + engine::Vec3(0, -0.8f, 0));
    ASSERT_NE(h, nullptr);
    auto* source = h->getComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr) << "in the template";
    t.frames(2);
    const std::size_t since = t.rt->log().size();
    h->getComponent<game::playerHealth>()->decreaseHealth(1, h->transform().position() + engine::Vec3(0, 0, 5));
    EXPECT_GT(source->oneShotsPlaying(), 0) << "the hurt sound";
    for (const auto& line : t.rt->log().lines(since)) EXPECT_EQ(line.find("no AudioSource"), std::string::npos) << line;
  }
}

}  // namespace
