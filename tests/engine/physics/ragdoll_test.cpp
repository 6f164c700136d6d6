/*
 * Builds a humanoid rig of named bones above a floor and checks the ragdoll made from it. While
 * asleep, the ragdoll's bodies follow the rig and its colliders stay out of the world; wake puts
 * colliders and joints into the simulation, and from then on the bodies move the bones. The tests
 * also cover which missing bone stops the build and which is merely left out.
 */
#include "engine/physics/character_joint.h"
#include "engine/physics/ragdoll.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

class RagdollTest : public PhysicsTest {
 protected:
  // A standing rig, pelvis 1 m up, bones named the default way.
  void SetUp() override {
    PhysicsTest::SetUp();
    staticBox("ground", {0, -0.5f, 0}, {20, 1, 20});
    rig = &make("rig", {0, 0, 0});
    // Bones are placed relative to their parent, unlike the fixture's make, which sets the
    // position after parenting through setPosition. The head, for example, ends up at 1 + 0.3 +
    // 0.4 = 1.7 m.
    auto bone = [&](const char* name, engine::SceneObject* parent, Vec3 local) {
      auto& o = rt->world().create(name, parent);
      o.transform().setLocalPosition(local);
      return &o;
    };
    auto* pelvis = bone("Pelvis", rig, {0, 1, 0});
    auto* spine = bone("Spine", pelvis, {0, 0.3f, 0});
    bone("Head", spine, {0, 0.4f, 0});
    for (float side : {-1.0f, 1.0f}) {
      const char* s = side < 0 ? ".L" : ".R";
      auto* upperArm = bone((std::string("UpperArm") + s).c_str(), spine, {0.2f * side, 0.3f, 0});
      bone((std::string("LowerArm") + s).c_str(), upperArm, {0.3f * side, 0, 0});
      auto* upperLeg = bone((std::string("UpperLeg") + s).c_str(), pelvis, {0.1f * side, -0.05f, 0});
      bone((std::string("LowerLeg") + s).c_str(), upperLeg, {0, -0.45f, 0});
    }
  }
  engine::SceneObject* rig = nullptr;
};

TEST_F(RagdollTest, SleepsUntilWokenThenFallsInOnePiece) {
  engine::Ragdoll* doll = engine::buildHumanoidRagdoll(*rig);
  ASSERT_NE(doll, nullptr);
  // Pelvis, spine and head plus four limb bones on each side make 11 bodies. Each one except the
  // pelvis is tied to another, hence 10 joints.
  ASSERT_EQ(doll->bodies.size(), 11u);
  EXPECT_EQ(doll->colliders.size(), 11u);
  EXPECT_EQ(doll->joints.size(), 10u);
  engine::SceneObject& pelvis = *rig->children()[0];

  // Asleep: kinematic, colliders off, following the rig.
  steps(30);
  for (auto& b : doll->bodies) EXPECT_TRUE(b->isKinematic());
  for (auto& c : doll->colliders) EXPECT_FALSE(c->inWorld());
  EXPECT_EQ(pelvis.transform().position(), Vec3(0, 1, 0));
  rig->transform().setPosition({1, 0, 0});
  steps(2);
  EXPECT_EQ(pelvis.transform().position(), Vec3(1, 1, 0));

  // The rest lengths between each bone and the one it hangs from.
  std::vector<std::pair<engine::SceneObject*, float>> links;
  // Measured while the ragdoll is still asleep, so these are the distances of the undisturbed
  // pose.
  for (auto& j : doll->joints) {
    engine::SceneObject& o = j->object();
    links.emplace_back(&o, glm::length(o.transform().position() - j->connectedBody()->transform().position()));
  }

  doll->wake();
  // A single frame of falling covers only a few millimetres, so a pelvis more than 2 cm from 1 m
  // would mean that waking moved it.
  steps(1);
  EXPECT_NEAR(pelvis.transform().position().y, 1.0f, 0.02f);  // starts from its pose
  for (auto& c : doll->colliders) EXPECT_TRUE(c->inWorld());
  for (auto& j : doll->joints) EXPECT_TRUE(j->inWorld());
  // Two seconds, enough for the body to collapse onto the floor, whose top is at y = 0.
  steps(120);
  const float y = pelvis.transform().position().y;
  EXPECT_LT(y, 0.6f);
  EXPECT_GT(y, 0.0f);  // on the ground, not through it
  for (auto& [o, rest] : links) {
    SCOPED_TRACE(o->name());
    auto* parentBody = o->getComponent<engine::CharacterJoint>()->connectedBody();
    // The joints must have held: after the fall each bone is within 5 cm of its rest distance from
    // the one it hangs from.
    EXPECT_NEAR(glm::length(o->transform().position() - parentBody->transform().position()), rest, 0.05f);
  }
}

TEST_F(RagdollTest, MissingBonesAreNamed) {
  // The pelvis is looked up by name, so renaming it makes the default names fail and nothing is
  // built.
  rig->children()[0]->setName("Hips");
  EXPECT_EQ(engine::buildHumanoidRagdoll(*rig), nullptr);
  EXPECT_TRUE(rt->log().contains("ragdoll on 'rig': no bone named 'Pelvis'; no ragdoll built"));

  engine::HumanoidBones bones;
  bones.pelvis = "Hips";
  // No bone has this name. Unlike the pelvis, the head can be absent: the ragdoll is built with 10
  // bodies instead of 11.
  bones.head = "Skull";
  engine::Ragdoll* doll = engine::buildHumanoidRagdoll(*rig, 70, bones);
  ASSERT_NE(doll, nullptr);
  EXPECT_EQ(doll->bodies.size(), 10u);
  EXPECT_TRUE(rt->log().contains("ragdoll on 'rig': no bone named 'Skull'; that part is left out"));
}

}  // namespace
}  // namespace physics_test
