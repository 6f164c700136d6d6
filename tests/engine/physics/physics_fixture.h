/*
 * Writes a small project to a temporary folder, starts a runtime on it for each test, and offers
 * helpers that fill its world and advance it. The helpers go through that runtime, so a fixture
 * that overrides SetUp has to call this one before using them. Tests place objects, run frames
 * with steps, then read transforms, the log or the physics service.
 */
#pragma once
// A headless runtime with just the physics service and a small layer table:
// Default 0, Player 8, NPC 9, Ragdoll 10 (ignores Player), Ground 11.
// Built by hand rather than with the shared test runtime, so these tests need no
// other engine module.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/runtime/runtime.h"

namespace physics_test {

using engine::Vec3;

// These must match the layer numbers in the project file that SetUp writes.
inline constexpr int kPlayer = 8, kNpc = 9, kRagdoll = 10, kGround = 11;
inline constexpr std::uint32_t bit(int layer) { return 1u << layer; }

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes running side by side out of each other's folders.
    dir = std::filesystem::temp_directory_path() / ("roarstrike-physics-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "content/scenes");
    std::ofstream(dir / "content/project.json") << R"({"scenes": ["a"], "tags": ["Player"],
      "layers": {"0": "Default", "8": "Player", "9": "NPC", "10": "Ragdoll", "11": "Ground"},
      "collisions": {"ignore": [["Ragdoll", "Player"]]}})";
    std::ofstream(dir / "content/scenes/a.json") << R"({"objects": []})";
    engine::RuntimeOptions o;
    o.contentDir = dir / "content";
    o.dataDir = dir / "data";
    o.userConfig = dir / "no-user-config.json";
    o.echoLog = false;
    rt = std::make_unique<engine::Runtime>(registry, o);
    ASSERT_TRUE(rt->ok());
    auto p = std::make_unique<engine::Physics>(*rt);
    // Taken before the move, because the runtime owns the service afterwards; the pointer is good
    // only until TearDown resets the runtime.
    physics = p.get();
    rt->addService(std::move(p));
  }
  void TearDown() override {
    // The runtime goes before its folder does, and the error code below keeps a failed delete from
    // throwing.
    rt.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  engine::SceneObject& make(const std::string& name, const Vec3& pos, engine::SceneObject* parent = nullptr) {
    auto& o = rt->world().create(name, parent);
    o.transform().setPosition(pos);
    return o;
  }
  // A static box, as walls and ground are.
  engine::BoxCollider& staticBox(const std::string& name, const Vec3& pos, const Vec3& size, int layer = 0) {
    auto& o = make(name, pos);
    o.setLayer(layer);
    auto& b = o.addComponent<engine::BoxCollider>();
    b.setSize(size);
    return b;
  }
  engine::RigidBody& ball(const std::string& name, const Vec3& pos, float radius = 0.5f) {
    auto& o = make(name, pos);
    o.addComponent<engine::SphereCollider>().setRadius(radius);
    return o.addComponent<engine::RigidBody>();
  }
  void steps(int n) {
    // Each frame is a sixtieth of a second, so steps(60) is one simulated second.
    for (int i = 0; i < n; ++i) rt->frame(1.0 / 60.0);
  }

  std::filesystem::path dir;
  engine::Registry registry;
  std::unique_ptr<engine::Runtime> rt;
  engine::Physics* physics = nullptr;
};

}  // namespace physics_test
