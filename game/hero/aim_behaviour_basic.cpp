/*
 * Lets the hero aim over the shoulder: holding the aim button turns them to the camera's heading,
 * shifts the camera and brings up a crosshair. onUpdate reads the buttons and starts the two
 * sequences, which move `aim_` and take or return the locomotion manager's override with short
 * waits between. While `aim_` is true the fixed step sends the offsets to the orbit camera and
 * onLookAt turns the animator's gaze. The turning is done in the locomotion late update, and the
 * crosshair follows the camera's real position instead of the flag.
 */
#include "game/hero/aim_behaviour_basic.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/content.h"
#include "engine/ui/immediate.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_service.h"
#include "game/hero/main_camera.h"
#include "kits/camera/orbit_camera.h"
#include "kits/locomotion/locomotion_manager.h"

namespace game {

using engine::Vec3;

void AimBehaviourBasic::describe(engine::TypeBuilder<AimBehaviourBasic>& t) {
  t.inherit<kits::LocomotionBehaviour>()
      .field("aimButton", &AimBehaviourBasic::aimButton)
      .field("shoulderButton", &AimBehaviourBasic::shoulderButton)
      .field("crosshair", &AimBehaviourBasic::crosshair)
      .field("aimTurnSmoothing", &AimBehaviourBasic::aimTurnSmoothing)
      .field("aimPivotOffset", &AimBehaviourBasic::aimPivotOffset)
      .field("aimCamOffset", &AimBehaviourBasic::aimCamOffset)
      .field("mask", &AimBehaviourBasic::mask)
      .field("curve", &AimBehaviourBasic::curve)
      .field("orbitCamera", &AimBehaviourBasic::orbitCamera)
      .method("ToggleAimOn", &AimBehaviourBasic::ToggleAimOn)
      .method("ToggleAimOff", &AimBehaviourBasic::ToggleAimOff);
}

// Searches the world only while the reference is empty, then keeps what it found. It can still
// return null, so each caller checks.
kits::OrbitCamera* AimBehaviourBasic::camera() {
  if (!orbitCamera) orbitCamera = world().findFirst<kits::OrbitCamera>(true);
  return orbitCamera.get();
}

// Straight lines between keys, which must be sorted by x; outside them the end values hold. With
// keys (0, 0) and (2, 1), time 0.5 gives 0.25. Two keys at the same x would divide by zero, so the
// later one's y is taken.
float AimBehaviourBasic::curveAt(float time) const {
  if (curve.empty()) return 0;
  if (time <= curve.front().x) return curve.front().y;
  for (std::size_t i = 1; i < curve.size(); ++i) {
    const engine::Vec2& a = curve[i - 1];
    const engine::Vec2& b = curve[i];
    if (time <= b.x) return b.x > a.x ? a.y + (b.y - a.y) * (time - a.x) / (b.x - a.x) : b.y;
  }
  return curve.back().y;
}

void AimBehaviourBasic::onUpdate() {
  if (!world().runtime()) return;
  const engine::Input& in = runtime().input();
  if (in.axis(aimButton) != 0 && !aim_) {
    // Until `aim` rises, each held frame starts another; the extra ones change nothing.
    startSequence("ToggleAimOn", ToggleAimOn());
  } else if (aim_ && in.axis(aimButton) == 0) {
    startSequence("ToggleAimOff", ToggleAimOff());
  }
  setAllowsSprint(!aim_);
  // Changing the sign of both x offsets mirrors the view, for example from 0.4 to -0.4. The fixed
  // step passes the new values on.
  if (aim_ && in.buttonDown(shoulderButton)) {
    aimCamOffset.x = -aimCamOffset.x;
    aimPivotOffset.x = -aimPivotOffset.x;
  }
  if (engine::Animator* a = animator()) a->setBool(kAimParam, aim_);
}

engine::Sequence AimBehaviourBasic::ToggleAimOn() {
  co_await engine::wait(0.05f);
  kits::LocomotionManager* m = manager();
  if (!m) co_return;
  // Checked after the wait, since another behaviour may have taken the lock meanwhile.
  // isOverriding stops the extra sequences once the first has taken over.
  if ((m->lockedBy() != 0 && m->lockedBy() != code()) || m->isOverriding(*this)) co_return;
  aim_ = true;
  // Every aim starts on the right shoulder.
  aimCamOffset.x = std::fabs(aimCamOffset.x);
  aimPivotOffset.x = std::fabs(aimPivotOffset.x);
  co_await engine::wait(0.1f);
  setAnimFloat(kSpeedParam, 0);
  // The manager is fetched again because it may have gone during the wait.
  if (auto* mm = manager()) mm->overrideWith(*this);
}

engine::Sequence AimBehaviourBasic::ToggleAimOff() {
  // Must fall before the camera is reset: while it is true, the fixed step would send the aim
  // offsets again and undo the reset.
  aim_ = false;
  co_await engine::wait(0.3f);
  if (kits::OrbitCamera* cam = camera()) {
    cam->resetTargetOffsets();
    cam->resetMaxVerticalAngle();
  }
  co_await engine::wait(0.05f);
  if (auto* m = manager()) m->revokeOverride(*this);
}

void AimBehaviourBasic::locomotionFixedStep() {
  // Every step, so a shoulder swap reaches the camera at once.
  if (!aim_) return;
  if (kits::OrbitCamera* cam = camera()) cam->setTargetOffsets(aimPivotOffset, aimCamOffset);
}

void AimBehaviourBasic::locomotionLateUpdate() { AimManagement(); }

void AimBehaviourBasic::AimManagement() { Rotating(); }

void AimBehaviourBasic::Rotating() {
  kits::LocomotionManager* m = manager();
  if (!m) return;
  if (engine::Transform* camT = m->cameraTransform()) {
    Vec3 f = camT->forward();
    f.y = 0;
    const float len = glm::length(f);
    // A camera looking straight up or down has no flat direction, and dividing by its length of
    // nearly 0 would give useless values, so zero is passed instead.
    m->setLastDirection(len > 1e-5f ? f / len : Vec3(0.0f));
  }
  kits::OrbitCamera* cam = camera();
  if (!cam) return;
  const engine::Quat target = glm::angleAxis(glm::radians(cam->horizontalAngle()), Vec3(0, 1, 0));
  const engine::Quat current = transform().rotation();
  // Angle between the two rotations, in degrees.
  const float d = std::min(1.0f, std::fabs(glm::dot(current, target)));
  // The dot product is the cosine of half the angle: rotations 90 degrees apart give about 0.707,
  // whose arc cosine is 45, doubled to 90. Its sign is dropped because a quaternion and its
  // negative are the same rotation, and the limit of 1 keeps rounding from making acos return NaN.
  const float degrees = glm::degrees(2.0f * std::acos(d));
  // The turn is faster the further there is to go: 90 degrees, a smoothing of 0.05 and a 0.02 s
  // frame cover 0.09 of the way. The clamp stops a long frame from overshooting.
  const float k = std::clamp(degrees * aimTurnSmoothing * world().time().deltaTime(), 0.0f, 1.0f);
  transform().setRotation(glm::normalize(glm::slerp(current, target, k)));
}

std::uint32_t AimBehaviourBasic::rayMask() { return mask.bits; }

// Gives the world point that the main camera's forward ray hits, or the zero vector when there is
// no runtime, camera, physics service or hit.
Vec3 AimBehaviourBasic::direction() {
  engine::Runtime* rt = world().runtime();
  if (!rt) return Vec3(0.0f);
  const engine::Transform* cam = mainCameraTransform(world());
  engine::Physics* physics = rt->service<engine::Physics>();
  if (!cam || !physics) return Vec3(0.0f);
  const engine::Transform& t = *cam;
  engine::RaycastHit hit;
  if (physics->raycast(t.position(), t.forward(), engine::kUnlimited, rayMask(), hit)) return hit.point;
  return Vec3(0.0f);
}

void AimBehaviourBasic::onLookAt(int /*layer*/) {
  if (!aim_) return;
  engine::Animator* a = animator();
  if (!a) return;
  a->setLookAtPosition(direction());
  a->setLookAtWeight(curveAt(1), 0, 1, 0, 0.5f);
}

bool AimBehaviourBasic::crosshairSize(int& w, int& h) {
  if (sizeOf_ != crosshair.path) {
    sizeOf_ = crosshair.path;
    // The path is stored and the size cleared before loading, so an unreadable picture is tried
    // and warned about once, not on every draw. The size stays 0 and the method returns false
    // until the path changes.
    crossW_ = crossH_ = 0;
    auto* ui = runtime().service<engine::UiService>();
    engine::ui::TextureCache* cache = ui ? ui->textures() : nullptr;
    if (cache) {
      const engine::ui::Texture tex = cache->get(crosshair);
      crossW_ = tex.width;
      crossH_ = tex.height;
    } else {
      // Headless: no renderer holds the picture, but its size still places it.
      engine::ui::Pixels px;
      std::string error;
      if (engine::ui::decodeImage(runtime().content().resolve(crosshair.path), px, error)) {
        crossW_ = px.width;
        crossH_ = px.height;
      } else {
        warn("crosshair '" + crosshair.path + "' cannot be read: " + error);
      }
    }
  }
  w = crossW_;
  h = crossH_;
  return w > 0 && h > 0;
}

void AimBehaviourBasic::onInterface() {
  if (crosshair.empty() || !world().runtime()) return;
  // A stopped game (the pause menu, a full-screen ad) has its screen over the view; the
  // crosshair would draw on top of it.
  const engine::Time& time = world().time();
  if (time.timeScale() == 0 || time.held()) return;
  kits::OrbitCamera* cam = camera();
  // On the camera's pivot, not on `aim`: shown while the view sits at the aim offset.
  if (!cam || cam->currentPivotMagnitude(aimPivotOffset) >= 0.05f) return;
  auto* ui = runtime().service<engine::UiService>();
  if (!ui) return;
  int w = 0, h = 0;
  if (!crosshairSize(w, h)) return;
  const engine::Vec2 screen = ui->screenSize();
  // Half the screen is cut to a whole pixel first: a width of 1281 gives 640, and a picture 64
  // wide then starts at 608.
  const float x = static_cast<float>(static_cast<int>(screen.x) / 2) - w * 0.5f;
  const float y = static_cast<float>(static_cast<int>(screen.y) / 2) - h * 0.5f;
  engine::ui::drawTexture(engine::Rect{{x, y}, {static_cast<float>(w), static_cast<float>(h)}}, crosshair);
}

}  // namespace game
