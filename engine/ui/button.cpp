#include "engine/ui/button.h"

namespace engine {

bool Button::press() {
  if (!isLive() || !interactable) return false;
  for (auto& b : onClick) {
    Component* target = b.target.get();
    if (!target) {
      log("button '" + object().name() + "': a click target is missing");
      continue;
    }
    const MethodInfo* m = target->type().findMethod(b.method);
    target->callMethod(b.method, m && m->takesInt ? std::optional<int>(b.arg) : std::nullopt);
  }
  return true;
}

}  // namespace engine
