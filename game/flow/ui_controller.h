#pragma once
// The in-level screens: objective dialogue, pause, help, exit, win and lose.
// Reached by type. The level objective sets `win` and clears `next`.
#include <string>

#include "engine/core/component.h"

namespace game {

class uiController : public engine::Component {
 public:
  bool paused = false;
  bool playing = false;
  bool win = false;
  bool lost = false;
  bool next = false;

  static void describe(engine::TypeBuilder<uiController>& t) {
    t.field("paused", &uiController::paused)
        .field("playing", &uiController::playing)
        .field("win", &uiController::win)
        .field("lost", &uiController::lost)
        .field("next", &uiController::next);
  }

  void showObjectiveDialogue();
  void showLoseMenu(const std::string& reason);  // the hero's health: "You are dead."
  void showWinMenu();
  void swapNextButton();
};

}  // namespace game
