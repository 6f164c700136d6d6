/*
 * Works out a canvas's scale and keeps it listed with UiService while enabled; service_ goes back
 * to null on disable, so a second disable removes nothing.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/ui_service.h"

namespace engine {

float Canvas::scaleFor(Vec2 screen) const {
  if (referenceSize.x <= 0 || referenceSize.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  if (fit) return std::min(screen.x / referenceSize.x, screen.y / referenceSize.y);
  const float m = std::clamp(matchHeight, 0.0f, 1.0f);
  // For 2400x1080 against 1920x1080 with m = 0.5, w is 0.32 and h is 0, giving 2^0.16, about 1.12.
  const float w = std::log2(screen.x / referenceSize.x), h = std::log2(screen.y / referenceSize.y);
  return std::exp2(w + (h - w) * m);
}

void Canvas::onEnable() {
  Runtime* rt = world().runtime();
  service_ = rt ? rt->service<UiService>() : nullptr;
  if (service_) {
    service_->add(*this);
  } else {
    warnOnce("the runtime has no UiService; it is neither drawn nor clickable");
  }
}

void Canvas::onDisable() {
  if (service_) service_->remove(*this);
  service_ = nullptr;
}

}  // namespace engine
