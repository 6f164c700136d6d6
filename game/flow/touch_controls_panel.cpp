#include "game/flow/touch_controls_panel.h"

#include <map>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"

namespace game {

namespace {
// The authored layout while the controls are put away, per input.
std::map<const engine::Input*, engine::TouchLayout>& stash() {
  static std::map<const engine::Input*, engine::TouchLayout> layouts;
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
    input.touchControls().setLayout(std::move(it->second));
    kept.erase(it);
  } else if (it == kept.end()) {
    kept.emplace(&input, input.touchControls().layout());
    input.touchControls().setLayout({});
  }
}

void touchControlsPanel::onEnable() { show(showWhileLive); }
void touchControlsPanel::onDisable() { show(!showWhileLive); }
// A scene that ends while its controls are away gives them back to the next one.
void touchControlsPanel::onDestroy() { show(true); }

}  // namespace game
