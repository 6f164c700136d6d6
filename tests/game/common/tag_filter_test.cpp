// The tag filter and area damage that the hero's, the lion's and the effects' blows share.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/sphere_collider.h"
#include "game/common/area_damage.h"
#include "game/common/tag_filter.h"
#include "tests/game/support/game_runtime.h"

namespace {

TEST(TagFilter, MatchesOneEntryExactly) {
  const std::vector<engine::Tag> tags = {"Enemy", "Robot"};
  struct Case {
    const char* tag;
    const char* found;
  } cases[] = {{"Enemy", "Enemy"}, {"Robot", "Robot"}, {"enemy", ""}, {"Enem", ""}, {"Untagged", ""}, {"", ""}};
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
  EXPECT_EQ(hit, (std::vector<std::string>{"npc", "limb"}));
}

}  // namespace
