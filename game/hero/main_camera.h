#pragma once
// The main camera's transform: the renderer's main camera, else (headless, or before the
// renderer has one) the object tagged "MainCamera"; null when there is neither.
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/runtime/runtime.h"

namespace game {

inline engine::Transform* mainCameraTransform(engine::World& world) {
  if (engine::Runtime* rt = world.runtime())
    if (engine::Camera* cam = engine::Camera::main(*rt)) return &cam->transform();
  engine::SceneObject* o = world.findWithTag("MainCamera");
  return o ? &o->transform() : nullptr;
}

}  // namespace game
