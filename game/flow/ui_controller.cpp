#include "game/flow/ui_controller.h"

namespace game {

void uiController::showObjectiveDialogue() {}
void uiController::showLoseMenu(const std::string&) {}
void uiController::showWinMenu() {}
void uiController::swapNextButton() {}

}  // namespace game
