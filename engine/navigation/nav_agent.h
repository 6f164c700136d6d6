#pragma once
// A character that walks the navigation mesh. It joins the NavigationService's crowd while
// it is live (so agents of deactivated objects drop out and come back when reactivated)
// and is stepped with the fixed steps, so it moves in game time and a time scale of 0
// holds it.
//
// A new destination is taken at the next step. A destination that moved less than the
// service's repath distance (or a quarter of the way to it, whichever is more) keeps the
// current path and only slides its end, so setting the destination every frame to a moving
// target stays cheap; larger moves plan again, a limited number per step.
//
// With updatePosition false the agent only plans: something else (a character
// controller) moves the object, reading desiredVelocity(), and the agent takes the
// object's position at each step.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/types.h"

namespace engine {

class NavigationService;

class NavAgent : public Component {
 public:
  float speed = 3.5f;          // top speed, m/s
  float acceleration = 8.0f;   // m/s²
  float angularSpeed = 360.0f; // degrees per second the object turns toward where it moves
  float stoppingDistance = 0;  // the agent stands once this close (along its path) to the destination
  float radius = 0.5f;         // for avoiding other agents; walls keep the baked radius
  float height = 2.0f;
  float baseOffset = 0;        // the object's pivot above the mesh surface
  bool updatePosition = true;  // false: plans only; the object is moved by something else
  bool updateRotation = true;  // turns the object (when it moves it) toward its velocity

  static void describe(TypeBuilder<NavAgent>& t) {
    t.field("speed", &NavAgent::speed, {.min = 0, .max = 100, .unit = "m/s"})
        .field("acceleration", &NavAgent::acceleration, {.min = 0, .max = 1000, .unit = "m/s²"})
        .field("angularSpeed", &NavAgent::angularSpeed, {.min = 0, .max = 10000, .unit = "°/s"})
        .field("stoppingDistance", &NavAgent::stoppingDistance, {.min = 0, .max = 1000, .unit = "m"})
        .field("radius", &NavAgent::radius, {.min = 0.01, .max = 10, .unit = "m"})
        .field("height", &NavAgent::height, {.min = 0.01, .max = 50, .unit = "m"})
        .field("baseOffset", &NavAgent::baseOffset, {.min = -100, .max = 100, .unit = "m"})
        .field("updatePosition", &NavAgent::updatePosition)
        .field("updateRotation", &NavAgent::updateRotation)
        .method("stop", &NavAgent::stop)
        .method("resume", &NavAgent::resume)
        .method("resetPath", &NavAgent::resetPath);
  }

  // Plans a path there at the next step. The point is snapped to the nearest mesh
  // polygon within a few metres; with none there the agent has no path and stands.
  void setDestination(const Vec3& p);
  const Vec3& destination() const { return destination_; }
  bool hasDestination() const { return hasDestination_; }
  // Forgets the destination; the agent slows to a stand.
  void resetPath();

  // A stopped agent stands (at once) and keeps its destination; resume walks on.
  void stop();
  void resume();
  bool isStopped() const { return stopped_; }

  // On the crowd's mesh (false before a mesh is baked or off every polygon).
  bool isOnNavMesh() const;
  bool hasPath() const;      // a path to the destination (or its nearest reachable point) is being followed
  bool pathPending() const;  // a path is asked for but not ready yet
  // Along the path when there is one, else in a straight line; 0 without a destination.
  float remainingDistance() const;
  Vec3 velocity() const;         // how it moves now
  Vec3 desiredVelocity() const;  // how it wants to move (avoiding others included)
  Vec3 nextPosition() const;     // where the agent stands on the mesh

  // Moves the agent (and, with updatePosition, its object) to the nearest mesh point
  // there, keeping the destination. False (nothing moved) when no mesh is near.
  bool warp(const Vec3& position);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class NavigationService;

  NavigationService* service_ = nullptr;
  int crowdIndex_ = -1;    // slot in the crowd, -1 while outside it
  std::size_t slot_ = 0;   // place in the service's agent list
  Vec3 destination_{0, 0, 0};
  Vec3 requested_{0, 0, 0};  // the destination the current path was planned for
  bool hasDestination_ = false;
  bool destinationDirty_ = false;
  bool planFresh_ = false;  // the next request plans from scratch (after warp, resume, rebake)
  bool stopped_ = false;
  bool arrived_ = false;    // within stoppingDistance: standing until the destination moves off
  bool noTarget_ = false;   // the destination is off the mesh
  float applied_[4] = {-1, -1, -1, -1};  // speed, acceleration, radius, height last given to the crowd
};

}  // namespace engine
