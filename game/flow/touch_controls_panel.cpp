#include "game/flow/touch_controls_panel.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"

namespace game {

namespace {
// The authored layout while the controls are put away, with the buttons the scene had
// shown (the placed hero's moves), so they come back as they went. Kept by the world
// (one per runtime, as the input is), not in a static that would outlive it.
struct Kept {
  engine::TouchLayout layout;
  std::vector<std::string> shown;
};
struct Stash {
  std::optional<Kept> kept;
};
}  // namespace

void touchControlsPanel::show(bool on) {
  if (!world().runtime()) return;
  engine::Input& input = runtime().input();
  std::optional<Kept>& kept = world().local<Stash>().kept;
  if (on) {
    if (!kept) return;
    input.touchControls().setLayout(std::move(kept->layout));
    input.touchControls().setShownButtons(kept->shown);
    kept.reset();
  } else if (!kept) {
    kept = Kept{input.touchControls().layout(), input.touchControls().shownButtons()};
    input.touchControls().setLayout({});
  }
}

void touchControlsPanel::onEnable() { show(showWhileLive); }
void touchControlsPanel::onDisable() { show(!showWhileLive); }
// A scene that ends while its controls are away gives them back to the next one.
void touchControlsPanel::onDestroy() { show(true); }

}  // namespace game
