#pragma once
// Tells the player, once, that their progress could not be saved and why: a strip shown
// for `showFor` seconds of real time (a paused level still counts them down). The store
// tries again at every later save; a run of failures is told once, and a new one after a
// save that worked is told again. In the main menu and the level scene.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"

namespace game {

class saveWarning : public engine::Component {
 public:
  engine::Ref<engine::Text> label;  // hidden until a save fails
  float showFor = 8;
  std::string before = "Your progress could not be saved (";
  std::string after = "). The game keeps trying.";

  static void describe(engine::TypeBuilder<saveWarning>& t) {
    t.field("label", &saveWarning::label)
        .field("showFor", &saveWarning::showFor, {.min = 0.5, .max = 600, .unit = "s"})
        .field("before", &saveWarning::before)
        .field("after", &saveWarning::after);
  }

  void onUpdate() override;

 private:
  float left_ = 0;
};

}  // namespace game
