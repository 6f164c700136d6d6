#pragma once
// Builds a grid city under its own object when it is created: a ground plate, roads
// (tagged `roadTag`) between blocks, each block a raised sidewalk slab carrying
// buildings (facades drawn by their material's pattern, a cornice and roof furniture),
// street lamps, trees, benches, bins, bus stops and traffic lights, zebra crossings at the
// ends of each road, and cars parked along the kerbs. Everything solid is a
// static collider, so a navigation mesh baked after the scene loads covers the streets.
//
// The same fields and seed always give the same city. Each block draws from its own
// random stream (seed and block index), so resizing the grid keeps the blocks that stay.
//
// Layout (metres, in the object's axes, centred on it): blocksX × blocksZ blocks of
// blockSize, separated and surrounded by roads of roadWidth, road surface at y = 0,
// sidewalks sidewalkHeight above it (keep that under the navigation's max climb).
// Road crossings are numbered 0..blocksX along X and 0..blocksZ along Z.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"

namespace kits {

class CityGenerator : public engine::Component {
 public:
  // --- Scene fields ---
  std::int32_t seed = 1;
  std::int32_t blocksX = 4;
  std::int32_t blocksZ = 4;
  float blockSize = 24.0f;          // side of a block, sidewalks included
  float roadWidth = 8.0f;
  float sidewalkWidth = 3.0f;
  float sidewalkHeight = 0.15f;     // the kerb step
  float minBuildingHeight = 6.0f;
  float maxBuildingHeight = 28.0f;
  float lampSpacing = 16.0f;        // along each block edge, at least 2 m
  float parkedCarDensity = 0.25f;   // share of kerb parking spots taken, 0..1
  float groundMargin = 16.0f;       // open ground around the outer roads
  bool colliders = true;            // false: a backdrop only (no colliders, so nothing to bake a navigation mesh from)
  std::vector<engine::Color> buildingColours;  // empty: a built-in palette
  std::vector<engine::Color> carColours;       // empty: a built-in palette
  engine::Color roadColour{0.23f, 0.24f, 0.26f, 1};
  engine::Color lineColour{0.85f, 0.82f, 0.62f, 1};
  engine::Color sidewalkColour{0.62f, 0.61f, 0.58f, 1};
  engine::Color groundColour{0.36f, 0.47f, 0.3f, 1};
  engine::Color lampColour{0.2f, 0.22f, 0.24f, 1};
  engine::Color lampLightColour{1.0f, 0.86f, 0.55f, 1};
  engine::Tag roadTag = "road";
  engine::Layer groundLayer = "Ground";  // roads, sidewalks and the ground plate
  engine::Layer propLayer = "Props";     // lamps and cars

  static void describe(engine::TypeBuilder<CityGenerator>& t);

  // --- Layout, in world space (after the city is built) ---
  // The centre of the road crossing (i, j) on the road surface; i in 0..blocksX, j in 0..blocksZ.
  engine::Vec3 crossing(int i, int j) const;
  // The centre of block (i, j) on its sidewalk; i in 0..blocksX-1, j in 0..blocksZ-1.
  engine::Vec3 blockCentre(int i, int j) const;
  // Width (x) and depth (z) from outer road edge to outer road edge.
  engine::Vec2 citySize() const;

  // --- What was built ---
  bool built() const { return built_; }
  std::size_t objectCount() const { return objects_; }  // the generator's own object not counted
  std::size_t buildingCount() const { return buildings_; }
  std::size_t lampCount() const { return lamps_; }
  std::size_t carCount() const { return cars_; }
  std::size_t crossingCount() const { return crossings_; }   // zebra crossings
  std::size_t streetPropCount() const { return props_; }     // trees, benches, bins, bus stops, traffic lights

  void onCreate() override;

 private:
  struct Builder;
  void build();
  // Fields brought into range, each fault logged once, naming the field.
  void sanitise();

  bool built_ = false;
  std::size_t objects_ = 0, buildings_ = 0, lamps_ = 0, cars_ = 0, crossings_ = 0, props_ = 0;
};

}  // namespace kits
