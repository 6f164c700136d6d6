/*
 * Each fixed step tests the height first; a fall is logged and putBack() moves the object to
 * safe_. Otherwise a timer lets standingSafely() probe the ground about every checkInterval
 * seconds, and a hit makes the current position the new safe_. Without a physics service the probe
 * fails, so the position taken in onStart() stays the safe point.
 */
#include "kits/character/kill_height.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/ground_check.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"

namespace kits {

using engine::Vec3;

namespace {

std::string where(const Vec3& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
  return buf;
}

}  // namespace

std::string KillHeight::who() const { return "KillHeight on '" + object().name() + "'"; }

void KillHeight::onStart() {
  safe_ = transform().position();
  if (engine::Runtime* rt = world().runtime()) {
    physics_ = rt->service<engine::Physics>();
  }
}

bool KillHeight::standingSafely() const {
  if (!physics_) return false;
  const engine::Transform& t = transform();
  engine::GroundQuery q;
  q.feet = t.position();
  q.startAbove = 0.3f;
  if (auto* cap = getComponent<engine::CapsuleCollider>()) {
    // A capsule is never shorter than its two caps: height 0.4 with radius 0.3 gives 0.3, not 0.2.
    const float half = std::max(cap->height() * 0.5f, cap->radius()) * t.localScale().y;
    q.feet = t.transformPoint(cap->center()) - Vec3(0, half, 0);
    q.startAbove = std::min(0.3f, half);
  }
  // The centre only, and a short reach: a point half over a ledge is no safe point.
  q.reachBelow = 0.1f;
  q.maxSlope = 45;
  q.layerMask = groundLayers.bits;
  q.self = &object();
  engine::GroundHit hit;
  return engine::findGround(*physics_, q, hit);
}

void KillHeight::onFixedStep() {
  const Vec3 p = transform().position();
  // A NaN height compares false with everything, so the limit alone would miss it.
  if (!std::isfinite(p.y) || p.y < killHeight) {
    log(who() + ": fell below the kill height " + std::to_string(static_cast<int>(std::lround(killHeight))) +
        " m at " + where(p) + "; put back at " + where(safe_));
    putBack();
    return;
  }
  sinceCheck_ += world().time().fixedDeltaTime();
  if (sinceCheck_ < checkInterval) return;
  // The overshoot is dropped: with 0.02 s steps and a 0.25 s interval, checks come every 13 steps.
  sinceCheck_ = 0;
  if (auto* body = getComponent<engine::RigidBody>(); body && body->isKinematic()) return;  // held by someone
  if (standingSafely()) safe_ = p;
}

// Callable at any height, and each call counts as a catch.
void KillHeight::putBack() {
  ++catches_;
  transform().setPosition(safe_);
  if (auto* body = getComponent<engine::RigidBody>(); body && !body->isKinematic()) {
    body->setVelocity(Vec3(0.0f));
    body->setAngularVelocity(Vec3(0.0f));
  }
  if (auto* agent = getComponent<engine::NavAgent>(); agent && agent->isLive()) agent->warp(safe_);
  // A full interval passes before the landing spot can replace the safe point.
  sinceCheck_ = 0;
}

}  // namespace kits
