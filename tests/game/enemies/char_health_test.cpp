// NPC health: the ragdoll's sleep and wake, the death step of each kind, the kill credited
// once, invincibility and collision damage.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "game/common/death.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/robot_ai.h"
#include "game/enemies/wandering_ai.h"
#include "kits/character/character_ai.h"
#include "kits/character/character_motor.h"
#include "kits/effects/hit_tint.h"
#include "kits/minimap/minimap_marker.h"
#include "tests/game/hero/fighting_fixture.h"

namespace {

using fighting_test::Arena;
using game::CharHealth;

// Puts whole NPCs through hits, deaths and collisions and checks what is left of them. build()
// assembles an NPC and returns pointers to its parts, which the world owns and which dangle once
// their object is destroyed. The tests then call decreaseHealth or onCollisionEnter directly and
// look at the parts, the objective's score, the log or the world's clock. Health, the dead flag
// and the ragdoll change within the call, but removed components are gone only after a frame, so
// tests run one before looking for missing parts.
struct Npc {
  engine::SceneObject* root;
  engine::SceneObject* limb;     // untagged: part of the ragdoll
  engine::SceneObject* trigger;  // tagged like the root: left alone
  engine::SceneObject* gun;
  engine::SceneObject* flash;
  CharHealth* health;
};

// Built inactive and switched on at the end, as a scene load does.
Npc build(Arena& t, CharHealth::type kind, bool withController = true) {
  Npc n{};
  auto& root = t.world().create("Npc");
  // While the root is inactive, the limbs can be added and the health's kind, weapon and muzzle
  // filled in before the NPC comes alive.
  root.setActive(false);
  root.setTag("Enemy");
  root.addComponent<engine::RigidBody>().setUseGravity(false);
  root.addComponent<engine::CapsuleCollider>();
  root.addComponent<engine::NavAgent>();
  root.addComponent<kits::CharacterMotor>();
  root.addComponent<kits::CharacterAI>();
  root.addComponent<kits::MinimapMarker>();
  auto& rig = t.world().create("Rig", &root);
  rig.addComponent<engine::Animator>().controller = {"test.controller.json"};
  n.limb = &t.world().create("Limb", &rig);
  n.limb->addComponent<engine::RigidBody>().setUseGravity(false);
  n.limb->addComponent<engine::BoxCollider>();
  n.trigger = &t.world().create("Sense", &root);
  n.trigger->setTag("Enemy");
  n.trigger->addComponent<engine::SphereCollider>().setTrigger(true);
  // The gun gets no collider or body here, so one found on it after a death was added by the drop.
  n.gun = &t.world().create("Gun", n.limb);
  n.flash = &t.world().create("Flash", n.gun);
  auto& muzzle = n.flash->addComponent<engine::ParticleSystem>();
  auto& h = root.addComponent<CharHealth>();
  h.charType = kind;
  h.weaponObject = n.gun;
  h.muzzle = &muzzle;
  // Each kind's controller tears its NPC down at the death.
  if (withController) switch (kind) {
    // With withController false none of these is added, which lets a test attach a controller of
    // its own.
    case CharHealth::type::Enemy: root.addComponent<game::enemyAI>(); break;
    case CharHealth::type::Pedestrian: root.addComponent<game::WanderingAI>(); break;
    case CharHealth::type::Robot: root.addComponent<game::robotAI>(); break;
  }
  root.setActive(true);
  n.root = &root;
  n.health = &h;
  return n;
}

TEST(CharHealth, SleepsTheRagdollAtCreationAndLeavesCollidersWithTheRootsTag) {
  Arena t;
  t.start();
  Npc n = build(t, CharHealth::type::Enemy);
  // One entry is expected although the root has a body and a capsule too: the limb's parts alone
  // are put to sleep.
  EXPECT_EQ(n.health->ragdollObject.size(), 1u);
  ASSERT_EQ(n.health->colliderObject.size(), 1u);
  EXPECT_EQ(&n.health->colliderObject[0]->object(), n.limb);
  EXPECT_TRUE(n.limb->getComponent<engine::RigidBody>()->isKinematic());
  EXPECT_FALSE(n.limb->getComponent<engine::BoxCollider>()->enabled());
  EXPECT_TRUE(n.trigger->getComponent<engine::SphereCollider>()->enabled());
  EXPECT_FALSE(n.root->getComponent<engine::RigidBody>()->isKinematic());

  // Health starts at 100: this hit leaves 1, the 500 taken while invincible changes nothing, and
  // the last 1 brings it to exactly 0.
  n.health->decreaseHealth(99);
  EXPECT_FLOAT_EQ(n.health->currentHealth, 1);
  EXPECT_FALSE(n.health->dead);
  n.health->invincible = true;  // a super soldier charging its attack
  n.health->decreaseHealth(500);
  EXPECT_FLOAT_EQ(n.health->currentHealth, 1);
  n.health->invincible = false;
  n.health->decreaseHealth(1);  // 0 counts as dead
  EXPECT_TRUE(n.health->dead);
  // No frame has run since the killing blow, so the limb must be released within the
  // decreaseHealth call itself.
  EXPECT_FALSE(n.limb->getComponent<engine::RigidBody>()->isKinematic());
  EXPECT_TRUE(n.limb->getComponent<engine::BoxCollider>()->enabled());
  EXPECT_TRUE(n.trigger->getComponent<engine::SphereCollider>()->enabled());
}

// Each row lists what one kind leaves behind. An Enemy scores 20, goes limp, loses its animator
// and drops its gun; a Pedestrian scores nothing and keeps its animator, switched off; a Robot
// scores 20 but keeps its limbs kinematic and its animator running.
TEST(CharHealth, EachKindDiesItsOwnWay) {
  struct Case {
    CharHealth::type kind;
    int score;
    bool ragdoll;       // limbs released
    bool animKept;      // the animator survives the frame
    // Looked at only when animKept is true, since a removed animator has no state to compare.
    bool animEnabled;
    bool markerKept;
    bool gunDropped;
    bool flashKept;
  } cases[] = {
      {CharHealth::type::Enemy, 20, true, false, false, false, true, false},
      {CharHealth::type::Pedestrian, 0, true, true, false, true, false, true},
      {CharHealth::type::Robot, 20, false, true, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Arena t;
    t.start();
    auto& objective = t.objective();
    Npc n = build(t, c.kind);
    t.frames(1);
    n.health->decreaseHealth(100);
    t.frames(1);  // removals take effect at the end of the frame

    EXPECT_TRUE(n.health->dead);
    EXPECT_EQ(objective.scores, c.score);
    EXPECT_EQ(!n.limb->getComponent<engine::RigidBody>()->isKinematic(), c.ragdoll);
    EXPECT_TRUE(n.limb->getComponent<engine::BoxCollider>()->enabled()) << "every kind wakes the colliders";
    auto* anim = t.world().find("Rig")->getComponent<engine::Animator>();
    ASSERT_EQ(anim != nullptr, c.animKept);
    if (anim) {
      EXPECT_EQ(anim->enabled(), c.animEnabled);
    }
    if (c.kind == CharHealth::type::Robot) {
      // The pointer cannot be null here: the robot's row has animKept true, and the ASSERT_EQ
      // above ends the test otherwise.
      EXPECT_TRUE(anim->getBool("fallback"));
    }
    EXPECT_EQ(n.root->getComponent<kits::MinimapMarker>() != nullptr, c.markerKept);
    EXPECT_EQ(n.gun->getComponent<engine::BoxCollider>() != nullptr, c.gunDropped);
    EXPECT_EQ(n.gun->getComponent<engine::RigidBody>() != nullptr, c.gunDropped);
    EXPECT_EQ(t.world().find("Flash") != nullptr, c.flashKept);
    EXPECT_EQ(n.root->getComponent<engine::RigidBody>(), nullptr);
    EXPECT_EQ(n.root->getComponent<engine::CapsuleCollider>(), nullptr);
    EXPECT_EQ(n.root->getComponent<engine::NavAgent>(), nullptr);
    // A robot's chase behaviour is its own; the standard controller parts stay on it.
    const bool standardGone = c.kind != CharHealth::type::Robot;
    EXPECT_EQ(n.root->getComponent<kits::CharacterAI>() == nullptr, standardGone);
    EXPECT_EQ(n.root->getComponent<kits::CharacterMotor>() == nullptr, standardGone);
  }
}

// A kind the game does not know: its controller hears of its own death and tears itself
// down, and the objective scores it, with no change to the health or the objective.
struct Drone : engine::Component {
  int heard = 0;
  // The listener captures this, so the subscription is kept in the component and not somewhere
  // that could outlive it.
  engine::Subscription death;
  void onCreate() override {
    death = game::onDeathOf(object(), [this](const game::Death&) {
      ++heard;
      // Removal waits for the end of the frame, so the component still exists while its own
      // callback runs.
      game::removePart(this);
    });
  }
};

TEST(CharHealth, ANewKindHearsOfItsOwnDeathAlone) {
  Arena t;
  t.start();
  auto& objective = t.objective();
  Npc drone = build(t, CharHealth::type::Enemy, false);
  Npc other = build(t, CharHealth::type::Enemy);
  auto& controller = drone.root->addComponent<Drone>();
  t.frames(1);
  drone.health->decreaseHealth(100);
  drone.health->decreaseHealth(100);
  // Has to be read before the next frame, which removes the Drone and leaves this reference
  // dangling.
  EXPECT_EQ(controller.heard, 1) << "raised once, at the first death";
  EXPECT_EQ(objective.scores, 20);
  t.frames(1);
  EXPECT_EQ(drone.root->getComponent<Drone>(), nullptr);
  EXPECT_FALSE(other.health->dead);
  EXPECT_NE(other.root->getComponent<game::enemyAI>(), nullptr) << "another NPC's death is not its own";
}

TEST(CharHealth, ACorpseIsCreditedOnceHoweverOftenItIsHit) {
  Arena t;
  t.start();
  auto& objective = t.objective();
  Npc n = build(t, CharHealth::type::Enemy);
  n.health->destroyWhenDead = true;
  n.health->destroyTimer = 1;
  t.frames(1);
  n.health->decreaseHealth(100);
  n.health->decreaseHealth(100);  // a second collider of the same blow
  t.frames(30);
  // Puts the limb back to sleep by hand, so the wake seen below can come only from the next hit.
  n.limb->getComponent<engine::RigidBody>()->setKinematic(true);
  n.health->decreaseHealth(10);  // a hit on the corpse
  EXPECT_FALSE(n.limb->getComponent<engine::RigidBody>()->isKinematic()) << "it still wakes the ragdoll";
  EXPECT_TRUE(n.health->dead);
  EXPECT_EQ(objective.scores, 20);
  // A second drop would have added another collider to the gun.
  EXPECT_EQ(n.gun->getComponents<engine::BoxCollider>().size(), 1u);
  // With frames of 1/60 s, 30 + 35 make about 1.08 s, enough for the 1 s timer even after a 0.06 s
  // hit-stop. Had the hit on the corpse restarted the timer, only 0.58 s would have passed and the
  // NPC would still be there.
  t.frames(35);
  EXPECT_EQ(t.world().find("Npc"), nullptr) << "removed once, a second after the first death";
}

TEST(CharHealth, CollisionDamageStartsAtExactlyTheSquaredSpeedLimit) {
  struct Case {
    const char* tag;
    engine::Vec3 velocity;
    bool hurts;
  } cases[] = {
      {"Player", {1, 3, 0}, true},      // 1 + 9 = 10 = velocityToDie
      {"Player", {1, 2.99f, 0}, false},  // just below
      {"Untagged", {0, 10, 0}, false},  // a tag the filter does not list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Arena t;
    t.start();
    Npc n = build(t, CharHealth::type::Enemy);
    n.health->tags = {"Player"};
    auto& ball = t.world().create("Ball");
    ball.setTag(c.tag);
    // Placed well away from the NPC, since the contact is handed to onCollisionEnter by hand
    // below.
    ball.transform().setPosition({5, 0, 0});
    auto& body = ball.addComponent<engine::RigidBody>();
    body.setUseGravity(false);
    auto& collider = ball.addComponent<engine::SphereCollider>();
    t.frames(1);
    // Set after the last frame, so no physics step can alter it and the squared speed stays
    // exactly at the limit. The near miss gives 1 + 8.9401 = 9.9401, below 10.
    body.setVelocity(c.velocity);
    engine::Collision hit;
    hit.collider = &collider;
    hit.object = &ball;
    hit.bodyObject = &ball;
    hit.body = &body;
    // Marks the end of the log, so only lines written by this collision are counted.
    const std::size_t since = t.rt->log().size();
    n.health->onCollisionEnter(hit);
    // A collision that counts costs 5, hence 100 - 5 = 95.
    EXPECT_FLOAT_EQ(n.health->currentHealth, c.hurts ? 95 : 100);
    const auto lines = t.rt->log().lines(since);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Got hit."), c.hurts ? 1 : 0);
  }
}

// A blow that lands without killing shows on the NPC: a robot's armour or a super soldier's
// charge must not look like a miss.
// Only the killing blow holds the game for a moment (a hit-stop); a wound, a blow shrugged
// off and a hit on the corpse do not.
TEST(CharHealth, AHitThatDoesNotKillGlowsWarmOneShruggedOffGlowsBlueAKillStopsTime) {
  struct Case {
    const char* what;
    float health;
    bool invincible;
    bool glows;
    engine::Color glow;
    float left;
    bool stops;
  } cases[] = {
      {"wounded", 250, false, true, CharHealth::kWoundedGlow, 150, false},
      {"invincible", 600, true, true, CharHealth::kBlockedGlow, 600, false},
      {"killed", 100, false, false, {}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Arena t;
    t.start();
    auto& npc = t.npc(CharHealth::type::Enemy);
    // The glow is read back from this mesh's material emission.
    auto& body = t.world().create("Body", &npc).addComponent<engine::MeshRenderer>();
    auto* health = npc.getComponent<CharHealth>();
    health->maxHealth = health->currentHealth = c.health;
    health->invincible = c.invincible;
    t.frames(1);
    // Taken after the first frame and right before the blow, so the clock can be compared across
    // the hit-stop.
    const double before = t.world().time().time();
    health->decreaseHealth(100);
    EXPECT_FLOAT_EQ(health->currentHealth, c.left);
    // Read before a frame runs, while the stop still has its full length.
    EXPECT_EQ(t.world().time().stopLeft(), c.stops ? CharHealth::kKillStop : 0);
    t.frames(2);
    if (c.stops) {
      EXPECT_EQ(t.world().time().time(), before) << "held for the two frames after the kill";
      t.frames(4);
      EXPECT_GT(t.world().time().time(), before) << "and runs again after 0.06 s";
      health->decreaseHealth(100);
      EXPECT_EQ(t.world().time().stopLeft(), 0) << "a hit on the corpse does not stop it again";
    } else {
      EXPECT_GT(t.world().time().time(), before);
    }
    auto* tint = npc.getComponent<kits::HitTint>();
    // A killing blow adds no HitTint at all, so the killed case ends at the next line.
    ASSERT_EQ(tint != nullptr, c.glows);
    if (!tint) continue;
    EXPECT_EQ(tint->glow(), c.glow);
    // Red and blue are summed so that one check serves both the warm and the blue glow.
    EXPECT_GT(body.material.emission.r + body.material.emission.b, 0.9f) << "the body lights up";
    // Together with the two frames above this makes 30, by which time the emission must be back to
    // black.
    t.frames(28);
    EXPECT_EQ(body.material.emission, (engine::Color{0, 0, 0, 1})) << "and is itself again";
  }
}

}  // namespace
