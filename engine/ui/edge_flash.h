#pragma once
// A short glow along the screen's edges, strongest on the side a direction points to:
// the cue that something struck from there. `flash(direction)` takes a screen direction
// (x to the right, y up; the zero vector lights every edge a little). The glow fades
// out over `duration` seconds of unscaled time, so it also ends under a paused clock,
// and a new flash while one fades keeps whichever side is brighter.
// Drawn in the immediate pass, over the canvas.
#include <array>

#include "engine/core/component.h"

namespace engine {

class EdgeFlash : public Component {
 public:
  Color colour{0.85f, 0.05f, 0.03f, 0.55f};  // at the very edge, at the start of a flash
  float duration = 0.4f;                     // seconds from full to gone
  float depth = 0.14f;                       // how far the glow reaches in, share of the shorter screen side

  static void describe(TypeBuilder<EdgeFlash>& t) {
    t.field("colour", &EdgeFlash::colour)
        .field("duration", &EdgeFlash::duration, {.min = 0.01, .max = 10, .unit = "s"})
        .field("depth", &EdgeFlash::depth, {.min = 0, .max = 0.5});
  }

  void flash(Vec2 direction);

  enum Edge { Right, Top, Left, Bottom };
  // How strong each edge glows now, 0 to 1.
  float strength(Edge e) const { return strength_[e]; }

  void onUpdate() override;
  void onInterface() override;

 private:
  std::array<float, 4> strength_{};
};

}  // namespace engine
