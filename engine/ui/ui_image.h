#pragma once
// A coloured rect, or a texture (a PNG under content/) tinted by `colour`, filling its
// element's rect. `keepAspect` fits the texture inside the rect, centred, at its own
// aspect ratio. Filled images show only part of the picture: Horizontal grows from the
// left, Vertical from the bottom, Radial clockwise from twelve o'clock; `fillReversed`
// turns each around (from the right, from the top, anticlockwise).
//
// Registered for scenes as "Image".
#include <algorithm>
#include <array>

#include "engine/core/component.h"

namespace engine {

class UiImage : public Component {
 public:
  enum class Fill { Whole, Horizontal, Vertical, Radial };
  friend constexpr std::array<const char*, 4> enumNames(Fill) { return {"Whole", "Horizontal", "Vertical", "Radial"}; }

  Color colour{1, 1, 1, 1};
  AssetRef texture;
  bool keepAspect = false;
  Fill fillMode = Fill::Whole;
  bool fillReversed = false;
  // Takes presses (and so keeps them from the camera and from what is below).
  bool hitTarget = true;

  // 0..1; scene data may hold any number, so reads clamp too.
  float fillAmount() const { return clamp01(fillAmount_); }
  void setFillAmount(float level) { fillAmount_ = clamp01(level); }

  static void describe(TypeBuilder<UiImage>& t) {
    t.field("colour", &UiImage::colour)
        .field("texture", &UiImage::texture)
        .field("keepAspect", &UiImage::keepAspect)
        .field("fillMode", &UiImage::fillMode)
        .field("fillAmount", &UiImage::fillAmount_, {.min = 0, .max = 1})
        .field("fillReversed", &UiImage::fillReversed)
        .field("hitTarget", &UiImage::hitTarget);
  }

 private:
  static float clamp01(float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; }  // NaN reads as empty
  float fillAmount_ = 1;
};

}  // namespace engine
