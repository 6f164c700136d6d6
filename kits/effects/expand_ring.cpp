/*
 * Scales an object and fades the meshes below it along one timeline. The meshes and their own
 * alphas are captured once, play() rewinds the clock and shows the meshes, and each update
 * advances the clock and applies the new state. A run that ends without looping stops the updates
 * from doing anything until play() is called again.
 */
#include "kits/effects/expand_ring.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"

namespace kits {

void ExpandRing::capture() {
  // Once only: apply() overwrites the material alpha, so a second capture would take a faded value
  // for the mesh's own.
  if (captured_) return;
  captured_ = true;
  for (auto* r : object().getComponentsInChildren<engine::MeshRenderer>(true))
    faded_.push_back({engine::Ref<engine::Component>(r), r->material.baseColour.a});
}

void ExpandRing::play() {
  capture();
  playing_ = true;
  elapsed_ = 0;
  for (auto& f : faded_)
    if (f.renderer) f.renderer->setEnabled(true);
  apply(0);
}

float ExpandRing::progress() const { return duration > 0 ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f; }

void ExpandRing::onStart() {
  capture();
  if (playOnStart) play();
}

void ExpandRing::onUpdate() {
  if (!playing_) return;
  elapsed_ += world().time().deltaTime();
  // The remainder carries over, so loops keep time: 0.65 s into a 0.6 s run continues at 0.05 s.
  if (duration > 0 && elapsed_ >= duration && loop) elapsed_ = std::fmod(elapsed_, duration);
  const float t = progress();
  apply(t);
  if (t >= 1 && !loop) {
    playing_ = false;
    if (endAlpha <= 0)
      for (auto& f : faded_)
        if (f.renderer) f.renderer->setEnabled(false);
  }
}

void ExpandRing::apply(float t) {
  // With `easeOut` 2, halfway through the time gives 1 - 0.5² = 0.75 of the growth.
  const float grow = 1 - std::pow(1 - t, easeOut);
  transform().setLocalScale(startScale + (endScale - startScale) * grow);
  const float a = startAlpha + (endAlpha - startAlpha) * t;
  for (auto& f : faded_)
    if (auto* r = static_cast<engine::MeshRenderer*>(f.renderer.get()))
      r->material.baseColour.a = std::clamp(f.alpha * a, 0.0f, 1.0f);
}

}  // namespace kits
