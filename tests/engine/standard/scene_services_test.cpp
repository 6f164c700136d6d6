// The standard services together on a scene file: the static colliders a scene declares
// become its walkable mesh when it loads, and agents on it walk round what stands there.
#include <gtest/gtest.h>

#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "tests/support/temp_runtime.h"

using testing_support::TempRuntime;

namespace {

const char* kYard = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
  {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 20]}}]},
  {"name": "Walker", "position": [-6, 0, 0], "components": [{"type": "NavAgent", "fields": {"speed": 4}}]}
]})";

TEST(SceneServices, StaticCollidersBakeTheMeshOnLoadAndAgentsWalkIt) {
  TempRuntime t;
  t.content.write("scenes/a.json", kYard);
  t.start();
  auto* nav = t.rt->service<engine::NavigationService>();
  ASSERT_NE(nav, nullptr);
  ASSERT_TRUE(t.rt->scenes().loadNow("a"));
  ASSERT_TRUE(nav->hasMesh());
  EXPECT_EQ(nav->recastBuilds(), 1);

  auto* walker = t.rt->world().find("Walker")->getComponent<engine::NavAgent>();
  t.frames(1);
  walker->setDestination({6, 0, 0});
  for (int i = 0; i < 60 * 20 && walker->remainingDistance() > 0.3f; ++i) t.frames(1);
  EXPECT_NEAR(walker->transform().position().x, 6, 0.5);

  ASSERT_TRUE(t.rt->scenes().loadNow("a"));  // the same scene again: the bake comes from disk
  EXPECT_EQ(nav->recastBuilds(), 1);
  EXPECT_EQ(nav->cacheLoads(), 1);
}

}  // namespace
