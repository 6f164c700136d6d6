#include "kits/minimap/minimap_feature.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"

#include "engine/core/world.h"

namespace kits {

using engine::Vec2;
using engine::Vec3;

namespace {

// Per world: a registry in a static would outlive its world and mix worlds.
std::vector<MinimapFeature*>& registry(engine::World& world) { return world.local<std::vector<MinimapFeature*>>(); }

// Yaw of the object's +Z on the ground, degrees.
float yawOf(const engine::Transform& t) {
  const Vec3 f = t.forward();
  // Looking straight up or down gives no heading, so 0 is used. With x as the first argument the
  // angle counts from +Z: forward (1, 0, 0) gives 90.
  return (f.x == 0 && f.z == 0) ? 0.0f : glm::degrees(std::atan2(f.x, f.z));
}

// The world size of a local extent: the lengths of the scaled axes.
Vec2 groundSize(const engine::Transform& t, Vec2 localXZ) {
  const glm::mat4& m = t.localToWorld();
  // Turning leaves the column lengths alone: 2 by 3 under an x scale of 2 becomes 4 by 3.
  return {localXZ.x * glm::length(Vec3(m[0])), localXZ.y * glm::length(Vec3(m[2]))};
}

}  // namespace

std::optional<MapRect> footprintOf(const engine::SceneObject& o) {
  const engine::Transform& t = o.transform();
  Vec2 local(0);
  Vec3 offset(0);
  // A Model shape is passed over here and needs a BoxCollider to have a footprint.
  if (auto* r = o.getComponent<engine::MeshRenderer>(); r && r->shape != engine::MeshShape::Model) {
    local = {r->size.x, r->size.z};
  } else if (auto* b = o.getComponent<engine::BoxCollider>()) {
    local = {b->size().x, b->size().z};
    offset = b->center();
  } else {
    return std::nullopt;
  }
  const Vec3 c = t.transformPoint(offset);
  return MapRect{{c.x, c.z}, groundSize(t, local), yawOf(t)};
}

std::optional<MapRect> MinimapFeature::footprint() const {
  if (size.x > 0 && size.y > 0) {
    const Vec3 c = transform().position();
    return MapRect{{c.x, c.z}, size, yawOf(transform())};
  }
  return footprintOf(object());
}

const std::vector<MinimapFeature*>& MinimapFeature::live(engine::World& world) { return registry(world); }

void MinimapFeature::onEnable() {
  auto& r = registry(world());
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void MinimapFeature::onDisable() {
  auto& r = registry(world());
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

}  // namespace kits
