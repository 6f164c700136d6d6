#pragma once
// A parked car as a prop: the body on this object, its wheels as child objects that
// ride along without physics until detachWheels() knocks them off. Each detached wheel
// becomes a root object with its own sphere collider and dynamic RigidBody, pushed out
// from the car's centre (and a little up) with the given impulse.
#include <cstddef>
#include <vector>

#include "engine/core/scene_object.h"

namespace kits {

class ParkedCar : public engine::Component {
 public:
  // --- Scene fields ---
  std::vector<engine::Ref<engine::SceneObject>> wheels;  // empty: children named "Wheel…"
  float wheelRadius = 0.35f;
  float wheelMass = 15.0f;    // kg
  float wheelImpulse = 60.0f; // N·s, for the named method "detachWheels"

  static void describe(engine::TypeBuilder<ParkedCar>& t) {
    t.field("wheels", &ParkedCar::wheels)
        .field("wheelRadius", &ParkedCar::wheelRadius, {.min = 0.05, .max = 5, .unit = "m"})
        .field("wheelMass", &ParkedCar::wheelMass, {.min = 0.001, .max = 10000, .unit = "kg"})
        .field("wheelImpulse", &ParkedCar::wheelImpulse, {.min = 0, .max = 100000, .unit = "N·s"})
        .method("detachWheels", &ParkedCar::detachWheelsNow);
  }

  // Returns how many wheels came off (those already gone or destroyed are skipped).
  std::size_t detachWheels(float impulse);
  void detachWheelsNow() { detachWheels(wheelImpulse); }
  // Wheels still on the car.
  std::size_t attachedWheels() const;

 private:
  std::vector<engine::SceneObject*> wheelObjects() const;
};

}  // namespace kits
