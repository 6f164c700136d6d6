/*
 * Lets a test stage a fight in code instead of loading a scene. Building an Arena writes the
 * controller and two templates into the test content, hero() and npc() then assemble objects that
 * refer to that content by path, and frames() moves the world on. The pieces are tied by strings:
 * the hero's triggers must match parameters in kController, and his "Enemy" filter must match the
 * tag npc() sets. The tests here call start() first, then create their objects.
 */
#pragma once
// A small arena for the fighting tests: a hero with health and attacks on a test
// controller whose combat layer has one state per attack, and NPCs built in code.
#include <string>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"
#include "game/enemies/char_health.h"
#include "game/flow/objective_controller.h"
#include "game/hero/char_combat.h"
#include "game/hero/player_health.h"
#include "tests/game/support/game_runtime.h"

namespace fighting_test {

// Clip-less states: a state's length alone drives its normalized time.
inline const char* kController = R"({
  "parameters": [
    {"name": "punch", "type": "trigger"}, {"name": "jumpAttack", "type": "trigger"},
    {"name": "lionAttack", "type": "trigger"}, {"name": "roar", "type": "bool"},
    {"name": "fallback", "type": "bool"}
  ],
  "layers": [
    {"name": "Base", "weight": 1, "bones": "all", "defaultState": "idle", "states": [{"name": "idle", "length": 1}]},
    {"name": "combat", "weight": 1, "bones": "all", "defaultState": "none",
     "states": [{"name": "none", "length": 1}, {"name": "punch", "length": 0.6},
                {"name": "jumpAttack", "length": 1}, {"name": "roar", "length": 1.2, "loop": true},
                {"name": "lionAttack", "length": 1.2}],
     "transitions": [
       {"from": "any", "to": "jumpAttack", "conditions": [{"param": "jumpAttack"}], "toSelf": true},
       {"from": "any", "to": "punch", "conditions": [{"param": "punch"}], "toSelf": true},
       {"from": "any", "to": "lionAttack", "conditions": [{"param": "lionAttack"}], "toSelf": true},
       {"from": "none", "to": "roar", "conditions": [{"param": "roar", "op": "true"}]},
       {"from": "roar", "to": "none", "conditions": [{"param": "roar", "op": "false"}]},
       {"from": "punch", "to": "none", "exitTime": 1.0},
       {"from": "jumpAttack", "to": "none", "exitTime": 1.0},
       {"from": "lionAttack", "to": "none", "exitTime": 1.0}
     ]}
  ]
})";

// Inherits content, rt, start() and frames() from GameRuntime, so a test holds one object, and a
// second Arena gives it a fresh world and full health.
struct Arena : game_test::GameRuntime {
  explicit Arena(const std::string& project =
                     R"({"scenes": ["a", "b"], "tags": ["Player", "Enemy", "hitbox", "footstep", "pickTrigger", "healthBar"],
                         "layers": {"0": "Default", "8": "Player", "9": "NPC", "13": "invisible"}})")
      : GameRuntime(project) {
    // The paths written here are the ones hero() uses for its Animator and its load() calls, so a
    // renamed file has to be changed in both places.
    content.write("test.controller.json", kController);
    content.write("fx.json", R"({"object": {"name": "Fx"}})");
    content.write("lion.json", R"({"object": {"name": "Lion"}})");
  }

  engine::World& world() { return rt->world(); }
  engine::Input& input() { return rt->input(); }
  engine::Physics& physics() { return *rt->service<engine::Physics>(); }
  // Pairs the path with whatever the content loader returned. Load errors go into a local list
  // that ends with the call, so a test sees only the returned reference.
  engine::TemplateRef load(const std::string& path) {
    std::vector<std::string> errors;
    return {path, rt->content().loadTemplate(path, errors)};
  }

  // A hero at the origin, floating (no gravity) so nothing but the attacks moves him.
  engine::SceneObject& hero() {
    // Created straight into the live world, so the fields below are set after their components
    // were added.
    auto& h = world().create("Hero");
    h.setTag("Player");
    h.setLayer(8);
    auto& body = h.addComponent<engine::RigidBody>();
    body.setUseGravity(false);
    h.addComponent<engine::CapsuleCollider>();
    h.addComponent<engine::AudioSource>();  // as every hero template has, for his blows and his hurt
    h.addComponent<engine::Animator>().controller = {"test.controller.json"};
    auto& combat = h.addComponent<game::charCombat>();
    combat.tags = {"Enemy"};
    combat.radius = 3;
    // These three names must be trigger parameters of kController, where each has a transition
    // from any state into the attack of the same name.
    combat.punchTrigger = "punch";
    combat.jumpAttackTrigger = "jumpAttack";
    combat.lionAttackTrigger = "lionAttack";
    combat.jumpAttackEffect = load("fx.json");
    combat.punchAttackEffect = load("fx.json");
    combat.lionPrefab = load("lion.json");
    auto& fist = world().create("Fist", &h);
    // Local to the hero, so the fist follows him. With him unturned at the origin it is also the
    // world position.
    fist.transform().setLocalPosition({0.3f, 1.2f, 0.5f});
    combat.punchAttackEffectPos = &fist;
    h.addComponent<game::playerHealth>();
    return h;
  }

  // An NPC standing on nothing: its own body floats, its capsule is its only collider.
  engine::SceneObject& npc(game::CharHealth::type kind, engine::Vec3 at = {1, 0, 0}, const char* name = "Npc") {
    auto& n = world().create(name);
    n.setTag("Enemy");
    n.setLayer(9);
    // Placed before the body and the capsule are added, so both start out at this spot. The
    // default spot is 1 unit from the hero, well under his combat radius of 3.
    n.transform().setPosition(at);
    n.addComponent<engine::RigidBody>().setUseGravity(false);
    n.addComponent<engine::CapsuleCollider>();
    n.addComponent<game::CharHealth>().charType = kind;
    return n;
  }

  // Creates a new object on every call, so keep the returned reference instead of calling it
  // again.
  game::objectiveController& objective() {
    return world().create("objectiveController").addComponent<game::objectiveController>();
  }

  // Holds the key for exactly one frame. The release is set after that frame, so game code can see
  // it only in the next one a test runs.
  void press(int key) {
    input().setKey(key, true);
    frames(1);
    input().setKey(key, false);
  }
};

}  // namespace fighting_test
