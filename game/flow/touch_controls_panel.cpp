#include "game/flow/touch_controls_panel.h"

#include <map>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"

namespace game {

namespace {
// The authored layout while the controls are put away, per input, with the buttons the
// scene had shown (the placed hero's moves), so they come back as they went.
struct Kept {
  engine::TouchLayout layout;
  std::vector<std::string> shown;
};
std::map<const engine::Input*, Kept>& stash() {
  static std::map<const engine::Input*, Kept> layouts;
  return layouts;
}
}  // namespace

void touchControlsPanel::show(bool on) {
  if (!world().runtime()) return;
  engine::Input& input = runtime().input();
  auto& kept = stash();
  auto it = kept.find(&input);
  if (on) {
    if (it == kept.end()) return;
    input.touchControls().setLayout(std::move(it->second.layout));
    input.touchControls().setShownButtons(it->second.shown);
    kept.erase(it);
  } else if (it == kept.end()) {
    kept.emplace(&input, Kept{input.touchControls().layout(), input.touchControls().shownButtons()});
    input.touchControls().setLayout({});
  }
}

void touchControlsPanel::onEnable() { show(showWhileLive); }
void touchControlsPanel::onDisable() { show(!showWhileLive); }
// A scene that ends while its controls are away gives them back to the next one.
void touchControlsPanel::onDestroy() { show(true); }

}  // namespace game
