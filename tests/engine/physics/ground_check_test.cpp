#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/physics/ground_check.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using engine::GroundHit;
using engine::GroundQuery;
using engine::SceneObject;

class GroundCheckTest : public PhysicsTest {
 protected:
  // A walker whose feet are at the origin, over a floor whose top is 5 cm below them.
  void SetUp() override {
    PhysicsTest::SetUp();
    floor = &staticBox("floor", {0, -0.55f, 0}, {20, 1, 20}, kGround);
    walker = &make("walker", {0, 0, 0});
  }
  // A box on `parent`'s child, a kinematic body of its own if `withBody`.
  engine::BoxCollider& part(const std::string& name, SceneObject* parent, const Vec3& pos, bool withBody) {
    auto& o = make(name, pos, parent);
    auto& b = o.addComponent<engine::BoxCollider>();
    b.setSize({0.4f, 0.2f, 0.4f});
    if (withBody) o.addComponent<engine::RigidBody>().setKinematic(true);
    return b;
  }
  GroundQuery query(float footRadius = 0) const {
    GroundQuery q;
    q.feet = walker->transform().position();
    q.footRadius = footRadius;
    q.startAbove = 0.3f;
    q.reachBelow = 0.1f;
    q.self = walker;
    return q;
  }
  engine::BoxCollider* floor = nullptr;
  SceneObject* walker = nullptr;
};

// Whatever sits between the ray's start and the floor, the floor is found unless it
// belongs to someone else.
TEST_F(GroundCheckTest, LooksThroughOwnPartsAndTriggersButStandsOnOthers) {
  struct Case {
    const char* what;
    bool own, withBody, trigger;
    bool standsOnIt;  // false: the floor is found
  };
  const Case cases[] = {
      {"own hit box", true, false, false, false},
      {"own ragdoll part with its body", true, true, false, false},
      {"a trigger", false, false, true, false},
      {"another walker's part", false, true, false, true},
      {"a crate", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& box = part("in the way", c.own ? walker : nullptr, {0, 0.05f, 0}, c.withBody);
    box.setTrigger(c.trigger);
    GroundHit hit;
    ASSERT_TRUE(engine::findGround(*physics, query(), hit));
    EXPECT_TRUE(engine::onGround(*physics, query()));
    if (c.standsOnIt) {
      EXPECT_EQ(hit.collider, &box);
      EXPECT_NEAR(hit.height, 0.15f, 1e-3f);
    } else {
      EXPECT_EQ(hit.collider, floor);
      EXPECT_NEAR(hit.height, -0.05f, 1e-3f);
    }
    rt->world().destroy(box.object());
    steps(1);
  }
}

TEST_F(GroundCheckTest, OwnColliderOnABodyThatIsNotOwnIsLookedThrough) {
  // The walker hangs below another body's object: its part is in that body's shape,
  // while the body's own box (higher, off to the side) is not under the feet.
  auto& carrier = make("carrier", {0, 0, 0});
  carrier.addComponent<engine::RigidBody>().setKinematic(true);
  auto& side = carrier.addComponent<engine::BoxCollider>();
  side.setCenter({3, 0, 0});
  walker->setParent(&carrier);
  auto& own = part("own", walker, {0, 0.05f, 0}, false);
  steps(1);
  engine::RaycastHit hit;
  ASSERT_TRUE(physics->raycast({0, 0.3f, 0}, {0, -1, 0}, 1, engine::kAllLayers, hit));
  EXPECT_EQ(hit.collider, &own);
  ASSERT_TRUE(physics->raycast({0, 0.3f, 0}, {0, -1, 0}, 1, engine::kAllLayers, hit,
                               engine::QueryTriggers::UseGlobal, walker));
  EXPECT_EQ(hit.collider, floor);
  ASSERT_TRUE(physics->raycast({3, 2, 0}, {0, -1, 0}, 3, engine::kAllLayers, hit,
                               engine::QueryTriggers::UseGlobal, walker));
  EXPECT_EQ(hit.collider, &side);
}

TEST_F(GroundCheckTest, FootprintFindsTheHighestGroundUnderIt) {
  // Instead of the floor: a pavement whose edge is at x = 0.2, top 5 cm below the feet,
  // and a kerb on it from x = -0.8 to -0.2, top 5 cm above them.
  rt->world().destroy(floor->object());
  staticBox("pavement", {-4.95f, -0.55f, 0}, {10.3f, 1, 4}, kGround);
  staticBox("kerb", {-0.5f, 0, 0}, {0.6f, 0.1f, 4}, kGround);
  steps(1);
  struct Case {
    const char* what;
    float x, footRadius;
    bool grounded;
    float height;
  };
  const Case cases[] = {
      {"centre on the pavement, the ring reaches the kerb", 0, 0.3f, true, 0.05f},
      {"centre only, on the pavement", 0, 0, true, -0.05f},
      {"feet over the edge, the ring holds them", 0.4f, 0.3f, true, -0.05f},
      {"centre only, over the edge", 0.4f, 0, false, 0},
      {"the whole footprint past the edge", 0.6f, 0.3f, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    walker->transform().setPosition({c.x, 0, 0});
    GroundHit hit;
    EXPECT_EQ(engine::findGround(*physics, query(c.footRadius), hit), c.grounded);
    EXPECT_EQ(engine::onGround(*physics, query(c.footRadius)), c.grounded);
    if (c.grounded) {
      EXPECT_NEAR(hit.height, c.height, 1e-3f);
    }
  }
}

TEST_F(GroundCheckTest, StepUpLooksThroughOwnParts) {
  staticBox("step", {1.5f, 0, 0}, {2, 0.3f, 4}, kGround);  // top 15 cm above the feet, from x = 0.5
  part("own", walker, {0.6f, 0.24f, 0}, true);             // an arm held out over it
  steps(1);
  GroundHit hit;
  ASSERT_TRUE(engine::findStepUp(*physics, query(0.3f), {1, 0, 0}, 0.6f, 0.3f, hit));
  EXPECT_NEAR(hit.height, 0.15f, 1e-3f);
  EXPECT_FALSE(engine::findStepUp(*physics, query(0.3f), {1, 0, 0}, 0.6f, 0.1f, hit)) << "too high a step";
}

}  // namespace
}  // namespace physics_test
