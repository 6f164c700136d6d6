#pragma once
// Ties the on-screen touch controls to a panel: with `showWhileLive` they are shown while
// this component is live (the level's player controls) and put away while it is not, so
// dialogues and screens get the whole screen; without it the other way round (menus).
#include "engine/core/component.h"

namespace game {

class touchControlsPanel : public engine::Component {
 public:
  bool showWhileLive = true;

  static void describe(engine::TypeBuilder<touchControlsPanel>& t) {
    t.field("showWhileLive", &touchControlsPanel::showWhileLive);
  }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void show(bool on);
};

}  // namespace game
