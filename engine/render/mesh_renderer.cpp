/*
 * Signs live renderers on with the render service; without one, both hooks do nothing.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/render/model_asset.h"
#include "engine/render/service_of.h"

namespace engine {

void MeshRenderer::onEnable() {
  if (auto* s = detail::renderServiceOf(*this)) s->add(*this);
}

void MeshRenderer::onDisable() {
  if (service_) service_->remove(*this);
}

}  // namespace engine
