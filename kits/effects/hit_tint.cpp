/*
 * Adds a fading glow to mesh emission, then puts back the colours saved at the first flash.
 */
#include "kits/effects/hit_tint.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"

namespace kits {

void HitTint::flash(const engine::Color& glow) {
  // Emission is saved only while the list is empty; a second flash before the first ends would
  // otherwise store tinted colours as the meshes' own.
  if (parts_.empty())
    for (auto* r : object().getComponentsInChildren<engine::MeshRenderer>()) parts_.push_back({r, r->material.emission});
  glow_ = glow;
  left_ = duration;
  apply(1);
}

void HitTint::onUpdate() {
  if (parts_.empty()) return;
  left_ -= world().time().deltaTime();
  if (left_ <= 0) restore();
  else apply(strength());
}

void HitTint::onDisable() { restore(); }

void HitTint::apply(float k) {
  for (auto& p : parts_) {
    engine::MeshRenderer* r = p.renderer.get();
    if (!r) continue;
    engine::Color& e = r->material.emission;
    e.r = std::min(1.0f, p.emission.r + glow_.r * k);
    e.g = std::min(1.0f, p.emission.g + glow_.g * k);
    e.b = std::min(1.0f, p.emission.b + glow_.b * k);
  }
}

void HitTint::restore() {
  for (auto& p : parts_)
    if (engine::MeshRenderer* r = p.renderer.get()) r->material.emission = p.emission;
  // An empty list marks the tint as over, so onUpdate() idles until the next flash.
  parts_.clear();
  left_ = 0;
}

}  // namespace kits
