/*
 * Holds one agent's orders and reads its state back from the Detour crowd kept by
 * NavigationService. Setting a destination or resuming only changes flags here, while stopping,
 * warping and clearing the path also reach the service or its crowd. Queries look the agent up by
 * crowdIndex_ and return plain fallbacks while it has no place in the crowd.
 */
#include "engine/navigation/nav_agent.h"

#include <recastnavigation/DetourCrowd.h>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation_service.h"
#include "engine/runtime/runtime.h"

namespace engine {

namespace {
Vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }
}  // namespace

void NavAgent::onEnable() {
  if (!world().runtime()) return;
  auto* s = runtime().service<NavigationService>();
  if (!s) {
    log("NavAgent on '" + object().name() + "': the runtime has no NavigationService; it stays where it is");
    return;
  }
  s->add(*this);
}

void NavAgent::onDisable() {
  if (service_) service_->remove(*this);
}

// Only records the order, so it can be called before the agent has joined the crowd.
void NavAgent::setDestination(const Vec3& p) {
  destination_ = p;
  hasDestination_ = true;
  destinationDirty_ = true;
}

void NavAgent::resetPath() {
  hasDestination_ = false;
  destinationDirty_ = false;
  arrived_ = false;
  noTarget_ = false;
  planFresh_ = true;
  if (service_ && service_->crowd_ && crowdIndex_ >= 0) service_->crowd_->resetMoveTarget(crowdIndex_);
}

// The destination is kept, which lets resume() mark it dirty and head for it again.
void NavAgent::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (service_) service_->halt(*this);
}

void NavAgent::resume() {
  if (!stopped_) return;
  stopped_ = false;
  arrived_ = false;
  planFresh_ = true;
  destinationDirty_ = hasDestination_;
}

bool NavAgent::isOnNavMesh() const { return service_ && service_->crowd_ && crowdIndex_ >= 0; }

bool NavAgent::hasPath() const {
  if (!isOnNavMesh() || stopped_ || !hasDestination_) return false;
  // An agent that has arrived still counts as having a path, whatever the crowd's target state.
  return arrived_ || service_->crowd_->getAgent(crowdIndex_)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavAgent::pathPending() const {
  if (!isOnNavMesh() || stopped_ || !hasDestination_) return false;
  const unsigned char s = service_->crowd_->getAgent(crowdIndex_)->targetState;
  // The dirty flag covers the time before the crowd has taken the request.
  return destinationDirty_ || s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

float NavAgent::remainingDistance() const {
  // Without a service this is the straight-line distance.
  if (!service_) return hasDestination_ ? glm::length(destination_ - transform().position()) : 0.0f;
  return service_->remainingDistance(*this);
}

Vec3 NavAgent::velocity() const {
  return isOnNavMesh() ? vec(service_->crowd_->getAgent(crowdIndex_)->vel) : Vec3(0);
}

Vec3 NavAgent::desiredVelocity() const {
  if (!isOnNavMesh() || stopped_) return Vec3(0);
  // nvel is the velocity chosen after avoidance; vel, used above, is the actual one.
  return vec(service_->crowd_->getAgent(crowdIndex_)->nvel);
}

Vec3 NavAgent::nextPosition() const {
  // The object sits baseOffset above its ground point: height 2 with offset 0.5 gives 1.5.
  if (!isOnNavMesh()) return transform().position() - Vec3(0, baseOffset, 0);
  return vec(service_->crowd_->getAgent(crowdIndex_)->npos);
}

bool NavAgent::warp(const Vec3& position) { return service_ && service_->warp(*this, position); }

}  // namespace engine
