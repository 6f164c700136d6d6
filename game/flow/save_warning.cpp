/*
 * Each update asks the prefs for an unreported save failure, shows it on the label and restarts
 * the countdown that hides it.
 */
#include "game/flow/save_warning.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

namespace game {

void saveWarning::onUpdate() {
  engine::Text* text = label.get();
  if (!text) return;
  if (std::string why = runtime().prefs().unreportedSaveFailure(); !why.empty()) {
    text->text = before + why + after;
    text->object().setActive(true);
    left_ = showFor;
    log("Told the player: " + text->text);
    return;
  }
  // Nothing is counting down.
  if (left_ <= 0) return;
  left_ -= runtime().time().unscaledDeltaTime();
  if (left_ <= 0) text->object().setActive(false);
}

}  // namespace game
