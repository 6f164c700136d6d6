#pragma once
// Third-person orbit camera. Sits on the main camera's object and moves that object's
// transform every late frame, after the target has moved.
//
// Geometry: the pivot is the follow target's position plus `pivotOffset` turned by the
// camera's yaw (so a shoulder offset stays on the same side of the screen); the camera
// sits at pivot + (yaw and pitch) * `camOffset` and looks along yaw and pitch. Both
// offsets ease toward their targets, frame-rate independent. When something solid lies
// between the target and the camera, the camera is pulled in at once and eases back out
// once the view is clear. It never comes nearer the pivot than `minDistance` (or its
// offset, if that is shorter): in a gap too narrow for that, whatever stands between the
// camera and the pivot is faded (its renderers' alpha eased to `occluderAlpha`) and
// comes back once it no longer does. Held closer than `riseBelow` it rises over the
// target's shoulder (up to `riseHeight` at the nearest) and tilts down to keep the target
// in view, so a wall behind the target never puts the view into the back of its head.
// Layers in `fadeLayers` (thin props: posts, poles, parked cars) never pull the camera in;
// they only fade while they stand between camera and pivot.
//
// Shaking (unless `shakeEnabled` is off, the player's choice): shake(strength) adds to a trauma between 0 and 1 that drains at `shakeDecay` per
// second of real time (so it also settles under a hit-stop). Each late frame the placed
// camera is jolted by trauma² × `shakeDistance` sideways and up and trauma² ×
// `shakeRoll` about its view, along smooth curves at about `shakeFrequency` Hz; the
// placement itself is never moved, so nothing builds up.
//
// Angles are degrees. Horizontal angle is yaw about +Y (0 looks along +Z); vertical
// angle is pitch, positive looking up.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"

namespace engine {
class MeshRenderer;
}

namespace kits {

class OrbitCamera : public engine::Component {
 public:
  // --- Scene fields ---
  engine::Ref<engine::SceneObject> target;           // what the camera follows
  engine::Vec3 pivotOffset{0.0f, 1.7f, 0.0f};        // default pivot offset from the target
  engine::Vec3 camOffset{0.0f, 0.0f, -3.0f};         // default camera offset from the pivot
  std::string horizontalAxis = "Mouse X";
  std::string verticalAxis = "Mouse Y";
  float horizontalSpeed = 4.0f;   // degrees per unit of the axis (the axis is per frame)
  float verticalSpeed = 3.0f;
  bool invertVertical = false;
  float minVerticalAngle = -60.0f;
  float maxVerticalAngle = 30.0f;  // the default upper limit
  float smoothing = 10.0f;         // offset easing rate, 1/s (63% of the way in 1/rate s)
  float returnSmoothing = 6.0f;    // how fast the camera moves back out after a wall, 1/s
  // Layers that block the view. The follow target's own layer never blocks, whatever
  // this says.
  engine::LayerMask obstacleLayers = engine::LayerMask::everything();
  float wallMargin = 0.25f;   // kept between the camera and a wall, above the near plane
  float probeRadius = 0.2f;   // half width of the bundle of rays that stands in for a sphere
  float minDistance = 1.0f;   // nearest the camera comes to the pivot
  float riseBelow = 2.5f;     // nearer the pivot than this, the camera rises
  float riseHeight = 1.3f;    // how far it has risen at `minDistance`
  // Seen through rather than blocking, whatever `obstacleLayers` says: faded while
  // between camera and pivot.
  engine::LayerMask fadeLayers = engine::LayerMask::nothing();
  float occluderAlpha = 0.25f;  // what stands between camera and pivot fades to this
  float fadeSpeed = 8.0f;       // occluder fading rate, 1/s
  bool shakeEnabled = true;
  float shakeDistance = 0.18f;  // m at full trauma
  float shakeRoll = 2.5f;       // degrees at full trauma
  float shakeFrequency = 18.0f; // Hz
  float shakeDecay = 1.6f;      // trauma lost per second

  static void describe(engine::TypeBuilder<OrbitCamera>& t);

  // --- Follow target ---
  // Follows `o` from the next late frame; null stops following.
  void setFollowTarget(engine::SceneObject* o);
  // Same, by transform (the hero, a launched projectile, the hero again).
  void setFollowTarget(engine::Transform& t) { setFollowTarget(&t.object()); }
  // The object followed now, or null.
  engine::SceneObject* followTarget() const { return target.get(); }

