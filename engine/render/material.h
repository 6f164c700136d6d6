#pragma once
// How a mesh renderer's surface looks. Kept inline on the renderer: every value here is
// per instance on the GPU, so any mix of materials on one mesh still draws at once.
#include "engine/core/type_info.h"

namespace engine {

struct Material {
  Color baseColour{0.8f, 0.8f, 0.8f, 1};  // alpha below 1 draws blended, after the opaque scene
  Color emission{0, 0, 0, 1};             // added light, unaffected by lighting and shadows
  float hueShift = 0;                     // degrees around the colour wheel (recolouring by hue)

  static void describe(TypeBuilder<Material>& t) {
    t.field("baseColour", &Material::baseColour).field("emission", &Material::emission).field("hueShift", &Material::hueShift, {.min = -360, .max = 360, .unit = "°"});
  }
};

// Turns a colour about the grey axis by `degrees`: a hue change that keeps brightness
// (alpha unchanged, channels clamped to 0..1).
Color shiftHue(const Color& c, float degrees);

}  // namespace engine
