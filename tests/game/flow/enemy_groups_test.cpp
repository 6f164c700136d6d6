// Enemy groups per level and distance culling around the placed hero.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "game/enemies/char_health.h"
#include "game/flow/enemy_groups.h"
#include "game/menus/hero_manager.h"
#include "tests/game/support/game_runtime.h"

namespace {

// The groups are created after the component and one frame runs before the first call; enemyGroups
// is then expected to hold them in the order of the container's children.
TEST(EnemyContainer, ActivatesExactlyTheGroupOfTheLevel) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& container = w.create("enemyContainer");
  auto& groups = container.addComponent<game::enemyContainer>();
  for (int i = 0; i < 3; ++i) w.create("Group " + std::to_string(i), &container);
  t.frames(1);
  const auto& kids = container.children();

  std::size_t mark = t.rt->log().size();
  groups.enableEnemies(2);
  EXPECT_FALSE(kids[0]->activeSelf());
  EXPECT_FALSE(kids[1]->activeSelf());
  EXPECT_TRUE(kids[2]->activeSelf());
  EXPECT_EQ(t.rt->log().lines(mark), std::vector<std::string>{"Enemy Groups: 2 is been activated."});
  ASSERT_EQ(groups.enemyGroups.size(), 3u);
  EXPECT_EQ(groups.enemyGroups[1].get(), kids[1]);

  // 3 is one past the last group and -1 lies before the first. Both must put out every group,
  // including the one the call before left on, and log nothing.
  for (int outside : {3, -1}) {
    mark = t.rt->log().size();
    groups.enableEnemies(outside);
    for (auto* k : kids) EXPECT_FALSE(k->activeSelf()) << outside;
    EXPECT_TRUE(t.rt->log().lines(mark).empty());
  }
}

TEST(EnemyContainer, CreatesTheLevelKeyOnlyWhenMissing) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& a = w.create("a");
  a.setActive(false);
  a.addComponent<game::enemyContainer>().lvlIndex = 4;
  // lvlIndex is set while the object is inactive because activation is what writes the key. The
  // first container stores 4 and saves it at once; the second finds the key and must not replace
  // it with its 6.
  a.setActive(true);
  EXPECT_EQ(t.rt->prefs().getInt("level"), 4);
  EXPECT_FALSE(t.rt->prefs().dirty());
  auto& b = w.create("b");
  b.setActive(false);
  b.addComponent<game::enemyContainer>().lvlIndex = 6;
  b.setActive(true);
  EXPECT_EQ(t.rt->prefs().getInt("level"), 4);
}

// The hero stands at the origin and the container starts without cullChilds. Each test creates its
// children first and adds the component afterwards.
struct Culling : ::testing::Test {
  game_test::GameRuntime t;
  engine::SceneObject* hero = nullptr;
  engine::SceneObject* container = nullptr;

  void SetUp() override {
    t.start();
    auto& w = t.rt->world();
    hero = &w.create("Hero");
    auto& roster = w.create("heroManager").addComponent<game::heroManager>();
    roster.characters.push_back({0, "Hero", hero, true});
    container = &w.create("Props");
  }
  engine::SceneObject& child(const char* name, engine::Vec3 at) {
    auto& c = t.rt->world().create(name, container);
    c.transform().setPosition(at);
    return c;
  }
};

TEST_F(Culling, SwitchesOffAtTheDistanceAndOnInside) {
  auto& at50 = child("at 50", {50, 0, 0});
  auto& near = child("at 49.9", {0, 0, 49.9f});
  // It starts switched off, so finding it on proves that culling also activates. The other child
  // sits at exactly 50 and goes off; with the hero at x = 10 it is 40 away and returns.
  near.setActive(false);
  container->addComponent<game::cullChilds>();
  t.frames(2);
  EXPECT_FALSE(at50.activeSelf());
  EXPECT_TRUE(near.activeSelf());
  hero->transform().setPosition({10, 0, 0});
  t.frames(1);
  EXPECT_TRUE(at50.activeSelf());
}

TEST_F(Culling, LeavesAFastBodyOnUntilItSlowsAndDropsTheDead) {
  auto& crate = child("crate", {40, 0, 0});
  crate.addComponent<engine::SphereCollider>();
  auto& body = crate.addComponent<engine::RigidBody>();
  // Without gravity the speed stays what the test sets. With the hero at -20 the crate is 60 away,
  // beyond the limit, so only its speed decides: 12 keeps it on, 9 lets it go off.
  body.setUseGravity(false);
  auto& npc = child("npc", {5, 0, 0});
  auto& health = npc.addComponent<game::CharHealth>();
  container->addComponent<game::cullChilds>();
  t.frames(1);
  body.setVelocity({12, 0, 0});
  hero->transform().setPosition({-20, 0, 0});
  t.frames(2);
  EXPECT_TRUE(crate.activeSelf()) << "still moving at 12";
  body.setVelocity({9, 0, 0});
  t.frames(2);
  EXPECT_FALSE(crate.activeSelf());

  hero->transform().setPosition({0, 0, 0});
  health.dead = true;
  // The NPC must be seen dead while it is still near. When the hero then moves 205 away, a living
  // child would be switched off; this one is no longer in the list, which leaves the crate alone
  // in it.
  t.frames(1);
  hero->transform().setPosition({-200, 0, 0});
  t.frames(2);
  EXPECT_TRUE(npc.activeSelf()) << "a dead NPC is dropped and left as it was";
  EXPECT_EQ(container->getComponent<game::cullChilds>()->children.size(), 1u);
}

}  // namespace
