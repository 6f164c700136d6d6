#include "game/flow/flow_types.h"

#include "engine/scene/registry.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"

namespace game {

void registerFlowTypes(engine::Registry& r) {
  r.add<objectiveController>("objectiveController");
  r.add<uiController>("uiController");
}

}  // namespace game
