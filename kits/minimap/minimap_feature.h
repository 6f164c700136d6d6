#pragma once
// Marks its object as a road, a building, water or a park on the minimap's ground plan.
// The footprint is `size` (metres, x across and y along the object's +Z) centred on the
// object and turned with its yaw; a zero size takes the x and z extent of the object's
// MeshRenderer or BoxCollider, times the object's scale. Live features are read every
// frame, so moved or generated ones show at once; objects carrying one are left out of
// the minimap's own scan of the scene.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"
#include "kits/minimap/map_shapes.h"

namespace kits {

enum class FeatureKind { Road, Building, Water, Park };
inline constexpr std::array<std::string_view, 4> enumNames(FeatureKind) { return {"road", "building", "water", "park"}; }

class MinimapFeature : public engine::Component {
 public:
  FeatureKind kind = FeatureKind::Building;
  engine::Vec2 size{0, 0};

  static void describe(engine::TypeBuilder<MinimapFeature>& t) {
    t.field("kind", &MinimapFeature::kind).field("size", &MinimapFeature::size, {.min = 0, .max = 100000, .unit = "m"});
  }

  // The footprint now; nothing when it has no size and no shape to take one from.
  std::optional<MapRect> footprint() const;

  // Every live feature of `world`.
  static const std::vector<MinimapFeature*>& live(engine::World& world);

  void onEnable() override;
  void onDisable() override;
};

// The ground footprint of an object's MeshRenderer (box, plane, cylinder…) or else its
// BoxCollider, in world metres; nothing when it has neither.
std::optional<MapRect> footprintOf(const engine::SceneObject& o);

}  // namespace kits
