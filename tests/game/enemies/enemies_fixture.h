#pragma once
// Soldiers, robots and civilians built in code on the fighting arena: a floating hero with
// health, and NPCs whose parts the behaviours under test need.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/particle_system.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/robot_ai.h"
#include "game/enemies/wandering_ai.h"
#include "tests/game/hero/fighting_fixture.h"

namespace enemies_test {

// Layer 2 of the super soldier: the trigger opens a charge, then the blow, then rest.
inline const char* kSoldierController = R"({
  "parameters": [{"name": "fire", "type": "bool"}, {"name": "attack1", "type": "trigger"},
                 {"name": "movement", "type": "float"}, {"name": "fallback", "type": "bool"}],
  "layers": [
    {"name": "Base", "weight": 1, "bones": "all", "defaultState": "idle", "states": [{"name": "idle", "length": 1}]},
    {"name": "Fire", "weight": 1, "bones": "all", "defaultState": "none", "states": [{"name": "none", "length": 1}]},
    {"name": "Super", "weight": 1, "bones": "all", "defaultState": "none",
     "states": [{"name": "none", "length": 1}, {"name": "attack_1_idle", "length": 1},
                {"name": "Attack1", "length": 1}],
     "transitions": [
       {"from": "none", "to": "attack_1_idle", "conditions": [{"param": "attack1"}]},
       {"from": "attack_1_idle", "to": "Attack1", "exitTime": 1.0},
       {"from": "Attack1", "to": "none", "exitTime": 1.0}]}
  ]
})";

struct Field : fighting_test::Arena {
  Field() { content.write("soldier.controller.json", kSoldierController); }
  explicit Field(const std::string& project) : Arena(project) {
    content.write("soldier.controller.json", kSoldierController);
  }

  // A hero at `at` that does not move and survives whatever it takes; its losses are
  // counted in units of one incoming amount (multiplier 1).
  game::playerHealth& standingHero(engine::Vec3 at) {
    auto& h = hero();
    h.transform().setPosition(at);
    h.getComponent<engine::RigidBody>()->setKinematic(true);
    auto& health = *h.getComponent<game::playerHealth>();
    health.damageMultiplier = 1;
    health.currentHealth = 1e7f;
    return health;
  }
  static float lost(const game::playerHealth& h) { return 1e7f - h.currentHealth; }

  // A soldier at the origin facing +Z, with a gun at chest height and a muzzle flash.
  game::enemyAI& soldier(game::enemyAI::enemyTypes kind = game::enemyAI::enemyTypes::humanoid,
                         engine::Vec3 at = {0, 0, 0}) {
    auto& s = world().create("Soldier");
    s.setActive(false);
    s.setTag("Enemy");
    s.setLayer(9);
    s.transform().setPosition(at);
    s.addComponent<engine::RigidBody>().setUseGravity(false);
    s.addComponent<engine::CapsuleCollider>();
    s.addComponent<engine::NavAgent>();
    s.addComponent<game::CharHealth>().charType = game::CharHealth::type::Enemy;
    auto& anim = s.addComponent<engine::Animator>();
    anim.controller = {"soldier.controller.json"};
    auto& gun = world().create("Gun", &s);
    gun.transform().setLocalPosition({0, 0, 0.6f});
    auto& flash = world().create("Flash", &gun).addComponent<engine::ParticleSystem>();
    auto& ai = s.addComponent<game::enemyAI>();
    ai.enemyType = kind;
    ai.enemyParameter.bulletPosition = &gun;
    ai.enemyParameter.muzzle = &flash;
    ai.enemyParameter.anim = &anim;
    ai.aimLayer = rt->content().project().layerMask({"Player"});
    ai.superSoldierParameters.tags = {"Player"};
    s.setActive(true);
    return ai;
  }

  void enter(game::enemyAI& ai, engine::SceneObject& h) {
    ai.onTriggerEnter(*h.getComponent<engine::Collider>());
  }

  std::vector<std::string> logSince(std::size_t since) const { return rt->log().lines(since); }
  static int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  engine::NavigationService& nav() { return *rt->service<engine::NavigationService>(); }
  // A flat 60 × 60 m floor around the origin.
  void bakeFloor() {
    std::vector<float> v = {-30, 0, -30, 30, 0, -30, 30, 0, 30, -30, 0, 30};
    std::vector<int> tri = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(nav().bake(v, tri));
  }
  double now() const { return rt->time().time(); }
};

}  // namespace enemies_test
