/*
 * Keeps one list of enabled markers per world and settles how each is drawn. Enabling a marker
 * adds it to its world's list and disabling takes it out, so readers of the list meet enabled
 * markers only. The drawn values come from the marker's own fields where set, else from a fixed
 * look per kind.
 */
#include "kits/minimap/minimap_marker.h"

#include <algorithm>

#include "engine/core/world.h"

namespace kits {

namespace {

// Per world: a registry in a static would outlive its world and mix worlds.
std::vector<MinimapMarker*>& registry(engine::World& world) { return world.local<std::vector<MinimapMarker*>>(); }

struct KindLook {
  MarkerShape shape;
  engine::Color colour;
  float size;
};

KindLook lookOf(MarkerKind k) {
  switch (k) {
    case MarkerKind::Enemy: return {MarkerShape::Triangle, {0.95f, 0.15f, 0.12f, 1}, 18};
    case MarkerKind::Robot: return {MarkerShape::Square, {1.0f, 0.55f, 0.1f, 1}, 18};
    case MarkerKind::Civilian: return {MarkerShape::Dot, {0.95f, 0.95f, 0.95f, 1}, 10};
    case MarkerKind::Pickup: return {MarkerShape::Diamond, {1.0f, 0.85f, 0.1f, 1}, 16};
    case MarkerKind::Objective: return {MarkerShape::Diamond, {0.3f, 1.0f, 0.4f, 1}, 20};
    // Leaves the switch for the plain grey dot below, which also catches a value outside the enum.
    case MarkerKind::Other: break;
  }
  return {MarkerShape::Dot, {0.6f, 0.6f, 0.7f, 1}, 12};
}

}  // namespace

MarkerShape MinimapMarker::drawnShape() const { return shape == MarkerShape::Auto ? lookOf(kind).shape : shape; }
// Any alpha above 0 replaces the kind's colour whole, alpha included.
engine::Color MinimapMarker::drawnColour() const { return colour.a > 0 ? colour : lookOf(kind).colour; }
float MinimapMarker::drawnSize() const { return size > 0 ? size : lookOf(kind).size; }

const std::vector<MinimapMarker*>& MinimapMarker::live(engine::World& world) { return registry(world); }

void MinimapMarker::onEnable() {
  auto& r = registry(world());
  // The search keeps a repeated enable from listing the marker twice.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void MinimapMarker::onDisable() {
  auto& r = registry(world());
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

}  // namespace kits
