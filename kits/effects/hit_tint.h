#pragma once
// A short glow over a character's meshes when it is hit, so a blow that lands but does
// not kill reads on screen. flash(glow) adds `glow` to the emission of every mesh below
// the object, fading to nothing over `duration` seconds of game time; a new flash starts
// over from full. The meshes' own emission comes back exactly when it ends or when the
// component is disabled.
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class MeshRenderer;
}

namespace kits {

class HitTint : public engine::Component {
 public:
  float duration = 0.25f;

  static void describe(engine::TypeBuilder<HitTint>& t) {
    t.field("duration", &HitTint::duration, {.min = 0.01, .max = 10, .unit = "s"});
  }

  void flash(const engine::Color& glow);
  // 1 at a flash, falling to 0 at its end.
  float strength() const { return duration > 0 ? left_ / duration : 0; }
  const engine::Color& glow() const { return glow_; }

  void onUpdate() override;
  void onDisable() override;

 private:
  void apply(float k);
  void restore();

  struct Part {
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Color emission;  // its own
  };
  std::vector<Part> parts_;
  engine::Color glow_{0, 0, 0, 1};
  float left_ = 0;
};

}  // namespace kits
