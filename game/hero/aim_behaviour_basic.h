#pragma once
// Over-the-shoulder aiming for the heroes that move with the locomotion kit. While the
// "Aim" axis is held it overrides the movement behaviour: the orbit camera eases to the
// aim offsets, the hero turns toward the camera's heading, the head looks at what the
// centre of the view points at, and the crosshair shows once the camera has settled.
// "Aim Shoulder" swaps the shoulder. On the hero's root, beside the LocomotionManager.
//
// Timings: `aim` rises 0.05 s after the axis is first held and the override starts 0.1 s
// later; a release lowers `aim` at once, restores the camera 0.3 s later and ends the
// override 0.05 s after that.
#include <string>
#include <vector>

#include "kits/locomotion/locomotion_behaviour.h"

namespace kits {
class OrbitCamera;
}

namespace game {

class AimBehaviourBasic : public kits::LocomotionBehaviour {
 public:
  static constexpr std::string_view kAimParam = "Aim";

  std::string aimButton = "Aim";  // axis held while aiming
  std::string shoulderButton = "Aim Shoulder";
  engine::AssetRef crosshair;  // PNG; none drawn when empty
  float aimTurnSmoothing = 0.15f;
  engine::Vec3 aimPivotOffset{0.5f, 1.2f, 0.0f};
  engine::Vec3 aimCamOffset{0.0f, 0.4f, -0.7f};
  engine::LayerMask mask = engine::LayerMask::everything();  // layers the aim ray hits
  // Look-at weight curve as (time, value) keys, linear between them; read at time 1.
  std::vector<engine::Vec2> curve{{0.0f, 1.0f}, {1.0f, 1.0f}};
  engine::Ref<kits::OrbitCamera> orbitCamera;  // empty: the scene's, found by type

  static void describe(engine::TypeBuilder<AimBehaviourBasic>& t);

  bool aim() const { return aim_; }
  engine::Sequence ToggleAimOn();
  engine::Sequence ToggleAimOff();
  // The point the centre of the view meets on `mask`; the world origin when it meets nothing.
  engine::Vec3 direction();
  // The curve's value at `time` (0 with no keys).
  float curveAt(float time) const;

  void onUpdate() override;
  void locomotionFixedStep() override;
  void locomotionLateUpdate() override;
  void onLookAt(int layer) override;
  void onInterface() override;

 private:
  kits::OrbitCamera* camera();
  void AimManagement();
  void Rotating();
  std::uint32_t rayMask();
  bool crosshairSize(int& w, int& h);

  bool aim_ = false;
  std::string sizeOf_;  // the crosshair whose size is known
  int crossW_ = 0, crossH_ = 0;
};

}  // namespace game
