#include "engine/automation/watch.h"

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/text.h"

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
      runtime_.log().write("watch: " + w.name + (shown ? " shown" : " hidden"));
    }
    const Text* label = o ? o->getComponent<Text>() : nullptr;
    if (label && w.text != label->text) {
      w.text = label->text;
      runtime_.log().write("watch: " + w.name + " \"" + label->text + "\"");
    }
  }
}

}  // namespace engine
