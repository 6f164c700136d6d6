// The hero's attacks: strikes timed on the animation, cooldowns, the fire breath's fuel,
// area damage per collider and the lion phase.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/particle_system.h"
#include "engine/ui/ui_image.h"
#include "engine/audio/audio_source.h"
#include "kits/camera/orbit_camera.h"
#include "kits/character/character_motor.h"
#include "tests/game/hero/fighting_fixture.h"
#include "tests/support/silent_wav.h"

namespace {

using fighting_test::Arena;
using game::CharHealth;

// Presses the lion key with the lion ready; the lion once it is out (within 2 s), or null.
engine::SceneObject* launchLion(Arena& t) {
  t.press('l');
  engine::SceneObject* lion = nullptr;
  // Looks after each frame and stops at the first one that shows the lion, so a caller can take
  // the time right afterwards as the moment of the launch.
  for (int f = 0; f < 120 && !lion; ++f) {
    t.frames(1);
    lion = t.world().find("Lion");
  }
  return lion;
}

TEST(CharCombat, StrikesLandOnceOnTheFirstFrameAtTheImpactPoint) {
  // Impact and effect are normalized times of the state on animator layer 1: 0.45 means 45 % of
  // the clip has run.
  struct Case {
    int key;
    const char* state;
    float impact;
    float effect;  // when the effect appears (the punch's comes before its blow)
  } cases[] = {{'k', "jumpAttack", 0.45f, 0.45f}, {'x', "punch", 0.35f, 0.1f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    Arena t;
    t.start();
    auto& hero = t.hero();
    auto& npc = t.npc(CharHealth::type::Enemy);
    // Far more health than one blow of 100 takes, so the NPC survives and a second blow would show
    // as a further loss.
    npc.getComponent<CharHealth>()->maxHealth = 1000;
    npc.getComponent<CharHealth>()->currentHealth = 1000;
    t.frames(2);
    auto* anim = hero.getComponent<engine::Animator>();
    auto* fist = t.world().find("Fist");

    t.press(c.key);
    float before = 0;  // normalized time the sequence saw: the last frame's animation
    int blows = 0, effectFrames = 0;
    for (int f = 0; f < 120; ++f) {
      const bool inState = anim->currentStateName(1) == c.state;
      // Read before the frame runs, because the attack sequence works with the animation as the
      // last frame left it. Outside the state the value is -1, so a blow landing there fails the
      // check against the impact.
      const float seen = inState ? anim->normalizedTime(1) : -1;
      const float health = npc.getComponent<CharHealth>()->currentHealth;
      const bool hadEffect = t.world().find("Fx") != nullptr;
      t.frames(1);
      const bool hasEffect = t.world().find("Fx") != nullptr;
      // Counts the change from absent to present; an effect that stays for several frames is
      // counted once.
      if (hasEffect && !hadEffect) {
        ++effectFrames;
        EXPECT_GE(seen, c.effect);
        EXPECT_LT(before, c.effect);
      }
      // `seen` at or past the impact and `before` still short of it pin the blow to the first
      // frame that crosses the point. For the punch, readings of 0.34 and then 0.36 would pass.
      if (npc.getComponent<CharHealth>()->currentHealth < health) {
        ++blows;
        EXPECT_GE(seen, c.impact) << "not before the impact frame";
        EXPECT_LT(before, c.impact) << "on the first frame past it";
      }
      before = seen;
    }
    EXPECT_EQ(blows, 1);
    EXPECT_EQ(effectFrames, 1);
    EXPECT_FLOAT_EQ(npc.getComponent<CharHealth>()->currentHealth, 900);
    if (c.key == 'x') {
      ASSERT_NE(fist->findChild("Fx"), nullptr) << "the punch effect follows the fist";
    }
  }
}

TEST(CharCombat, CooldownsStartFullExceptTheLionAndDropPressesWhileCharging) {
  Arena t;
  t.start();
  auto& hero = t.hero();
  auto& combat = *hero.getComponent<game::charCombat>();
  // Creates an image, hands it to the combat's slot and returns it for reading. The slots are
  // filled before the first frame, so the gauges show the starting charge.
  auto gauge = [&](engine::Ref<engine::UiImage>& slot, const char* name) -> engine::UiImage& {
    auto& img = t.world().create(name).addComponent<engine::UiImage>();
    slot = &img;
    return img;
  };
  auto& jump = gauge(combat.jumpAttackFill, "jumpGauge");
  auto& punch = gauge(combat.punchAttackFill, "punchGauge");
  auto& fuel = gauge(combat.fireBreathingFill, "fuelGauge");
  auto& lion = gauge(combat.lionAttackFill, "lionGauge");
  t.frames(1);
  EXPECT_FLOAT_EQ(jump.fillAmount(), 1);
  EXPECT_FLOAT_EQ(punch.fillAmount(), 1);
  EXPECT_FLOAT_EQ(fuel.fillAmount(), 1);
  EXPECT_NEAR(lion.fillAmount(), 0.5f, 0.01f);

  t.press('l');  // the lion is ready only after 5 s
  // One second is well short of the 5 s the lion still needs, so the press must have no effect.
  t.frames(60);
  EXPECT_EQ(t.world().find("Lion"), nullptr);

  auto& npc = t.npc(CharHealth::type::Enemy);
  auto& health = *npc.getComponent<CharHealth>();
  health.maxHealth = health.currentHealth = 1000;
  combat.force = 0;  // keep the NPC in reach of the next blow
  t.press('x');
  t.frames(30);
  EXPECT_FLOAT_EQ(health.currentHealth, 900);
  // The punch has emptied its gauge, and half a second has refilled less than a tenth of it.
  EXPECT_LT(punch.fillAmount(), 0.1f);
  t.press('x');  // charging: dropped
  // Waits out the cooldown with no key pressed. Health still at 900 shows the dropped press was
  // not queued, and the punch after it shows the cooldown really is over.
  t.frames(11 * 60);  // past the cooldown: a dropped press is not replayed
  EXPECT_FLOAT_EQ(health.currentHealth, 900);
  t.press('x');
  t.frames(30);
  EXPECT_FLOAT_EQ(health.currentHealth, 800);
}

TEST(CharCombat, AnAttackCutShortByAnotherDoesNotLandWithTheNextOfItsKind) {
  // A punch cut off by a jump attack before its blow never reaches its impact; the next
  // punch must strike once, not once for itself and once for the one that was cut.
  Arena t;
  t.start();
  auto& hero = t.hero();
  auto& combat = *hero.getComponent<game::charCombat>();
  combat.force = 0;  // keep the NPC in reach
  auto& npc = t.npc(CharHealth::type::Enemy);
  auto& health = *npc.getComponent<CharHealth>();
  health.maxHealth = health.currentHealth = 1000;
  t.frames(2);
  auto* anim = hero.getComponent<engine::Animator>();

  t.press('x');
  // Long enough to enter the punch state but short of its impact at 0.35, so the jump attack cuts
  // it off before the blow.
  t.frames(3);
  ASSERT_EQ(anim->currentStateName(1), "punch");
  t.press('k');
  t.frames(120);
  EXPECT_FLOAT_EQ(health.currentHealth, 900) << "the jump attack alone";

  // Refilled by hand, so that the second punch can start without waiting for the cooldown.
  combat.timerPunchAttack = combat.maxTimerPunchAttack;
  // The cut punch may have left an effect on the fist, so the count is compared with this number
  // and not with zero.
  const std::size_t effectsBefore = hero.findChild("Fist")->children().size();
  t.press('x');
  // A sequence left over from the cut punch would strike along with this one and bring the health
  // to 700 instead of 800.
  t.frames(60);
  EXPECT_FLOAT_EQ(health.currentHealth, 800) << "one blow for one punch";
  EXPECT_EQ(hero.findChild("Fist")->children().size(), effectsBefore + 1) << "one effect for one punch";
}

TEST(CharCombat, FireBurnsWhileTheRoarLastsAndTheFuelRunsBelowZero) {
  Arena t;
  t.start();
  auto& hero = t.hero();
  auto& combat = *hero.getComponent<game::charCombat>();
  auto& fire = t.world().create("Fire", &hero).addComponent<engine::ParticleSystem>();
  // Kept from starting on its own, so that `isPlaying` tells only what the fire breath does.
  fire.playOnStart = false;
  combat.fireBreathing = &fire;
  t.frames(2);

  // Held down, not tapped, for the full 15 s of the loop. Two frames have run before it, which is
  // where `pressed` takes its 2/60 s from.
  t.input().setKey('r', true);
  double firstFire = -1, lastFire = -1;
  for (int f = 0; f < 15 * 60; ++f) {
    t.frames(1);
    if (fire.isPlaying()) {
      if (firstFire < 0) firstFire = t.rt->time().time();
      lastFire = t.rt->time().time();
    }
  }
  const double pressed = 2.0 / 60;
  // A fifth of the 1.2 s roar is 0.24 s; the two checks allow from 0.19 s to 0.34 s.
  EXPECT_GT(firstFire - pressed, 0.2 * 1.2 - 0.05) << "not before the roar has run a fifth";
  EXPECT_LT(firstFire - pressed, 0.2 * 1.2 + 0.1);
  EXPECT_NEAR(lastFire - pressed, 10, 0.1) << "until the fuel is gone";
  EXPECT_FALSE(fire.isPlaying());
  // The fuel lasts 10 s but keeps falling while the key is held: 10 - 15 = -5. The refill
  // therefore has to make up that debt first.
  EXPECT_NEAR(combat.timerFireBreathing, -5, 0.05);
  EXPECT_TRUE(hero.getComponent<engine::Animator>()->getBool("roar")) << "the roar goes on without fire";

  t.input().setKey('r', false);
  // From -5, 14 s of refilling reach about 9, still short of the full 10. The 62 frames after it
  // pass the mark, and the refill then stops within one frame's step of the maximum.
  t.frames(14 * 60);
  EXPECT_LT(combat.timerFireBreathing, combat.maxFireBreathing);
  t.frames(60 + 2);
  EXPECT_GE(combat.timerFireBreathing, combat.maxFireBreathing) << "about 15 s to refill";
  EXPECT_LT(combat.timerFireBreathing, combat.maxFireBreathing + 0.02f);
}

TEST(CharCombat, AreaDamageReachesAnNpcOncePerColliderAndCreditsOneKill) {
  // Two colliders mean two calls of 100. With 1000 health 800 is left and nothing is scored. With
  // 100 the first call kills and the second still takes health, down to -100, but the kill's score
  // of 20 is given once.
  struct Case {
    float health;
    float left;
    int score;
  } cases[] = {{1000, 800, 0}, {100, -100, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.health);
    Arena t;
    t.start();
    auto& objective = t.objective();
    auto& hero = t.hero();
    auto& npc = t.world().create("Npc");
    npc.setTag("Enemy");
    npc.transform().setPosition({1, 0, 0});
    npc.addComponent<engine::RigidBody>().setUseGravity(false);
    npc.addComponent<engine::CapsuleCollider>();
    npc.addComponent<engine::SphereCollider>().setTrigger(true);  // a second collider of the root
    auto& health = npc.addComponent<CharHealth>();
    health.charType = CharHealth::type::Enemy;
    health.maxHealth = c.health;
    health.currentHealth = c.health;
    t.frames(1);
    // Called directly, without a key or an animation, with the NPC 1 m from the centre and so
    // inside the radius of 3.
    hero.getComponent<game::charCombat>()->ExplosionDamage({0, 0, 0}, 3, 500);
    EXPECT_FLOAT_EQ(health.currentHealth, c.left) << "two calls of 100";
    EXPECT_EQ(objective.scores, c.score) << "one kill, one score";
  }
}

// A blow that hurts a living NPC shoves it away from the blow and sounds a thud; one that
// reaches only a corpse does neither. The slam also shakes the camera.
TEST(CharCombat, ABlowShovesAndSoundsOnTheLivingAndTheSlamShakesTheCamera) {
  Arena t;
  // Written before the start, so that the file is in the content folder when the runtime opens it.
  t.content.write("sounds/hit.wav", testing_support::silentWav(8000));
  t.start();
  auto& hero = t.hero();
  auto& combat = *hero.getComponent<game::charCombat>();
  combat.hitSound = {"sounds/hit.wav"};
  auto& npc = t.npc(CharHealth::type::Enemy, {0, 0, 1.5f}, "Struck");
  npc.getComponent<CharHealth>()->maxHealth = npc.getComponent<CharHealth>()->currentHealth = 1000;
  auto* motor = &npc.addComponent<kits::CharacterMotor>();
  auto& cam = t.world().create("Main Camera").addComponent<kits::OrbitCamera>();
  t.frames(2);
  // The force is 0, so the shove measured on the motor comes from the blow itself and not from the
  // explosion force.
  combat.ExplosionDamage(hero.transform().position(), 3, 0);
  EXPECT_GT(motor->knock().z, 2.5f) << "away from the hero, along +Z";
  EXPECT_NEAR(motor->knock().x, 0, 1e-3f);
  auto* voice = hero.getComponent<engine::AudioSource>();
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->oneShotsPlaying(), 1) << "the thud";
  EXPECT_EQ(cam.trauma(), 0) << "a punch's blow does not shake";

  auto& corpse = t.npc(CharHealth::type::Enemy, {0, 0, -20}, "Corpse");
  t.frames(30);
  corpse.getComponent<CharHealth>()->decreaseHealth(1000);
  t.frames(10);
  // Silences the earlier thud, so that the count below starts at zero. The radius of 1 around the
  // corpse keeps the first NPC, some 20 m away, out of this blow.
  voice->stop();
  combat.ExplosionDamage(corpse.transform().position(), 1, 0);
  EXPECT_EQ(voice->oneShotsPlaying(), 0) << "nothing living was hurt";

  t.press('k');
  // The shake is read after each frame and its peak kept, since it lasts only a moment; the tenth
  // of slack below allows for what fades before the reading.
  float most = 0;
  for (int f = 0; f < 90; ++f) {
    t.frames(1);
    most = std::max(most, cam.trauma());
  }
  EXPECT_GT(most, combat.slamShake * 0.9f) << "the slam shook it";
}

// The blast is centred on the hero where he stands in the world, whatever carries him.
TEST(CharCombat, TheJumpAttackAndThePunchStrikeAroundTheHerosWorldPosition) {
  for (const int key : {'k', 'x'}) {
    SCOPED_TRACE(static_cast<char>(key));
    Arena t;
    t.start();
    auto& carrier = t.world().create("Heroes");
    carrier.transform().setPosition({20, 0, 0});
    auto& hero = t.hero();
    // False keeps the local position as it is, so the hero moves to the carrier's 20 m. Local and
    // world position now differ, and each has an NPC next to it: one 1 m from the hero, the other
    // 19.5 m away but 0.5 m from where the local position would point.
    hero.setParent(&carrier, false);  // local (0, 0, 0): 20 m from the world's origin
    auto& beside = t.npc(CharHealth::type::Enemy, {21, 0, 0}, "Beside");
    auto& atOrigin = t.npc(CharHealth::type::Enemy, {0.5f, 0, 0}, "At the origin");
    t.frames(2);
    t.press(key);
    t.frames(90);
    EXPECT_TRUE(beside.getComponent<CharHealth>()->dead) << "1 m from the hero";
    EXPECT_FALSE(atOrigin.getComponent<CharHealth>()->dead) << "where his local position points";
  }
}

TEST(CharCombat, AreaDamageReleasesAndPushesTheHitBodyButNotAKinematicChild) {
  Arena t;
  t.start();
  auto& hero = t.hero();
  auto& crate = t.world().create("Crate");
  crate.setTag("Enemy");
  crate.transform().setPosition({1, 0, 0});
  auto& body = crate.addComponent<engine::RigidBody>();
  // Kinematic bodies do not answer to forces, so the crate can be pushed only once the blast has
  // released it. With gravity off, the speed it gets comes from the blast alone.
  body.setKinematic(true);
  body.setUseGravity(false);
  crate.addComponent<engine::SphereCollider>();
  // Has a body but no collider of its own, so the blast meets it only as a child of the crate. It
  // must stay kinematic and keep its 0.5 m offset while the crate moves.
  auto& lid = t.world().create("Lid", &crate);
  lid.transform().setLocalPosition({0.5f, 0, 0});
  auto& lidBody = lid.addComponent<engine::RigidBody>();
  lidBody.setKinematic(true);
  lidBody.setUseGravity(false);
  t.frames(1);

  hero.getComponent<game::charCombat>()->ExplosionDamage({0, 0, 0}, 3, 500);
  t.frames(1);
  EXPECT_FALSE(body.isKinematic());
  EXPECT_GT(body.velocity().x, 0.5f) << "pushed away from the centre";
  EXPECT_TRUE(lidBody.isKinematic());
  EXPECT_NEAR(lid.transform().position().x - crate.transform().position().x, 0.5f, 1e-4f) << "the child stays put";
}

TEST(CharCombat, TheLionPhaseEndsWhenTheLionStopsOrAfterFiveSeconds) {
  // Deactivating the lion after 1 s stands in for a strike and must end the phase then. In the
  // other case it is left alone and the 5 s limit ends it.
  struct Case {
    const char* name;
    double deactivateAt;  // seconds after the launch; < 0: never
    double endsAfter;
  } cases[] = {{"strikes", 1.0, 1.0}, {"hits nothing", -1, 5.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Arena t;
    t.start();
    auto& cam = t.world().create("Camera").addComponent<kits::OrbitCamera>();
    auto& hero = t.hero();
    auto& combat = *hero.getComponent<game::charCombat>();
    auto& health = *hero.getComponent<game::playerHealth>();
    auto& spot = t.world().create("LionPos", &hero);
    spot.transform().setLocalPosition({0, 0, 2});
    combat.lionPos = &spot;
    // Charged by hand, because the lion does not start ready.
    combat.timerLionAttack = combat.maxTimerLionAttack;
    // An angle the lion's view has to override; without it the check of the pitch could pass by
    // chance.
    cam.setVerticalAngle(25);  // looking up at the rooftops
    t.frames(1);
    engine::SceneObject* lion = launchLion(t);
    ASSERT_NE(lion, nullptr);
    const double launched = t.rt->time().time();
    EXPECT_TRUE(health.invincible);
    EXPECT_EQ(hero.layer(), 13) << "on the invisible layer";
    EXPECT_EQ(cam.followTarget(), lion);
    // Looking down on the lion, level, whatever the player looked at before.
    t.frames(1);
    EXPECT_FLOAT_EQ(cam.verticalAngle(), combat.lionCameraPitch);
    const engine::Transform& view = cam.transform();
    EXPECT_GT(view.up().y, 0.9f) << "no roll, no flip";
    const engine::Vec3 toLion = glm::normalize(lion->transform().position() - view.position());
    // Half of a 60° view is 30°; 29° leaves one degree of margin.
    EXPECT_GT(glm::dot(toLion, view.forward()), std::cos(glm::radians(29.0f))) << "its feet inside a 60° view";
    health.decreaseHealth(100);
    EXPECT_FLOAT_EQ(health.currentHealth, 100) << "hits during the lion phase are ignored";

    // Moved away from the launch point, so that the hero's landing place shows whether he was put
    // where the lion ended.
    lion->transform().setPosition({4, 0, 7});
    double ended = -1;
    // The end of the phase is read from `invincible` turning false. If that does not happen within
    // 8 s, `ended` stays -1 and the check below fails.
    for (int f = 0; f < 8 * 60 && ended < 0; ++f) {
      if (c.deactivateAt >= 0 && t.rt->time().time() - launched >= c.deactivateAt && lion->activeSelf())
        lion->setActive(false);
      t.frames(1);
      if (!health.invincible) ended = t.rt->time().time() - launched;
    }
    EXPECT_NEAR(ended, c.endsAfter, 0.1);
    EXPECT_EQ(hero.layer(), 8);
    EXPECT_EQ(cam.followTarget(), &hero);
    EXPECT_EQ(cam.targetMaxVerticalAngle(), cam.defaultMaxVerticalAngle()) << "free to look up again";
    EXPECT_LE(cam.verticalAngle(), 0.0f) << "back on the hero from the lion's view, not the sky";
    // Holds for the time limit too: a lion that struck nothing is switched off when the phase
    // ends.
    EXPECT_FALSE(lion->activeSelf());
    const engine::Vec3 p = hero.transform().position();
    EXPECT_NEAR(p.x, 4, 1e-3);
    EXPECT_NEAR(p.z, 7, 1e-3) << "placed where the lion ended";
  }
}

// A lion that struck nothing can end in a building's lot or past the city's edge; the
// hero lands on the nearest walkable ground, and where the lion ended on it, right there.
TEST(CharCombat, TheHeroLandsOnWalkableGroundNearestWhereTheLionEnded) {
  struct Case {
    const char* name;
    engine::Vec3 lionEnds;
    float x, z;
  } cases[] = {{"on the floor", {4, 0, 7}, 4, 7}, {"past its edge", {45, 0, 7}, 30, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Arena t;
    t.start();
    auto& nav = *t.rt->service<engine::NavigationService>();
    // Two triangles, both facing up, form a level floor from -30 to 30 on X and Z. A lion ending
    // at x = 45 is 15 m past its edge, and the nearest floor is at (30, 7).
    ASSERT_TRUE(nav.bake({-30, 0, -30, 30, 0, -30, 30, 0, 30, -30, 0, 30}, {0, 2, 1, 0, 3, 2}));
    t.world().create("Camera").addComponent<kits::OrbitCamera>();
    auto& hero = t.hero();
    auto& combat = *hero.getComponent<game::charCombat>();
    combat.timerLionAttack = combat.maxTimerLionAttack;
    t.frames(1);
    engine::SceneObject* lion = launchLion(t);
    ASSERT_NE(lion, nullptr);
    lion->transform().setPosition(c.lionEnds);
    auto& health = *hero.getComponent<game::playerHealth>();
    // The lion is not deactivated here, so the phase runs to its 5 s limit; 8 s bound the loop,
    // and the assertion below tells the two ways out apart.
    for (int f = 0; f < 8 * 60 && health.invincible; ++f) t.frames(1);
    ASSERT_FALSE(health.invincible) << "the lion phase ended";
    const engine::Vec3 p = hero.transform().position();
    EXPECT_NEAR(p.x, c.x, 0.8f);
    EXPECT_NEAR(p.z, c.z, 0.8f);
  }
}

}  // namespace
