#pragma once
// Private to engine/physics: a cheap touch test for sphere triggers against boxes and
// capsules, registered with the dispatcher in place of the general convex test. Pairs
// without a trigger are handed to the algorithm Bullet would have used.
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

struct TriggerSphereCreateFunc : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithmCreateFunc* solid = nullptr;  // Bullet's own, for pairs with no trigger
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override;
};

// Outlives the dispatcher it is registered with.
struct TriggerAlgorithms {
  static constexpr int kPairs = 4;
  static constexpr int types[kPairs][2] = {{SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                                           {BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE},
                                           {SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE},
                                           {CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE}};
  explicit TriggerAlgorithms(btCollisionConfiguration& config);
  void registerWith(btCollisionDispatcher& dispatcher);
  TriggerSphereCreateFunc funcs[kPairs];
};

}  // namespace engine::detail
