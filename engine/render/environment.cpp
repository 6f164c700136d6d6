/*
 * Adds the component to the render service when enabled and removes it when disabled.
 */
#include "engine/render/environment.h"

#include "engine/render/service_of.h"

namespace engine {

void Environment::onEnable() {
  if (auto* s = detail::renderServiceOf(*this)) s->add(*this);
}
void Environment::onDisable() {
  if (auto* s = detail::renderServiceOf(*this)) s->remove(*this);
}

}  // namespace engine
