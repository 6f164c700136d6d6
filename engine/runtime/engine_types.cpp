/*
 * Ties component classes to the names scenes use, and builds the standard services for a runtime.
 * Physics is made before navigation because navigation reads its static colliders through a
 * callback.
 */
#include "engine/runtime/engine_types.h"

#include "engine/animation/animation_service.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_service.h"
#include "engine/audio/audio_source.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/ragdoll.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/registry.h"
#include "engine/ui/button.h"

namespace engine {

// These strings must match the type names in scene data, so renaming one breaks the scenes that
// use it.
void registerEngineTypes(Registry& r) {
  r.add<Button>("Button");
  r.add<Animator>("Animator");
  r.add<AudioSource>("AudioSource");
  r.add<RigidBody>("RigidBody");
  r.add<BoxCollider>("BoxCollider");
  r.add<SphereCollider>("SphereCollider");
  r.add<CapsuleCollider>("CapsuleCollider");
  r.add<MeshCollider>("MeshCollider");
  r.add<CharacterJoint>("CharacterJoint");
  r.add<Ragdoll>("Ragdoll");
  r.add<NavAgent>("NavAgent");
}

void addStandardServices(Runtime& rt, Devices devices) {
  auto physics = std::make_unique<Physics>(rt);
  auto navigation = std::make_unique<NavigationService>(rt, rt.prefs().directory() / "navcache");
  // The walkable mesh is baked from the static colliders of each scene as it loads.
  navigation->setGeometrySource([p = physics.get()](std::vector<float>& vertices, std::vector<int>& triangles) {
    // The raw pointer outlives the move below, since moving a unique_ptr does not move the object
    // it owns.
    p->collectStaticGeometry(vertices, triangles, kAllLayers);
  });
  // Moving empties the local pointers, so the geometry source has to be set before this.
  rt.addService(std::move(physics));
  rt.addService(std::move(navigation));
  rt.addService(std::make_unique<AnimationService>());
  // Any value other than Devices::Open gives silent output.
  rt.addService(std::make_unique<AudioService>(rt, devices == Devices::Open ? AudioOutput::Device : AudioOutput::Silent));
}

}  // namespace engine
