#pragma once
// Flight, toggled by the "Fly" button: the hero flies along the camera's heading (pitch
// included, so looking up climbs) with gravity off, and hovers without input. While
// flying it is the active behaviour and holds the manager's lock, so nothing else takes
// over mid-air. Drives "Speed" (metres per second) and, if the controller has it, the
// bool "Fly" (true while flying: the controller's hover and flight poses); at the end of
// a flight it sets "Grounded" too, as it stands then.
#include <string>

#include "kits/locomotion/locomotion_behaviour.h"

namespace kits {

class FlightBehaviour : public LocomotionBehaviour {
 public:
  float flySpeed = 6.0f;       // m/s at full stick
  float sprintFactor = 2.0f;   // speed multiplier with sprint held
  float acceleration = 6.0f;   // velocity easing rate, 1/s
  float turnRate = 8.0f;       // turning easing rate, 1/s
  std::string flyButton = "Fly";

  static void describe(engine::TypeBuilder<FlightBehaviour>& t);

  bool isFlying() const { return flying_; }
  // Starts or ends flight; starting is refused (false) while another behaviour holds
  // the lock or an override runs.
  bool setFlying(bool on);
  void toggleFlying() { setFlying(!flying_); }

  void onUpdate() override;
  void onDisable() override;
  void locomotionFixedStep() override;

 private:
  bool flying_ = false;
};

}  // namespace kits
