#pragma once
// Recolouring a whole effect by hue: the gameplay side hands a hue, the effect's meshes
// and particles take it.
//
// Hues run 0..1 around the colour wheel (0 red, 1/3 green, 2/3 blue), wrapping outside
// that range; −0.9 or less means "no recolouring" and leaves everything as it is. Each
// part keeps its own brightness and saturation and only its hue moves:
//  - a MeshRenderer gets the hueShift (degrees) that turns its leading colour (the
//    emission when it glows, else the base colour) to the hue;
//  - a ParticleSystem's start and end colours turn by the same angle, the one that
//    brings its start colour to the hue, so a yellow-to-red flame stays a gradient.
// Greyish parts (saturation under a quarter: smoke, dust, debris) stay as they are. Recolouring again, with
// any hue, starts from the same result, so it can be repeated.
#include "engine/core/types.h"

namespace engine {
class SceneObject;
}

namespace kits {

inline constexpr float kNoRecolour = -0.9f;

// 0..1 (wrapped) to degrees 0..360.
float hueToDegrees(float hue);
// The HSV hue of a colour in degrees 0..360, or a negative value for a greyish colour.
float hueOf(const engine::Color& c);

// Recolours `root` and everything below it, inactive objects too. Returns how many
// renderers and particle systems changed.
int recolourByHue(engine::SceneObject& root, float hue);

}  // namespace kits
