/*
 * Registers the kits' component classes with the engine's registry, tying each class to a string
 * name; no component is created here.
 */
#include "kits/kit_types.h"

#include "engine/scene/registry.h"
#include "kits/character/character_ai.h"
#include "kits/character/character_motor.h"
#include "kits/character/character_player_input.h"
#include "kits/character/kill_height.h"
#include "kits/camera/orbit_camera.h"
#include "kits/locomotion/flight_behaviour.h"
#include "kits/locomotion/ground_behaviour.h"
#include "kits/locomotion/locomotion_manager.h"
#include "kits/effects/expand_ring.h"
#include "kits/effects/hit_tint.h"
#include "kits/effects/ray_beam.h"
#include "kits/minimap/minimap.h"
#include "kits/minimap/minimap_feature.h"
#include "kits/minimap/minimap_marker.h"
#include "kits/rigs/rig_ragdoll.h"
#include "kits/city/city_generator.h"
#include "kits/city/parked_car.h"
#include "kits/sandbox/sandbox_hero_switch.h"
#include "kits/sandbox/touch_button_set.h"
#include "kits/sandbox/wander.h"

namespace kits {

void registerKitTypes(engine::Registry& r) {
  // The string, not the C++ class name, is the key scenes use. Renaming a class can leave its
  // string alone, while changing a string cuts off scenes that still hold the old one. A new
  // component needs its header included above and its own line here; without that line this
  // function doesn't make its name known.
  r.add<CharacterMotor>("CharacterMotor");
  r.add<CharacterPlayerInput>("CharacterPlayerInput");
  r.add<CharacterAI>("CharacterAI");
  r.add<KillHeight>("KillHeight");
  r.add<OrbitCamera>("OrbitCamera");
  r.add<LocomotionManager>("LocomotionManager");
  r.add<GroundBehaviour>("GroundBehaviour");
  r.add<FlightBehaviour>("FlightBehaviour");
  r.add<RigRagdoll>("RigRagdoll");
  r.add<Minimap>("Minimap");
  r.add<MinimapMarker>("MinimapMarker");
  r.add<MinimapFeature>("MinimapFeature");
  r.add<ExpandRing>("ExpandRing");
  r.add<RayBeam>("RayBeam");
  r.add<HitTint>("HitTint");
  r.add<CityGenerator>("CityGenerator");
  r.add<ParkedCar>("ParkedCar");
  r.add<SandboxHeroSwitch>("SandboxHeroSwitch");
  r.add<Wander>("Wander");
  r.add<TouchButtonSet>("TouchButtonSet");
}

}  // namespace kits
