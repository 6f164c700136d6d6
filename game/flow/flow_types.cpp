/*
 * Ties the flow component classes to the text names under which scenes refer to them, through one
 * call that fills the registry it is given.
 */
#include "game/flow/flow_types.h"

#include "engine/scene/registry.h"
#include "game/flow/controls_hint.h"
#include "game/flow/enemy_groups.h"
#include "game/flow/entry_screens.h"
#include "game/flow/objective_controller.h"
#include "game/flow/save_warning.h"
#include "game/flow/touch_controls_panel.h"
#include "game/flow/ui_controller.h"

namespace game {

void registerFlowTypes(engine::Registry& r) {
  // The string has to stay as scenes spell it; the C++ class can be renamed without touching it.
  r.add<objectiveController>("objectiveController");
  r.add<uiController>("uiController");
  r.add<enemyContainer>("enemyContainer");
  r.add<cullChilds>("cullChilds");
  r.add<ConsentScreen>("ConsentScreen");
  r.add<loading_Main>("loading_Main");
  r.add<entryChooser>("entryChooser");
  r.add<ManagerScript>("ManagerScript");
  r.add<touchControlsPanel>("touchControlsPanel");
  r.add<controlsHint>("controlsHint");
  r.add<saveWarning>("saveWarning");
}

}  // namespace game
