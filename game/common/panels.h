#pragma once
// Panels of the game's screens are objects switched on and off; a panel the scene left
// unset is skipped.
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace game {

inline void show(const engine::Ref<engine::SceneObject>& panel, bool on) {
  if (auto* p = panel.get()) p->setActive(on);
}
inline bool showing(const engine::Ref<engine::SceneObject>& panel) {
  auto* p = panel.get();
  return p && p->activeSelf();
}

}  // namespace game
