#pragma once
// Turns its object about the vertical axis: the hero previews on the menu's plinth.
#include "engine/core/component.h"

namespace game {

class turntable : public engine::Component {
 public:
  float speed = 30;  // degrees per game second

  static void describe(engine::TypeBuilder<turntable>& t) { t.field("speed", &turntable::speed); }
  void onUpdate() override;
};

}  // namespace game
