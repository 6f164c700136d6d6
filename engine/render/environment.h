#pragma once
// Scene-wide look: ambient light, distance fog, the sky gradient and its sun. Put one on any
// object; the first live one counts. Without one the defaults below apply.
#include "engine/core/component.h"

namespace engine {

class Environment : public Component {
 public:
  Color ambientColour{0.32f, 0.34f, 0.4f, 1};
  bool fog = false;
  Color fogColour{0.62f, 0.7f, 0.8f, 1};
  float fogStart = 30;  // metres from the camera
  float fogEnd = 150;
  Color skyTop{0.22f, 0.42f, 0.78f, 1};
  Color skyHorizon{0.7f, 0.8f, 0.9f, 1};
  Color skyBottom{0.35f, 0.33f, 0.3f, 1};
  bool sun = true;      // a disc in the sky where the main light comes from
  float sunSize = 2.5f;  // its angular diameter

  static void describe(TypeBuilder<Environment>& t) {
    t.field("ambientColour", &Environment::ambientColour)
        .field("fog", &Environment::fog)
        .field("fogColour", &Environment::fogColour)
        .field("fogStart", &Environment::fogStart, {.min = 0, .max = 1e6, .unit = "m"})
        .field("fogEnd", &Environment::fogEnd, {.min = 0, .max = 1e6, .unit = "m"})
        .field("skyTop", &Environment::skyTop)
        .field("skyHorizon", &Environment::skyHorizon)
        .field("skyBottom", &Environment::skyBottom)
        .field("sun", &Environment::sun)
        .field("sunSize", &Environment::sunSize, {.min = 0.1, .max = 20, .unit = "°"})
        .check([](const Environment& e, std::vector<FieldFault>& out) {
          if (e.fogStart >= e.fogEnd) out.push_back({"fogStart", "must be nearer than fogEnd"});
        });
  }

  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
