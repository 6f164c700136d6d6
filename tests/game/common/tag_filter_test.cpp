// The tag filter and the one area damage that every blast (the hero's, the lion's, the
// effects', the super soldier's) goes through.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "game/common/area_damage.h"
#include "game/common/damageable.h"
#include "game/common/tag_filter.h"
#include "tests/game/support/game_runtime.h"

namespace {

// Checks how targets are picked by tag and what a blast then deals them. findTag compares whole
// strings against a list, forEachTaggedCollider calls back for the colliders in a sphere whose tag
// passes, and blastArea gives each health the amount meant for its side. The two area tests place
// real colliders around the origin, run one frame and then query a radius of 3.
TEST(TagFilter, MatchesOneEntryExactly) {
  const std::vector<engine::Tag> tags = {"Enemy", "Robot"};
  struct Case {
    const char* tag;
    const char* found;
  } cases[] = {{"Enemy", "Enemy"}, {"Robot", "Robot"}, {"enemy", ""}, {"Enem", ""}, {"Untagged", ""}, {"", ""}};
  // The answer is the list entry that matched; a change of case ("enemy") or a mere prefix
  // ("Enem") matches none.
  for (const auto& c : cases) EXPECT_EQ(game::findTag(tags, c.tag), c.found) << c.tag;
  EXPECT_EQ(game::findTag({}, "Enemy"), "");  // an empty list passes nothing
  EXPECT_FALSE(game::passesTag({""}, ""));
}

TEST(AreaDamage, ReachesAnObjectOncePerColliderInRange) {
  game_test::GameRuntime t;
  t.start();
  auto& world = t.rt->world();
  auto& npc = world.create("npc");
  npc.setTag("Enemy");
  npc.addComponent<engine::SphereCollider>();
  // Both the npc's sphere at the origin and this box 1 m above it pass, so one character counts
  // twice. The bystander is just as close, but its tag is not in the list.
  auto& limb = world.create("limb", &npc);  // a ragdoll limb: counted when its tag passes
  limb.setTag("Enemy");
  limb.transform().setLocalPosition({0, 1, 0});
  limb.addComponent<engine::BoxCollider>();
  auto& bystander = world.create("bystander");
  bystander.transform().setPosition({1, 0, 0});
  bystander.addComponent<engine::SphereCollider>();
  world.create("far").addComponent<engine::SphereCollider>();
  world.find("far")->transform().setPosition({50, 0, 0});
  t.frames(1);

  auto* physics = t.rt->service<engine::Physics>();
  ASSERT_NE(physics, nullptr);
  std::vector<std::string> hit;
  const int n = game::forEachTaggedCollider(*physics, {0, 0, 0}, 3, {"Enemy"},
                                            [&](engine::Collider& c) { hit.push_back(c.object().name()); });
  EXPECT_EQ(n, 2);
  // The lists are compared in order, so the npc has to be visited before its limb.
  EXPECT_EQ(hit, (std::vector<std::string>{"npc", "limb"}));
}

// One blast for every attack: what each health takes depends only on its side, and the
// super soldier's strikes the hero twice per collider, and only objects with a body.
struct Target : engine::Component, game::Damageable {
  Side kind = Side::npc;
  // One entry per call, so a double strike shows as {100, 100} and cannot be mistaken for a single
  // 200.
  std::vector<float> taken;
  Side side() const override { return kind; }
  void takeDamage(float amount, const engine::Vec3*) override { taken.push_back(amount); }
  // Stays false whatever was taken, so no strike can be skipped because an earlier one killed.
  bool isDead() const override { return false; }
};

TEST(AreaDamage, EachHealthTakesWhatTheBlastDealsItsSide) {
  struct Case {
    const char* name;
    game::Blast blast;
    // The amounts expected in order; an empty list means takeDamage was not called at all, not
    // that it was called with 0.
    std::vector<float> hero, npc, bodiless;
  };
  const Case cases[] = {
      {"the hero's blast spares the hero", {.npcDamage = game::kBlastDamage}, {}, {100}, {100}},
      {"an enemy ray hurts only the hero", {.heroDamage = game::kEnemyRayDamage}, {500}, {}, {}},
      {"the super soldier's", {.heroDamage = game::kBlastDamage, .npcDamage = game::kBlastDamage, .superSoldier = true},
       {100, 100}, {100}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_test::GameRuntime t;
    t.start();
    auto& world = t.rt->world();
    // The three targets share position, tag and collider shape, leaving only side and body to
    // explain a difference in what they take.
    auto target = [&](const char* name, game::Damageable::Side side, bool body) -> Target& {
      auto& o = world.create(name);
      o.setTag("Target");
      o.addComponent<engine::SphereCollider>();
      if (body) o.addComponent<engine::RigidBody>().setUseGravity(false);
      auto& h = o.addComponent<Target>();
      h.kind = side;
      return h;
    };
    Target& hero = target("hero", game::Damageable::Side::hero, true);
    Target& npc = target("npc", game::Damageable::Side::npc, true);
    Target& bodiless = target("bodiless", game::Damageable::Side::npc, false);
    t.frames(1);
    game::Blast blast = c.blast;
    blast.radius = 3;
    game::blastArea(*t.rt->service<engine::Physics>(), {"Target"}, blast);
    EXPECT_EQ(hero.taken, c.hero);
    EXPECT_EQ(npc.taken, c.npc);
    EXPECT_EQ(bodiless.taken, c.bodiless);
  }
}

}  // namespace
