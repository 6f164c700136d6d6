/*
 * Binds the engine's own component classes to their scene names and fits a runtime with its
 * standard services. The services are built as locals, joined by callbacks, and only then moved
 * into the runtime: navigation and particles reach into physics, and the interface asks the
 * console about hits. Those callbacks hold raw pointers, so physics and the console must outlive
 * any call made through them. The asset checks, installed first, run the loaders just for the
 * errors they report.
 */
#include "engine/standard/engine_types.h"

#include <fstream>
#include <sstream>

#include "engine/animation/animation_service.h"
#include "engine/animation/animator.h"
#include "engine/animation/clip.h"
#include "engine/animation/controller.h"
#include "engine/audio/audio_service.h"
#include "engine/audio/audio_source.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/ragdoll.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/environment.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_asset.h"
#include "engine/render/particle_service.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/edge_flash.h"
#include "engine/ui/log_console.h"
#include "engine/ui/text.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_service.h"

namespace engine {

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
  r.add<Canvas>("Canvas");
  r.add<UiRect>("UiRect");
  r.add<Text>("Text");
  // The one name here that differs from its class: scenes say "Image" for UiImage.
  r.add<UiImage>("Image");
  r.add<EdgeFlash>("EdgeFlash");
  r.add<Camera>("Camera");
  r.add<DirectionalLight>("DirectionalLight");
  r.add<Environment>("Environment");
  r.add<MeshRenderer>("MeshRenderer");
  r.add<ParticleSystem>("ParticleSystem");
}

namespace {

// --validate reads these files the way the game will.
void addAssetChecks(Runtime& rt) {
  Content& c = rt.content();
  // A copy, captured by value below, so the clip and controller checks carry their own path; the
  // checks that capture c by reference need the content object to outlive them.
  const auto root = c.root();
  c.addAssetCheck(".clip.json", [root](const std::string& rel, std::vector<std::string>& errors) { loadClip(root, rel, errors); });
  c.addAssetCheck(".controller.json", [root](const std::string& rel, std::vector<std::string>& errors) {
    // The controller loader is given a callback for the clips it names, which loads them from the
    // same root; clip faults go into the list the loader passes in.
    loadController(root, rel, [root](const std::string& clip, std::vector<std::string>& e) { return loadClip(root, clip, e); }, errors);
  });
  c.addAssetCheck(".model.json", [&c](const std::string& rel, std::vector<std::string>& errors) {
    // A throwaway: the model is dropped when the check returns and just the errors remain.
    ModelAsset model;
    loadModel(c.root() / rel, c.shown(rel), model, errors);
  });
  c.addAssetCheck(".png", [&c](const std::string& rel, std::vector<std::string>& errors) {
    ui::Pixels pixels;
    // An empty string from readImage means success; otherwise it is the reason, reported after the
    // file's shown name.
    if (std::string why = ui::readImage(c.root() / rel, pixels); !why.empty()) errors.push_back(c.shown(rel) + ": " + why);
  });
  c.addObjectCheck([&c](const std::vector<SceneObject*>& roots, const std::string& shown, std::vector<std::string>& errors) {
    for (auto* root : roots) checkModelBones(*root, shown, c, errors);
  });
  c.addFileCheck("navigation.json", [&c](const std::string& rel, std::vector<std::string>& errors) {
    readNavSettings(c.root() / rel, errors);
  });
}

}  // namespace

void addStandardServices(Runtime& rt, Devices devices) {
  addAssetChecks(rt);
  auto physics = std::make_unique<Physics>(rt);
  auto navigation = std::make_unique<NavigationService>(rt, rt.prefs().directory() / "navcache");
  // The walkable mesh is baked from the static colliders of each scene as it loads.
  navigation->setGeometrySource([p = physics.get()](std::vector<float>& vertices, std::vector<int>& triangles) {
    p->collectStaticGeometry(vertices, triangles, kAllLayers);
  });
  auto particles = std::make_unique<ParticleService>(rt);
  // Particles collide with what their emitter's layer collides with, never with triggers
  // (fire must not "hit" a pickup zone or a detection volume).
  particles->particleCollision = [p = physics.get(), &rt](const Vec3& from, const Vec3& to, int layer, ParticleHit& hit) {
    // The raycast takes a direction and a distance, so the step is split into both; a particle
    // that did not move has no direction, and leaving early avoids a division by zero.
    const Vec3 step = to - from;
    const float length = glm::length(step);
    if (length <= 0) return false;
    std::uint32_t mask = 0;
    // One bit per layer: if the emitter's layer collides with layers 0 and 3 only, mask becomes 1
    // + 8 = 9.
    for (int other = 0; other < Project::kLayers; ++other)
      if (rt.content().project().collides(layer, other)) mask |= 1u << other;
    RaycastHit h;
    // On a miss the function returns before touching hit, so the caller may read it only after a
    // true result.
    if (!p->raycast(from, step / length, length, mask, h, QueryTriggers::Ignore) || !h.collider) return false;
    hit.object = &h.collider->object();
    hit.point = h.point;
    hit.normal = h.normal;
    return true;
  };
  // These moves leave the local pointers null, which is why the callbacks took get() earlier; the
  // objects themselves stay at the same address.
  rt.addService(std::move(physics));
  rt.addService(std::move(navigation));
  rt.addService(std::move(particles));
  rt.addService(std::make_unique<AnimationService>());
  // The console goes before the interface: it takes presses on its panel first and draws
  // after every component's interface drawing, over all of it.
  auto console = std::make_unique<LogConsole>(rt);
  auto ui = std::make_unique<UiService>(rt);
  ui->overlayHitTest = [c = console.get()](Vec2 p) { return c->hitTest(p); };
  rt.addService(std::move(console));
  rt.addService(std::move(ui));
  // Only Devices::Open selects real output; the default, None, gets the silent one.
  rt.addService(std::make_unique<AudioService>(rt, devices == Devices::Open ? AudioOutput::Device : AudioOutput::Silent));
}

}  // namespace engine
