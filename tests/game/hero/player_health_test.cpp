// The hero's health: the multiplier, death at 0, the death step per movement kit, the lose
// report, invincibility, the ragdoll's limbs, the health bar and the joint settings.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/ui/edge_flash.h"
#include "engine/ui/ui_image.h"
#include "engine/navigation/navigation_service.h"
#include "kits/character/character_motor.h"
#include "kits/city/city_generator.h"
#include "kits/character/character_player_input.h"
#include "kits/locomotion/flight_behaviour.h"
#include "kits/locomotion/ground_behaviour.h"
#include "kits/locomotion/locomotion_manager.h"
#include "tests/game/hero/fighting_fixture.h"
#include "tests/support/silent_wav.h"

namespace {

using fighting_test::Arena;
using game::playerHealth;

// The multiplier is 5 and full health 100: 19 takes 95 and leaves 5, 20 takes exactly 100 and
// kills, and 100 takes 500 and leaves -400, so health is not clamped at zero.
TEST(PlayerHealth, DiesAtExactlyZeroAfterTheMultiplier) {
  struct Case {
    float damage;
    float left;
    bool dead;
  } cases[] = {{19, 5, false}, {20, 0, true}, {100, -400, true}};
  for (const auto& c : cases) {
    // A new arena per case, so that every blow lands on full health and none on a hero already
    // dead.
    Arena t;
    t.start();
    auto& h = *t.hero().getComponent<playerHealth>();
    h.decreaseHealth(c.damage);
    EXPECT_FLOAT_EQ(h.currentHealth, c.left) << c.damage;
    EXPECT_EQ(h.dead, c.dead) << c.damage;
  }
}

TEST(PlayerHealth, InvincibleHeroTakesNoDamage) {
  Arena t;
  t.start();
  auto& h = *t.hero().getComponent<playerHealth>();
  h.invincible = true;  // the lion phase, or the win screen
  // After the multiplier this would be 2500 points, far more than enough to kill, so unchanged
  // health can only come from the flag.
  h.decreaseHealth(500);
  EXPECT_FLOAT_EQ(h.currentHealth, 100);
  EXPECT_FALSE(h.dead);
}

// A blow with a source lights the screen's edge on its side as the camera sees it; one
// that does no harm, or has no source, lights nothing; the flash is gone within 0.5 s.
TEST(PlayerHealth, ABlowFlashesTheEdgeOnTheSideItCameFrom) {
  // The last four numbers are the strength expected at each edge. A diagonal source lights two
  // edges fully, not partly, and one straight overhead has no side, so all four get half. The
  // height of a source does not count: the "right" case is also 1 unit up.
  struct Case {
    const char* what;
    engine::Vec3 from;  // from the hero; the camera stands behind him looking along +z
    float right, top, left, bottom;
  } cases[] = {
      {"right", {3, 1, 0}, 1, 0, 0, 0},    {"left", {-3, 0, 0}, 0, 0, 1, 0},
      {"ahead", {0, 0, 4}, 0, 1, 0, 0},    {"behind", {0, 0, -4}, 0, 0, 0, 1},
      {"ahead right", {2, 0, 2}, 1, 1, 0, 0}, {"on top of him", {0, 2, 0}, 0.5f, 0.5f, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Arena t;
    t.start();
    auto& hero = t.hero();
    auto& camera = t.world().create("Main Camera");
    camera.setTag("MainCamera");
    // The camera is moved but not turned, so world +x is the right of the screen and +z its top,
    // which lets the offsets in the table be read directly as edges.
    camera.transform().setPosition(hero.transform().position() + engine::Vec3(0, 2, -5));
    auto& flash = t.world().create("Hit Flash").addComponent<engine::EdgeFlash>();
    auto& h = *hero.getComponent<playerHealth>();
    // One point of damage becomes 5, which gives the 95 below. The strengths are read before any
    // frame runs, so they have not begun to fade.
    h.decreaseHealth(1, hero.transform().position() + c.from);
    EXPECT_FLOAT_EQ(h.currentHealth, 95) << "the damage is the same as without a source";
    using E = engine::EdgeFlash;
    EXPECT_NEAR(flash.strength(E::Right), c.right, 0.01);
    EXPECT_NEAR(flash.strength(E::Top), c.top, 0.01);
    EXPECT_NEAR(flash.strength(E::Left), c.left, 0.01);
    EXPECT_NEAR(flash.strength(E::Bottom), c.bottom, 0.01);
    // At 60 frames a second 12 frames are 0.2 s, and the 18 further down bring it to 30 frames, or
    // 0.5 s.
    t.frames(12);
    EXPECT_GT(flash.strength(E::Right) + flash.strength(E::Top) + flash.strength(E::Left) +
                  flash.strength(E::Bottom), 0)
        << "still showing at 0.2 s";
    t.frames(18);
    for (E::Edge e : {E::Right, E::Top, E::Left, E::Bottom}) EXPECT_EQ(flash.strength(e), 0) << "gone by 0.5 s";
  }
  // The blows that must light nothing share one arena. No frame runs between them and the checks,
  // so a flash from any of the three would still be there at full strength.
  Arena t;
  t.start();
  auto& camera = t.world().create("Main Camera");
  camera.setTag("MainCamera");
  camera.transform().setPosition(t.hero().transform().position() + engine::Vec3(0, 2, -5));
  auto& flash = t.world().create("Hit Flash").addComponent<engine::EdgeFlash>();
  auto& h = *t.hero().getComponent<playerHealth>();
  h.decreaseHealth(1);
  // A burst under a held clock (the pause menu) is scaled to nothing: no flash either.
  h.decreaseHealth(0, t.hero().transform().position() + engine::Vec3(3, 0, 0));
  EXPECT_EQ(flash.strength(engine::EdgeFlash::Right), 0) << "no flash for a blow of no damage";
  h.invincible = true;
  h.decreaseHealth(1, t.hero().transform().position() + engine::Vec3(3, 0, 0));
  EXPECT_EQ(flash.strength(engine::EdgeFlash::Right), 0) << "no flash for a blow that does no harm";
  EXPECT_EQ(flash.strength(engine::EdgeFlash::Top), 0) << "nor for one without a source";
}

// A hero on either movement kit, with a limb that has a body and a collider, and sensors
// that stay out of the ragdoll.
engine::SceneObject& kitHero(Arena& t, playerHealth::type kind) {
  // playerHealth gathers the limbs when it comes alive, so the limb, the sensors and charType must
  // all be in place before the object is switched on. Anything added later would be missing from
  // its lists.
  auto& h = t.world().create("Kit Hero");
  h.setActive(false);  // switched on once built, as a scene load does
  h.setTag("Player");
  auto& body = h.addComponent<engine::RigidBody>();
  body.setUseGravity(false);
  h.addComponent<engine::CapsuleCollider>();
  // Hulk and Human move with the character kit, the other types with the locomotion kit. The death
  // test splits the types in the same way to know which components to look at.
  if (kind == playerHealth::type::Hulk || kind == playerHealth::type::Human) {
    h.addComponent<kits::CharacterMotor>();
    h.addComponent<kits::CharacterPlayerInput>();
  } else {
    h.addComponent<kits::LocomotionManager>();
    h.addComponent<kits::GroundBehaviour>();
    h.addComponent<kits::FlightBehaviour>();
  }
  h.addComponent<engine::Animator>().controller = {"test.controller.json"};
  h.addComponent<game::charCombat>();
  auto& limb = t.world().create("Limb", &h);
  limb.addComponent<engine::RigidBody>().setUseGravity(false);
  limb.addComponent<engine::BoxCollider>();
  // Tagged trigger colliders under the hero, as a hit or footstep detector would be. They sit
  // beside the limb so that the test can tell whether the gathering passes them over.
  for (const char* tag : {"hitbox", "pickTrigger", "footstep"}) {
    auto& sensor = t.world().create(tag, &h);
    sensor.setTag(tag);
    sensor.addComponent<engine::BoxCollider>().setTrigger(true);
  }
  h.addComponent<playerHealth>().charType = kind;
  h.setActive(true);
  return h;
}

// Runs two types for each kit. Alive, the hero's own body and capsule are in use and the limb is
// kinematic with its collider off; death swaps the two.
TEST(PlayerHealth, DeathRagdollsTheHeroAndSwitchesOffHisKit) {
  for (auto kind : {playerHealth::type::Hulk, playerHealth::type::Human, playerHealth::type::IronMan,
                    playerHealth::type::Ninja}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Arena t;
    t.start();
    auto& h = kitHero(t, kind);
    auto& health = *h.getComponent<playerHealth>();
    auto* limb = t.world().find("Limb");
    // Only the limb's body and collider may be listed. The hero's own body and capsule are left
    // out, since they are switched the opposite way at death.
    ASSERT_EQ(health.ragdollObject.size(), 1u);
    ASSERT_EQ(health.colliderObject.size(), 1u) << "sensors stay out";
    EXPECT_TRUE(limb->getComponent<engine::RigidBody>()->isKinematic());
    EXPECT_FALSE(limb->getComponent<engine::BoxCollider>()->enabled());
    t.frames(2);

    // 20 times 5 is exactly his 100 health. No frame follows, so the whole switch to the ragdoll
    // has to happen inside this call.
    health.decreaseHealth(20);
    EXPECT_FALSE(limb->getComponent<engine::RigidBody>()->isKinematic());
    EXPECT_TRUE(limb->getComponent<engine::BoxCollider>()->enabled());
    EXPECT_TRUE(h.getComponent<engine::RigidBody>()->isKinematic());
    EXPECT_FALSE(h.getComponent<engine::CapsuleCollider>()->enabled());
    EXPECT_FALSE(h.getComponent<engine::Animator>()->enabled());
    EXPECT_FALSE(h.getComponent<game::charCombat>()->enabled());
    // Death leaves the sensors as they were: outside the lists, they are neither switched on nor
    // off with the limbs.
    for (const char* tag : {"hitbox", "pickTrigger", "footstep"})
      EXPECT_TRUE(t.world().find(tag)->getComponent<engine::BoxCollider>()->enabled()) << tag;
    const bool standard = kind == playerHealth::type::Hulk || kind == playerHealth::type::Human;
    if (standard) {
      EXPECT_FALSE(h.getComponent<kits::CharacterMotor>()->enabled());
      EXPECT_FALSE(h.getComponent<kits::CharacterPlayerInput>()->enabled());
    } else {
      EXPECT_FALSE(h.getComponent<kits::LocomotionManager>()->enabled());
      EXPECT_FALSE(h.getComponent<kits::GroundBehaviour>()->enabled());
      EXPECT_FALSE(h.getComponent<kits::FlightBehaviour>()->enabled());
    }
  }
}

// The hurt sound plays on the hero's own source, which his template brings; a hero without
// one is a content fault, reported once, and no source is made for him behind its back.
TEST(PlayerHealth, TheHurtSoundPlaysOnTheHerosSourceAndAMissingOneIsReportedOnce) {
  for (const bool withSource : {true, false}) {
    SCOPED_TRACE(withSource ? "with a source" : "without one");
    Arena t;
    t.content.write("sounds/hurt.wav", testing_support::silentWav(8000));
    t.start();
    auto& hero = t.hero();
    if (!withSource) hero.removeComponent(*hero.getComponent<engine::AudioSource>());
    auto& h = *hero.getComponent<playerHealth>();
    h.hurtSound = {"sounds/hurt.wav"};
    // With no gap, all three hurts try to play the sound. Otherwise a single warning could mean
    // just that the later hurts were held back.
    h.hurtSoundGap = 0;
    t.frames(1);
    // Marks the end of the log, so only lines written by the hurts below are counted.
    const std::size_t since = t.rt->log().size();
    for (int i = 0; i < 3; ++i) {
      h.decreaseHealth(1, hero.transform().position() + engine::Vec3(0, 0, 3));
      t.frames(1);
    }
    const auto lines = t.rt->log().lines(since);
    // Compares whole lines, so the wording here must match the message in playerHealth to the
    // letter.
    const auto warned = std::count(lines.begin(), lines.end(),
                                   "playerHealth on 'Hero': no AudioSource for the hurt sound; add one to the hero's template");
    auto* source = hero.getComponent<engine::AudioSource>();
    if (withSource) {
      ASSERT_NE(source, nullptr);
      EXPECT_GT(source->oneShotsPlaying(), 0);
      EXPECT_EQ(warned, 0);
    } else {
      EXPECT_EQ(source, nullptr) << "none added at run time";
      EXPECT_EQ(warned, 1) << "three hurts, one warning";
      EXPECT_FLOAT_EQ(h.currentHealth, 85) << "the hurt itself is the same";
    }
  }
}

// The component switches itself off once it has reported, so enabled() stands in for the report.
// Death itself is immediate; only the report waits for the update.
TEST(PlayerHealth, ReportsTheLossOnceAtTheNextFrameUpdate) {
  Arena t;
  t.start();
  auto& h = *t.hero().getComponent<playerHealth>();
  t.frames(1);
  h.decreaseHealth(20);
  EXPECT_TRUE(h.enabled()) << "the report waits for the frame update";
  t.frames(1);
  EXPECT_FALSE(h.enabled()) << "reported, then switched off";
  h.decreaseHealth(10);  // the corpse still takes hits
  // Health goes from 0 to -50, as the multiplier still applies to a corpse. The component must
  // stay off through these frames, or the loss would be reported again.
  t.frames(3);
  EXPECT_FLOAT_EQ(h.currentHealth, -50);
  EXPECT_FALSE(h.enabled()) << "nothing reports again";
}

TEST(PlayerHealth, FindsTheHealthBarByTagAndFillsItFromTheNextFrame) {
  Arena t;
  t.start();
  auto& h = *t.hero().getComponent<playerHealth>();
  t.frames(3);  // no bar: the game runs without one
  // Created after the hero has already run three frames, so the search for the tag has to go on
  // after his start.
  auto& barObject = t.world().create("Bar");
  barObject.setTag("healthBar");
  auto& bar = barObject.addComponent<engine::UiImage>();
  // 5 times 5 takes 25 of 100, hence the fill of 0.75. The first frame only finds the bar and
  // leaves it at 1; the second draws the value.
  h.decreaseHealth(5);
  t.frames(1);
  EXPECT_EQ(h.healthBar.get(), &bar);
  EXPECT_FLOAT_EQ(bar.fillAmount(), 1) << "found this frame, drawn from the next";
  t.frames(1);
  EXPECT_FLOAT_EQ(bar.fillAmount(), 0.75f);
}

// Under 30 % the bar pulses: its fill brightens and its back glows red, twice a second;
// healed above it, both are their own colours again.
TEST(PlayerHealth, LowHealthPulsesTheBarAndItsBack) {
  Arena t;
  t.start();
  auto& h = *t.hero().getComponent<playerHealth>();
  auto& back = t.world().create("Bar Back").addComponent<engine::UiImage>();
  back.colour = {0.1f, 0.1f, 0.12f, 0.9f};
  // The bar is a child of its back. The test never hands the back to playerHealth, so this parent
  // link is what connects the two.
  auto& barObject = t.world().create("Bar", &back.object());
  barObject.setTag("healthBar");
  auto& bar = barObject.addComponent<engine::UiImage>();
  bar.colour = {0.85f, 0.15f, 0.15f, 1};
  // Copies, not references: the pulse overwrites both colours, and the originals are needed for
  // the comparison at the end.
  const engine::Color ownBar = bar.colour, ownBack = back.colour;
  t.frames(2);
  h.decreaseHealth(10);  // 50 of 100 left
  t.frames(30);
  EXPECT_EQ(h.lowHealthPulse(), 0);
  EXPECT_EQ(bar.colour, ownBar);
  // 6 times 5 takes 30 and leaves 20, below the 30 % limit, while the 50 before it was above and
  // must not pulse.
  h.decreaseHealth(6);  // 20 left
  // Each starts at the far end of its range, so the checks pass only if the pulse really came near
  // both 0 and 1 during the beat.
  float low = 1, high = 0, reddest = 0;
  for (int f = 0; f < 30; ++f) {  // half a second: one whole beat
    t.frames(1);
    low = std::min(low, h.lowHealthPulse());
    high = std::max(high, h.lowHealthPulse());
    reddest = std::max(reddest, back.colour.r);
  }
  EXPECT_LT(low, 0.1f);
  EXPECT_GT(high, 0.9f);
  EXPECT_GT(reddest, 0.4f) << "the back glows red";
  EXPECT_EQ(bar.colour.a, ownBar.a);
  // Set directly, since the hero only has to be above the limit. One frame must bring back the
  // exact colours, with no rest of the glow.
  h.currentHealth = 80;
  t.frames(1);
  EXPECT_EQ(bar.colour, ownBar);
  EXPECT_EQ(back.colour, ownBack);
}

TEST(EnableProjection, SetsEveryJointBelowButItsOwnAndLogsEachSetting) {
  Arena t;
  t.start();
  auto& root = t.world().create("Doll");
  // Kept inactive while the flags are set, because the component gathers the joints and applies
  // its settings as soon as it comes alive.
  root.setActive(false);
  root.addComponent<engine::RigidBody>();
  root.addComponent<engine::CharacterJoint>();
  for (const char* name : {"Arm", "Leg"}) {
    auto& limb = t.world().create(name, &root);
    limb.addComponent<engine::RigidBody>();
    // Starts at the opposite of what is asked for, so a true afterwards must have come from the
    // component.
    limb.addComponent<engine::CharacterJoint>().setEnableProjection(false);
  }
  auto& p = root.addComponent<game::enableProjection>();
  p.setProjection = true;
  p.setCollision = false;
  p.setPreprocessing = true;
  const std::size_t since = t.rt->log().size();
  root.setActive(true);

  ASSERT_EQ(p.joints.size(), 2u);
  EXPECT_FALSE(root.getComponent<engine::CharacterJoint>()->enableProjection()) << "its own joint is left alone";
  for (auto& j : p.joints) {
    EXPECT_TRUE(j->enableProjection());
    EXPECT_FALSE(j->enableCollision());
    EXPECT_TRUE(j->enablePreprocessing());
  }
  // The order counts: limbs as they were created, and for each one projection, collision, then
  // preprocessing. The log must hold nothing else since the mark, so an extra line during
  // activation fails too.
  const std::vector<std::string> expected = {
      "Arm Projection is set to true.", "Arm EnableCollisions is set to false.", "Arm Preprocessing is set to true.",
      "Leg Projection is set to true.", "Leg EnableCollisions is set to false.", "Leg Preprocessing is set to true."};
  EXPECT_EQ(t.rt->log().lines(since), expected);

  // Switching on again gathers the joints a second time. The list has to be emptied first, or it
  // would hold 4 entries instead of 2.
  p.setEnabled(false);
  p.setEnabled(true);
  EXPECT_EQ(p.joints.size(), 2u) << "rebuilt, not appended";
}

// Fallen through a gap under the city (or off its edge), he is put back on its nearest
// street, at rest, instead of falling for ever.
TEST(PlayerHealth, AHeroBelowTheCityIsPutBackOnItsStreets) {
  Arena t;
  t.start();
  auto& city = t.world().create("City");
  // The generator builds when it comes alive, so its fields must be set while the city is still
  // off.
  city.setActive(false);
  auto& gen = city.addComponent<kits::CityGenerator>();
  gen.blocksX = 1;
  gen.blocksZ = 1;
  gen.parkedCarDensity = 0;
  city.setActive(true);
  ASSERT_TRUE(gen.built());
  auto* nav = t.rt->service<engine::NavigationService>();
  // Baked after the build, so that there are streets to bake. The first half of the condition
  // stops the test if the service is absent, before bake() is called on it.
  ASSERT_TRUE(nav && nav->bake());
  auto& h = t.hero();
  t.frames(1);
  // The hero has no gravity, so he stays at exactly -2 unless something moves him. Being slightly
  // under the road must not trigger the rescue.
  h.transform().setPosition({5, -2, 5});  // a step below the road: left alone
  t.frames(1);
  EXPECT_FLOAT_EQ(h.transform().position().y, -2);
  h.transform().setPosition({30, -40, 30});  // past the open ground and far below
  // Gives him a fall to lose: if only his position were put back, this speed would carry him
  // straight down again, and the velocity check below would fail.
  h.getComponent<engine::RigidBody>()->setVelocity({0, -30, 0});
  t.frames(1);
  const engine::Vec3 at = h.transform().position();
  // The city is centred on the origin, so half its size bounds both coordinates.
  const float edge = gen.citySize().x / 2;
  EXPECT_LE(std::abs(at.x), edge);
  EXPECT_LE(std::abs(at.z), edge);
  EXPECT_NEAR(at.y, 0.05f, 0.3f) << "on the road";
  EXPECT_FLOAT_EQ(h.getComponent<engine::RigidBody>()->velocity().y, 0);
  EXPECT_TRUE(t.rt->log().contains("The hero fell below the city; put back on the street."));
}

}  // namespace
