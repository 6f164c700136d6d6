#pragma once
// A mark on the minimap for the object that carries it (NPCs, pickups). The kind picks
// a colour and a shape; `colour`, `shape` and `size` override them. The mark exists while
// the component is live: disabling or removing it, deactivating or destroying its object
// takes the mark off every minimap.
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"

namespace kits {

enum class MarkerKind { Enemy, Robot, Civilian, Pickup, Objective, Other };
inline constexpr std::array<std::string_view, 6> enumNames(MarkerKind) {
  return {"enemy", "robot", "civilian", "pickup", "objective", "other"};
}

// Triangles point where the object faces; the other shapes do not turn.
enum class MarkerShape { Auto, Triangle, Square, Dot, Diamond };
inline constexpr std::array<std::string_view, 5> enumNames(MarkerShape) {
  return {"auto", "triangle", "square", "dot", "diamond"};
}

class MinimapMarker : public engine::Component {
 public:
  MarkerKind kind = MarkerKind::Enemy;
  MarkerShape shape = MarkerShape::Auto;  // auto: the kind's shape
  engine::Color colour{0, 0, 0, 0};       // alpha 0: the kind's colour
  float size = 0;                          // reference pixels across; 0: the kind's size

  static void describe(engine::TypeBuilder<MinimapMarker>& t) {
    t.field("kind", &MinimapMarker::kind)
        .field("shape", &MinimapMarker::shape)
        .field("colour", &MinimapMarker::colour)
        .field("size", &MinimapMarker::size, {.min = 0, .max = 1000, .unit = "px"});
  }

  // What is drawn, overrides applied.
  MarkerShape drawnShape() const;
  engine::Color drawnColour() const;
  float drawnSize() const;

  // Every live marker of `world`.
  static const std::vector<MinimapMarker*>& live(engine::World& world);

  void onEnable() override;
  void onDisable() override;
};

}  // namespace kits