  // --- Offsets ---
  // Sets the offsets the camera eases toward (pivot from the target, camera from the pivot).
  void setTargetOffsets(const engine::Vec3& pivot, const engine::Vec3& cam);
  // Eases back to the default offsets (`pivotOffset`, `camOffset`).
  void resetTargetOffsets();
  // The pivot offset the camera eases toward.
  const engine::Vec3& targetPivotOffset() const { return targetPivot_; }
  // The camera offset the camera eases toward.
  const engine::Vec3& targetCamOffset() const { return targetCam_; }
  // The default pivot offset, to restore.
  const engine::Vec3& defaultPivotOffset() const { return pivotOffset; }
  // The default camera offset, to restore.
  const engine::Vec3& defaultCamOffset() const { return camOffset; }
  // The smoothed pivot offset in use now.
  const engine::Vec3& currentPivotOffset() const { return smoothPivot_; }
  // The smoothed camera offset in use now.
  const engine::Vec3& currentCamOffset() const { return smoothCam_; }
  // Distance between `offset` and the smoothed pivot offset in use now.
  float currentPivotMagnitude(const engine::Vec3& offset) const;

  // --- Angles ---
  // Yaw in degrees, in (-180, 180].
  float horizontalAngle() const { return yaw_; }
  void setHorizontalAngle(float degrees);
  // Pitch in degrees, positive looking up.
  float verticalAngle() const { return pitch_; }
  void setVerticalAngle(float degrees);
  // Sets the upper vertical limit the camera eases toward.
  void setMaxVerticalAngle(float degrees) { targetMaxPitch_ = degrees; }
  // Eases back to the default upper limit (`maxVerticalAngle`).
  void resetMaxVerticalAngle() { targetMaxPitch_ = maxVerticalAngle; }
  // The upper vertical limit the camera eases toward.
  float targetMaxVerticalAngle() const { return targetMaxPitch_; }
  // The default upper vertical limit, to restore.
  float defaultMaxVerticalAngle() const { return maxVerticalAngle; }

  // --- Shaking ---
  // Adds `strength` (0 to 1: 0.3 a thud, 1 the biggest blast) to the trauma.
  void shake(float strength);
  // The same from a blast at `at` (world): full at the pivot, nothing from `reach` m away.
  void shakeFrom(const engine::Vec3& at, float strength, float reach);
  float trauma() const { return trauma_; }
  // How far the last frame's jolt moved the camera off its placement, m.
  float shakeOffset() const { return shakeOffset_; }

  // --- Placement ---
  // Jumps to the target offsets, limit and follow position now, without easing.
  void snap();
  // Distance from the pivot to the camera now (shorter than the offset near a wall).
  float currentDistance() const { return distance_; }
  // How far the camera has risen over the target's shoulder now (0 in the open).
  float currentRise() const { return rise_; }
  // The pivot's world position at the last placement.
  const engine::Vec3& pivotPosition() const { return pivotWorld_; }
  // Renderers faded now, or still coming back.
  std::size_t fadedCount() const { return faded_.size(); }

  void onCreate() override;
  void onStart() override;
  void onLateUpdate() override;
  void onDisable() override;

 private:
  void readInput();
  void place(float dt, bool immediate);
  // `mask` less the follow target's own layer, which never blocks nor fades.
  std::uint32_t withoutTarget(std::uint32_t mask) const;
  // How far along `dir` from `from` the view is free, up to `length`.
  float clearance(const engine::Vec3& from, const engine::Vec3& dir, float length, std::uint32_t mask) const;
  // Fades what lies between the camera and the pivot; restores what no longer does.
  void fadeOccluders(float dt, bool immediate, std::uint32_t mask);
  void restoreAll();
  void applyShake(float dt);

  struct Faded {
    engine::Ref<engine::MeshRenderer> renderer;
    float alpha = 1;   // its own alpha, given back
    bool hit = false;  // between camera and pivot this frame
  };
  std::vector<Faded> faded_;

  engine::Vec3 targetPivot_{0.0f}, targetCam_{0.0f};
  engine::Vec3 smoothPivot_{0.0f}, smoothCam_{0.0f};
  engine::Vec3 pivotWorld_{0.0f};
  float yaw_ = 0, pitch_ = 0;
  float targetMaxPitch_ = 30.0f, maxPitch_ = 30.0f;
  float pullIn_ = 0;    // metres the camera is held in front of its offset by a wall
  float distance_ = 0;
  float rise_ = 0;
  float trauma_ = 0;
  float shakeTime_ = 0;
  float shakeOffset_ = 0;
};

}  // namespace kits
