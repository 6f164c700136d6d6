#pragma once
// The hero's health. On the hero's object. The lion phase and the win screen set
// `invincible`; soldiers, robot guns and the enemies' ray effects call decreaseHealth.
#include "engine/core/component.h"

namespace game {

class playerHealth : public engine::Component {
 public:
  bool invincible = false;

  static void describe(engine::TypeBuilder<playerHealth>& t) { t.field("invincible", &playerHealth::invincible); }

  void decreaseHealth(float damage);
};

}  // namespace game
