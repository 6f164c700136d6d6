#pragma once
// A headless runtime with the interface service and one canvas, for the ui tests.
#include <memory>
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_service.h"
#include "tests/support/temp_runtime.h"

namespace ui_test {

struct UiFixture {
  UiFixture() {
    t.start();
    if (!t.rt->service<engine::UiService>()) t.rt->addService(std::make_unique<engine::UiService>(*t.rt));
    ui = t.rt->service<engine::UiService>();
    canvasObject = &t.rt->world().create("Canvas");
    canvas = &canvasObject->addComponent<engine::Canvas>();
  }

  // A point-anchored element at `pos` (top-left, reference pixels) of `size`.
  engine::SceneObject& element(const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                               engine::SceneObject* parent = nullptr) {
    auto& o = t.rt->world().create(name, parent ? parent : canvasObject);
    auto& r = o.addComponent<engine::UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.offset = pos;
    r.size = size;
    return o;
  }

  testing_support::TempRuntime t;
  engine::UiService* ui = nullptr;
  engine::SceneObject* canvasObject = nullptr;
  engine::Canvas* canvas = nullptr;
};

}  // namespace ui_test
