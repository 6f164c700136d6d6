/*
 * Registers the light with the render service while enabled; its direction is read from the
 * transform at each call.
 */
#include "engine/render/directional_light.h"

#include "engine/render/service_of.h"

namespace engine {

Vec3 DirectionalLight::direction() const { return transform().forward(); }

void DirectionalLight::onEnable() {
  if (auto* s = detail::renderServiceOf(*this)) s->add(*this);
}
void DirectionalLight::onDisable() {
  if (auto* s = detail::renderServiceOf(*this)) s->remove(*this);
}

}  // namespace engine
