#pragma once
// How a mesh renderer's surface looks. Kept inline on the renderer: every value here is
// per instance on the GPU, so any mix of materials on one mesh still draws at once.
#include <array>
#include <string_view>

#include "engine/core/type_info.h"

namespace engine {

// Detail a surface draws from its own position in metres, in the lit shader, with no
// texture and no extra draw: facades (rows of windows, a ground floor of shop fronts and
// doors, a cornice, a roof) in three styles, and zebra stripes. Meant for boxes and
// planes; the style's variety (awnings, lit windows) comes from where the object stands.
enum class SurfacePattern { None, BrickFacade, OfficeFacade, GlassTower, Crossing };
inline constexpr std::array<std::string_view, 5> enumNames(SurfacePattern) {
  return {"none", "brickFacade", "officeFacade", "glassTower", "crossing"};
}

struct Material {
  Color baseColour{0.8f, 0.8f, 0.8f, 1};  // alpha below 1 draws blended, after the opaque scene
  Color emission{0, 0, 0, 1};             // added light, unaffected by lighting and shadows
  float hueShift = 0;                     // degrees around the colour wheel (recolouring by hue)
  SurfacePattern pattern = SurfacePattern::None;

  static void describe(TypeBuilder<Material>& t) {
    t.field("baseColour", &Material::baseColour).field("emission", &Material::emission).field("hueShift", &Material::hueShift, {.min = -360, .max = 360, .unit = "°"}).field("pattern", &Material::pattern);
  }
};

// Turns a colour about the grey axis by `degrees`: a hue change that keeps brightness
// (alpha unchanged, channels clamped to 0..1).
Color shiftHue(const Color& c, float degrees);

}  // namespace engine
