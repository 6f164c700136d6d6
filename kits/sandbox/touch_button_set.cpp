/*
 * Gives the touch controls the list of button ids on enable, logging each one they hand back, and
 * restores the default buttons on disable.
 */
#include "kits/sandbox/touch_button_set.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"

namespace kits {

void TouchButtonSet::onEnable() {
  if (!world().runtime()) return;
  for (const auto& id : runtime().input().touchControls().setShownButtons(shown))
    log("TouchButtonSet on '" + object().name() + "': shown: no touch button '" + id + "' in content/input.json");
}

void TouchButtonSet::onFieldsChanged() {
  // While not live, a new list waits for the next onEnable.
  if (isLive()) onEnable();
}

void TouchButtonSet::onDisable() {
  if (world().runtime()) runtime().input().touchControls().showDefaultButtons();
}

}  // namespace kits
