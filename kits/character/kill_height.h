#pragma once
// Catches a character that fell off the edge of the world: while it stands on ground it
// remembers where (the last safe point, checked a few times a second), and once it is
// below `killHeight` it is put back there with its velocity zeroed, and the log says so.
// Before any safe point is known it goes back to where it started.
//
// Works for any walker with a RigidBody (and optionally a CapsuleCollider for the feet
// and a NavAgent, which is moved along) on the same object.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/types.h"

namespace engine {
class Physics;
}

namespace kits {

class KillHeight : public engine::Component {
 public:
  float killHeight = -30;        // world y under which the character is caught
  float checkInterval = 0.25f;   // seconds between looks for a safe point
  // Layers that count as safe ground.
  engine::LayerMask groundLayers = engine::LayerMask::everything();

  static void describe(engine::TypeBuilder<KillHeight>& t) {
    t.field("killHeight", &KillHeight::killHeight, {.min = -1e6, .max = 1e6, .unit = "m"})
        .field("checkInterval", &KillHeight::checkInterval, {.min = 0.01, .max = 60, .unit = "s"})
        .field("groundLayers", &KillHeight::groundLayers)
        .method("putBack", &KillHeight::putBack);
  }

  const engine::Vec3& safePoint() const { return safe_; }
  int catches() const { return catches_; }
  // Back to the last safe point now, velocity zeroed.
  void putBack();

  void onStart() override;
  void onFixedStep() override;

 private:
  bool standingSafely() const;
  std::string who() const;

  engine::Physics* physics_ = nullptr;
  engine::Vec3 safe_{0.0f};
  float sinceCheck_ = 0;
  int catches_ = 0;
};

}  // namespace kits
