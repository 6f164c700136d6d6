#include "engine/automation/watch.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_service.h"

namespace engine {

WatchService::WatchService(Runtime& runtime, std::vector<std::string> names) : runtime_(runtime) {
  for (auto& n : names) watched_.push_back({std::move(n), std::nullopt, std::nullopt});
}

void WatchService::endFrame() {
  World& world = runtime_.world();
  for (Watched& w : watched_) {
    SceneObject* o = world.find(w.name);
    if (!o) o = world.find(w.name, true);
    const bool shown = o && o->activeInHierarchy();
    if (w.shown != shown) {
      w.shown = shown;
      std::string line = "watch: " + w.name + (shown ? " shown" : " hidden");
      // Where it is on the screen, in window pixels, so a driver can click it.
      if (auto* ui = runtime_.service<UiService>(); ui && shown)
        if (auto r = ui->rectOf(*o))
          line += " at " + std::to_string(std::lround(r->pos.x)) + " " + std::to_string(std::lround(r->pos.y)) + " " +
                  std::to_string(std::lround(r->size.x)) + " " + std::to_string(std::lround(r->size.y));
      runtime_.log().write(line);
    }
    const Text* label = o ? o->getComponent<Text>() : nullptr;
    if (label && w.text != label->text) {
      w.text = label->text;
      runtime_.log().write("watch: " + w.name + " \"" + label->text + "\"");
    }
  }
}

}  // namespace engine
