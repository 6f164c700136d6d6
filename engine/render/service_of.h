#pragma once
// The render service of a component's runtime, if the world has one and it runs one.
#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/render/render_service.h"
#include "engine/runtime/runtime.h"

namespace engine::detail {

inline RenderService* renderServiceOf(const Component& c) {
  Runtime* rt = c.attached() ? c.world().runtime() : nullptr;
  return rt ? rt->service<RenderService>() : nullptr;
}

}  // namespace engine::detail
