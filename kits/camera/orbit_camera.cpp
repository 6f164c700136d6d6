#include "kits/camera/orbit_camera.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/runtime.h"

namespace kits {

using engine::Vec3;

namespace {

// Fraction of the remaining way covered in `dt` at `rate` per second; the same total
// easing whatever the frame rate.
float ease(float rate, float dt) { return rate <= 0 ? 1.0f : 1.0f - std::exp(-rate * dt); }

float wrapDegrees(float d) {
  d = std::fmod(d + 180.0f, 360.0f);
  if (d <= 0) d += 360.0f;
  return d - 180.0f;
}

}  // namespace

void OrbitCamera::describe(engine::TypeBuilder<OrbitCamera>& t) {
  t.field("target", &OrbitCamera::target)
      .field("pivotOffset", &OrbitCamera::pivotOffset, {.min = -100, .max = 100, .unit = "m"})
      .field("camOffset", &OrbitCamera::camOffset, {.min = -100, .max = 100, .unit = "m"})
      .field("horizontalAxis", &OrbitCamera::horizontalAxis)
      .field("verticalAxis", &OrbitCamera::verticalAxis)
      .field("horizontalSpeed", &OrbitCamera::horizontalSpeed, {.min = -100, .max = 100, .unit = "°/unit"})
      .field("verticalSpeed", &OrbitCamera::verticalSpeed, {.min = -100, .max = 100, .unit = "°/unit"})
      .field("invertVertical", &OrbitCamera::invertVertical)
      .field("minVerticalAngle", &OrbitCamera::minVerticalAngle, {.min = -90, .max = 90, .unit = "°"})
      .field("maxVerticalAngle", &OrbitCamera::maxVerticalAngle, {.min = -90, .max = 90, .unit = "°"})
      .field("smoothing", &OrbitCamera::smoothing, {.min = 0, .max = 1000, .unit = "1/s"})
      .field("returnSmoothing", &OrbitCamera::returnSmoothing, {.min = 0, .max = 1000, .unit = "1/s"})
      .field("obstacleLayers", &OrbitCamera::obstacleLayers)
      .field("wallMargin", &OrbitCamera::wallMargin, {.min = 0, .max = 10, .unit = "m"})
      .field("probeRadius", &OrbitCamera::probeRadius, {.min = 0, .max = 10, .unit = "m"})
      .field("minDistance", &OrbitCamera::minDistance, {.min = 0, .max = 100, .unit = "m"})
      .field("riseBelow", &OrbitCamera::riseBelow, {.min = 0, .max = 100, .unit = "m"})
      .field("riseHeight", &OrbitCamera::riseHeight, {.min = 0, .max = 100, .unit = "m"})
      .field("fadeLayers", &OrbitCamera::fadeLayers)
      .field("occluderAlpha", &OrbitCamera::occluderAlpha, {.min = 0, .max = 1})
      .field("fadeSpeed", &OrbitCamera::fadeSpeed, {.min = 0, .max = 1000, .unit = "1/s"})
      .field("shakeEnabled", &OrbitCamera::shakeEnabled)
      .field("shakeDistance", &OrbitCamera::shakeDistance, {.min = 0, .max = 5, .unit = "m"})
      .field("shakeRoll", &OrbitCamera::shakeRoll, {.min = 0, .max = 45, .unit = "°"})
      .field("shakeFrequency", &OrbitCamera::shakeFrequency, {.min = 0, .max = 100, .unit = "Hz"})
      .field("shakeDecay", &OrbitCamera::shakeDecay, {.min = 0.01, .max = 100, .unit = "1/s"})
      .method("resetTargetOffsets", &OrbitCamera::resetTargetOffsets)
      .method("resetMaxVerticalAngle", &OrbitCamera::resetMaxVerticalAngle)
      .method("snap", &OrbitCamera::snap);
}

void OrbitCamera::setFollowTarget(engine::SceneObject* o) { target = o; }

void OrbitCamera::setTargetOffsets(const Vec3& pivot, const Vec3& cam) {
  targetPivot_ = pivot;
  targetCam_ = cam;
}

void OrbitCamera::resetTargetOffsets() { setTargetOffsets(pivotOffset, camOffset); }

float OrbitCamera::currentPivotMagnitude(const Vec3& offset) const { return glm::length(offset - smoothPivot_); }

void OrbitCamera::setHorizontalAngle(float degrees) { yaw_ = wrapDegrees(degrees); }

void OrbitCamera::setVerticalAngle(float degrees) { pitch_ = std::clamp(degrees, minVerticalAngle, maxPitch_); }

void OrbitCamera::onCreate() {
  targetPivot_ = smoothPivot_ = pivotOffset;
  targetCam_ = smoothCam_ = camOffset;
  targetMaxPitch_ = maxPitch_ = maxVerticalAngle;
  // Start looking the way the camera was placed in the scene.
  const Vec3 e = transform().eulerAngles();
  yaw_ = wrapDegrees(e.y);
  pitch_ = std::clamp(-wrapDegrees(e.x), minVerticalAngle, maxPitch_);
  distance_ = glm::length(camOffset);

}

void OrbitCamera::onStart() { snap(); }

void OrbitCamera::snap() {
  smoothPivot_ = targetPivot_;
  smoothCam_ = targetCam_;
  maxPitch_ = targetMaxPitch_;
  pitch_ = std::clamp(pitch_, minVerticalAngle, maxPitch_);
  pullIn_ = 0;
  place(0, true);
}

void OrbitCamera::onLateUpdate() {
  readInput();
  place(world().time().deltaTime(), false);
  applyShake(world().time().unscaledDeltaTime());
}

void OrbitCamera::shake(float strength) {
  if (strength > 0 && shakeEnabled) trauma_ = std::min(1.0f, trauma_ + strength);
}

void OrbitCamera::shakeFrom(const Vec3& at, float strength, float reach) {
  if (reach <= 0) return;
  shake(strength * std::max(0.0f, 1.0f - glm::length(at - pivotWorld_) / reach));
}

void OrbitCamera::applyShake(float dt) {
  shakeOffset_ = 0;
  if (!shakeEnabled) trauma_ = 0;  // switched off mid-shake: it stops at once
  if (trauma_ <= 0) return;
  shakeTime_ += dt;
  const float k = trauma_ * trauma_;  // small knocks stay small, big ones jolt
  trauma_ = std::max(0.0f, trauma_ - shakeDecay * dt);
  // Sums of sines at unrelated rates: smooth, never repeating within a shake, no randomness.
  const float w = 6.2831853f * shakeFrequency * shakeTime_;
  const float x = 0.6f * std::sin(w) + 0.4f * std::sin(w * 2.31f + 1.3f);
  const float y = 0.6f * std::sin(w * 1.17f + 2.1f) + 0.4f * std::sin(w * 2.73f + 0.4f);
  const float r = 0.7f * std::sin(w * 0.83f + 0.7f) + 0.3f * std::sin(w * 1.91f + 2.9f);
  engine::Transform& self = transform();
  const Vec3 jolt = (self.right() * x + self.up() * y) * (k * shakeDistance);
  self.setPosition(self.position() + jolt);
  self.setRotation(self.rotation() * glm::angleAxis(glm::radians(r * k * shakeRoll), Vec3(0, 0, 1)));
  shakeOffset_ = glm::length(jolt);
}

void OrbitCamera::readInput() {
  if (!world().runtime()) return;
  const engine::Input& in = runtime().input();
  // The axes add mouse and touch-drag movement of this frame to the stick's level, so
  // they are taken per frame rather than per second.
  yaw_ = wrapDegrees(yaw_ + in.axis(horizontalAxis) * horizontalSpeed);
  const float dy = in.axis(verticalAxis) * verticalSpeed;
  pitch_ += invertVertical ? -dy : dy;
}

std::uint32_t OrbitCamera::withoutTarget(std::uint32_t mask) const {
  if (auto* t = target.get(); t && t->layer() >= 0 && t->layer() < 32) mask &= ~(1u << t->layer());
  return mask;
}

float OrbitCamera::clearance(const Vec3& from, const Vec3& dir, float length, std::uint32_t mask) const {
  if (length <= 1e-4f || !world().runtime()) return length;
  auto* physics = runtime().service<engine::Physics>();
  if (!physics) return length;
  const engine::SceneObject* followed = target.get();
  // A centre ray and four parallel ones around it stand in for a sphere cast.
  Vec3 a = glm::cross(dir, Vec3(0, 1, 0));
  if (glm::length(a) < 1e-3f) a = glm::cross(dir, Vec3(1, 0, 0));
  a = glm::normalize(a) * probeRadius;
  const Vec3 b = glm::normalize(glm::cross(a, dir)) * probeRadius;
  const Vec3 around[5] = {Vec3(0.0f), a, -a, b, -b};
  float free = length;
  // Triggers and the target's own colliders (on any layer) do not block: the query looks
  // through them.
  for (const Vec3& o : around) {
    engine::RaycastHit hit;
    if (physics->raycast(from + o, dir, free, mask, hit, engine::QueryTriggers::Ignore, followed))
      free = std::min(free, hit.distance);
  }
  return free;
}

void OrbitCamera::place(float dt, bool immediate) {
  if (!immediate) {
    const float k = ease(smoothing, dt);
    smoothPivot_ += (targetPivot_ - smoothPivot_) * k;
    smoothCam_ += (targetCam_ - smoothCam_) * k;
    maxPitch_ += (targetMaxPitch_ - maxPitch_) * k;
  }
  pitch_ = std::clamp(pitch_, minVerticalAngle, std::max(minVerticalAngle, maxPitch_));

  const engine::Quat yawRot = glm::angleAxis(glm::radians(yaw_), Vec3(0, 1, 0));
  const engine::Quat rot = yawRot * glm::angleAxis(glm::radians(-pitch_), Vec3(1, 0, 0));
  engine::Transform& self = transform();

  engine::SceneObject* followed = target.get();
  if (!followed) {
    self.setRotation(rot);
    return;
  }
  const std::uint32_t mask = withoutTarget(obstacleLayers.bits & ~fadeLayers.bits);

  // The pivot itself may sit beside the target (a shoulder), so it is kept out of walls
  // too, measured from straight above the target.
  const Vec3 base = followed->transform().position() + Vec3(0, smoothPivot_.y, 0);
  const Vec3 side = yawRot * Vec3(smoothPivot_.x, 0, smoothPivot_.z);
  const float sideLen = glm::length(side);
  pivotWorld_ = base;
  if (sideLen > 1e-4f) {
    const Vec3 dir = side / sideLen;
    const float free = clearance(base, dir, sideLen + wallMargin, mask);
    pivotWorld_ = base + dir * std::clamp(free - wallMargin, 0.0f, sideLen);
  }

  const Vec3 arm = rot * smoothCam_;
  const float armLen = glm::length(arm);
  float dist = armLen;
  if (armLen > 1e-4f) {
    const Vec3 dir = arm / armLen;
    const float free = clearance(pivotWorld_, dir, armLen + wallMargin, mask);
    const float allowed = std::clamp(free - wallMargin, 0.0f, armLen);
    // In at once so no wall ever shows from the inside; back out gently.
    const float deficit = armLen - allowed;
    if (immediate || deficit >= pullIn_) pullIn_ = deficit;
    else pullIn_ += (deficit - pullIn_) * ease(returnSmoothing, dt);
    // Never onto the hero's back: a gap narrower than this fades what is in the way instead.
    const float nearest = std::clamp(minDistance, 0.0f, armLen);
    dist = std::clamp(armLen - pullIn_, nearest, armLen);
    const Vec3 at = pivotWorld_ + dir * dist;
    // Held close, over the shoulder rather than into the head: the rise follows the
    // distance, so it comes at once with the wall and goes as the camera backs out.
    // A short arm of its own (an over-the-shoulder framing) is no wall: it does not rise.
    const float riseFrom = std::min(riseBelow, armLen);
    float rise = 0;
    if (riseHeight > 0 && dist < riseFrom) {
      const float span = std::max(riseFrom - nearest, 1e-3f);
      rise = riseHeight * std::min((riseFrom - dist) / span, 1.0f);
      const float free = clearance(at, Vec3(0, 1, 0), rise + wallMargin, mask);
      rise = std::clamp(free - wallMargin, 0.0f, rise);
    }
    rise_ = rise;
    self.setPosition(at + Vec3(0, rise, 0));
  } else {
    rise_ = 0;
    self.setPosition(pivotWorld_);
  }
  distance_ = dist;
  // Risen, it looks down by most of the angle it went up: the target stays in view, a
  // little of the way ahead above him.
  const float tilt = rise_ > 0 ? 0.75f * glm::degrees(std::atan2(rise_, std::max(dist, 0.1f))) : 0.0f;
  const float lookPitch = std::max(pitch_ - tilt, -85.0f);
  self.setRotation(yawRot * glm::angleAxis(glm::radians(-lookPitch), Vec3(1, 0, 0)));
  fadeOccluders(dt, immediate, withoutTarget(obstacleLayers.bits | fadeLayers.bits));
}

void OrbitCamera::fadeOccluders(float dt, bool immediate, std::uint32_t mask) {
  for (auto& f : faded_) f.hit = false;
  auto* physics = world().runtime() ? runtime().service<engine::Physics>() : nullptr;
  const engine::SceneObject* followed = target.get();
  if (physics && followed) {
    const Vec3 from = transform().position();
    const Vec3 to = pivotWorld_ - from;
    const float length = glm::length(to);
    if (length > 1e-4f) {
      const Vec3 dir = to / length;
      // A ray starting inside a collider misses it, so the camera standing inside a wall
      // is found from the pivot's side: one ray each way.
      for (const auto& [start, d] : {std::pair{from, dir}, std::pair{pivotWorld_, -dir}}) {
        Vec3 at = start;
        float left = length;
        for (int tries = 0; tries < 8 && left > 0; ++tries) {
          engine::RaycastHit hit;
          // Triggers and the target's own colliders are looked through by the query.
          if (!physics->raycast(at, d, left, mask, hit, engine::QueryTriggers::Ignore, followed) || !hit.collider)
            break;
          for (engine::MeshRenderer* r : hit.collider->object().getComponentsInChildren<engine::MeshRenderer>()) {
            auto it = std::find_if(faded_.begin(), faded_.end(), [&](const Faded& f) { return f.renderer.get() == r; });
            if (it == faded_.end()) faded_.push_back({engine::Ref<engine::MeshRenderer>(r), r->material.baseColour.a, true});
            else it->hit = true;
          }
          const float step = hit.distance + 0.01f;
          at += d * step;
          left -= step;
        }
      }
    }
  }
  const float k = immediate ? 1.0f : ease(fadeSpeed, dt);
  for (auto& f : faded_) {
    engine::MeshRenderer* r = f.renderer.get();
    if (!r) continue;
    const float want = f.hit ? std::min(f.alpha, occluderAlpha) : f.alpha;
    float& a = r->material.baseColour.a;
    a += (want - a) * k;
    if (!f.hit && std::abs(a - f.alpha) < 0.01f) {
      a = f.alpha;
      f.renderer.reset();  // given back whole
    }
  }
  std::erase_if(faded_, [](const Faded& f) { return !f.renderer; });
}

void OrbitCamera::restoreAll() {
  for (auto& f : faded_)
    if (engine::MeshRenderer* r = f.renderer.get()) r->material.baseColour.a = f.alpha;
  faded_.clear();
}

void OrbitCamera::onDisable() { restoreAll(); }

}  // namespace kits
