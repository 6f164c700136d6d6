// Particle collision as the standard services wire it: the physics ray behind the
// particle service's query.
#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_service.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::Vec3;

TEST(ParticleCollision, PassesThroughTriggersAndStopsAtSolids) {
  testing_support::TempRuntime t;
  t.start();
  auto box = [&](const char* name, float z, bool trigger) -> engine::SceneObject& {
    auto& o = t.rt->world().create(name);
    o.transform().setPosition({0, 0, z});
    auto& b = o.addComponent<engine::BoxCollider>();
    b.setSize({4, 4, 1});
    b.setTrigger(trigger);
    return o;
  };
  // The boxes are 1 m deep along z, so this trigger fills z = 2.5 to 3.5 and the wall, centred at
  // 6, starts at 5.5, the hit point expected below.
  box("PickupZone", 3, true);
  auto& wall = box("Wall", 6, false);

  auto* particles = t.rt->service<engine::ParticleService>();
  ASSERT_TRUE(particles && particles->particleCollision);
  engine::ParticleHit hit;
  // No frame runs between making the boxes and this query, so colliders just added must already be
  // found.
  ASSERT_TRUE(particles->particleCollision({0, 0, 0}, {0, 0, 10}, 0, hit));
  EXPECT_EQ(hit.object, &wall);
  EXPECT_NEAR(hit.point.z, 5.5f, 1e-3f);
  hit = {};
  // This path ends at z = 4, beyond the trigger's far side and short of the wall, so a hit could
  // only be the trigger.
  EXPECT_FALSE(particles->particleCollision({0, 0, 0}, {0, 0, 4}, 0, hit)) << "only the trigger on the way";

  // Other queries still see triggers as the service's setting says.
  auto* physics = t.rt->service<engine::Physics>();
  engine::RaycastHit ray;
  ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, ray));
  EXPECT_EQ(ray.collider->object().name(), "PickupZone");
  ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, ray, engine::kUnlimited, engine::kAllLayers,
                               engine::QueryTriggers::Ignore));
  EXPECT_EQ(ray.collider->object().name(), "Wall");
  // Now the setting and the argument disagree: the setting leaves triggers out, yet an explicit
  // Collide must still find the zone. The Ignore call above checks the opposite override.
  physics->setQueriesHitTriggers(false);
  ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, ray, engine::kUnlimited, engine::kAllLayers,
                               engine::QueryTriggers::Collide));
  EXPECT_EQ(ray.collider->object().name(), "PickupZone");
}

}  // namespace
