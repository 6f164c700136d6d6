#pragma once
// NPC health, on the NPC's object. The hero's attacks, the lion, the player's effects and
// the super soldier's area attack call decreaseHealth; an enemy or robot that dies adds
// `score` to the level objective's `scores`.
#include <cstdint>

#include "engine/core/component.h"

namespace game {

class CharHealth : public engine::Component {
 public:
  bool dead = false;
  bool invincible = false;  // the super soldier while it charges its attack
  std::int32_t score = 20;

  static void describe(engine::TypeBuilder<CharHealth>& t) {
    t.field("dead", &CharHealth::dead).field("invincible", &CharHealth::invincible).field("score", &CharHealth::score);
  }

  void decreaseHealth(float damage);
  void decreaseHealthForce(float damage);
};

}  // namespace game
