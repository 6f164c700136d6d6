/*
 * Fills the scene once with a seeded grid of roads, blocks, buildings, lamps, parked cars and
 * street furniture, all made of simple shapes under the component's own object. onCreate() calls
 * build(), which resolves layers, tag and palettes into a Builder; that lays the ground, then the
 * roads, then the blocks one by one. Positions come from Grid, whose origin is the middle of the
 * city and whose y 0 is the road surface. Random numbers come from one stream per block and from
 * separate hashes, so the order and number of draws are part of the result.
 */
#include "kits/city/city_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "engine/core/world.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/quoted.h"
#include "kits/city/parked_car.h"

namespace kits {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;

namespace {
constexpr int kMaxBlocks = 32;
}  // namespace

void CityGenerator::describe(engine::TypeBuilder<CityGenerator>& t) {
  t.field("seed", &CityGenerator::seed)
      .field("blocksX", &CityGenerator::blocksX, {.min = 1, .max = kMaxBlocks})
      .field("blocksZ", &CityGenerator::blocksZ, {.min = 1, .max = kMaxBlocks})
      .field("blockSize", &CityGenerator::blockSize, {.min = 4, .max = 500, .unit = "m"})
      .field("roadWidth", &CityGenerator::roadWidth, {.min = 2, .max = 100, .unit = "m"})
      .field("sidewalkWidth", &CityGenerator::sidewalkWidth, {.min = 0, .max = 250, .unit = "m"})
      .field("sidewalkHeight", &CityGenerator::sidewalkHeight, {.min = 0, .max = 5, .unit = "m"})
      .field("minBuildingHeight", &CityGenerator::minBuildingHeight, {.min = 1, .max = 1000, .unit = "m"})
      .field("maxBuildingHeight", &CityGenerator::maxBuildingHeight, {.min = 1, .max = 1000, .unit = "m"})
      .field("lampSpacing", &CityGenerator::lampSpacing, {.min = 0, .max = 1000, .unit = "m"})
      .field("parkedCarDensity", &CityGenerator::parkedCarDensity, {.min = 0, .max = 1})
      .field("groundMargin", &CityGenerator::groundMargin, {.min = 0, .max = 1000, .unit = "m"})
      .field("colliders", &CityGenerator::colliders)
      .field("buildingColours", &CityGenerator::buildingColours)
      .field("carColours", &CityGenerator::carColours)
      .field("roadColour", &CityGenerator::roadColour)
      .field("lineColour", &CityGenerator::lineColour)
      .field("sidewalkColour", &CityGenerator::sidewalkColour)
      .field("groundColour", &CityGenerator::groundColour)
      .field("lampColour", &CityGenerator::lampColour)
      .field("lampLightColour", &CityGenerator::lampLightColour)
      .field("roadTag", &CityGenerator::roadTag)
      .field("groundLayer", &CityGenerator::groundLayer)
      .field("propLayer", &CityGenerator::propLayer)
      .check([](const CityGenerator& g, std::vector<engine::FieldFault>& out) {
        auto n = [](float v) { return engine::shortNumber(v); };
        // The height formula in buildings() adds a share of max minus min; with the two swapped
        // that share would be negative and the tallest draws would give the lowest buildings.
        if (g.maxBuildingHeight < g.minBuildingHeight)
          out.push_back({"maxBuildingHeight", n(g.maxBuildingHeight) + " m is below minBuildingHeight " +
                                                  n(g.minBuildingHeight) + " m"});
        // Both sidewalks come off the block before buildings are placed. At exactly half of
        // blockSize the lot left over is 0 and the block stays bare.
        if (g.sidewalkWidth > g.blockSize * 0.5f)
          out.push_back({"sidewalkWidth", n(g.sidewalkWidth) + " m is more than half of blockSize " + n(g.blockSize) +
                                              " m"});
        // Closer lamps would flood the block edges with objects.
        if (g.lampSpacing < 2)
          out.push_back({"lampSpacing", n(g.lampSpacing) + " m: lamps stand at least 2 m apart"});
      });
}

namespace {

// Cities bigger than this would make a navigation mesh too large for one tile.
// Road surface slabs and the ground plate go this far down, so nothing shows through.
constexpr float kRoadDepth = 0.3f;
// Parked cars: body, cabin and wheel sizes, in metres.
constexpr float kCarLength = 4.2f, kCarWidth = 1.8f;
constexpr float kWheelRadius = 0.35f, kWheelWidth = 0.28f;
// A 4.2 m car moved by up to 0.4 m either way still leaves 6 - 4.2 - 0.8 = 1 m to a neighbour
// moved towards it.
constexpr float kParkingSlot = 6.0f;    // kerb length per parked car
// Half the car's width is 0.9 m, so its side stands 0.3 m off the kerb before the small random
// turn.
constexpr float kParkingOffset = 1.2f;  // car centre from the kerb
constexpr float kCornerClear = 2.0f;    // no parking this close to a crossing
// Street lamps.
constexpr float kPoleHeight = 4.5f;
constexpr float kPoleInset = 0.6f;  // from the kerb
// Street furniture: distances from the kerb and along it from an edge's middle.
constexpr float kTreeInset = 1.0f, kTreeAlong = 7.0f;
constexpr float kBenchInset = 2.3f, kBenchAlong = 3.8f;
constexpr float kBinInset = 0.45f, kBinAlong = 1.3f;
constexpr float kSignalHeight = 3.4f, kSignalInset = 0.55f;
constexpr float kCrossingDepth = 3.0f;  // along the road, just outside each crossing
// A zebra covers the road from 0.3 m to 3.3 m past the crossing, and the line starts at 4.5 m,
// which leaves a 1.2 m gap.
constexpr float kLineClear = kCrossingDepth + 1.5f;  // centre lines stop short of the crossings

// mt19937's output is fixed by the standard, the library's distributions are not: the
// numbers are shaped here so a seed gives the same city with every standard library.
struct Random {
  std::mt19937 g;
  explicit Random(std::uint32_t s) : g(s) {}
  // Keeps the top 24 bits, as many as a float holds exactly, and divides by 2^24. The result lies
  // in 0..1 with 1 itself excluded; the largest is 16777215/16777216.
  float unit() { return static_cast<float>(g() >> 8) * (1.0f / 16777216.0f); }
  float range(float a, float b) { return a + (b - a) * unit(); }
  // Draws even when there is one choice, so a palette's length never shifts later numbers.
  int below(int n) {
    const std::uint32_t x = g();
    return n <= 1 ? 0 : static_cast<int>(x % static_cast<std::uint32_t>(n));
  }
  // As unit() stays below 1, p = 1 always succeeds and p = 0 never does. A larger p keeps every
  // success a smaller one had for the same draw.
  bool chance(float p) { return unit() < p; }
};

// Scrambles a key so that neighbouring keys give unrelated numbers. Each step can be undone, so
// different inputs never give the same output; 0 stays 0, which is why callers do well to add a
// constant to small indices.
std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// Brightens or darkens a colour and leaves alpha alone. Channels are clamped, so 0.95 at a factor
// of 1.08 gives 1 rather than 1.026.
Color scaled(const Color& c, float k) {
  return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}

// The static list is built on first use and lives until the program ends, so the Builder can keep
// a plain pointer to it.
const std::vector<Color>& defaultBuildingColours() {
  static const std::vector<Color> c = {
      {0.78f, 0.69f, 0.55f, 1}, {0.62f, 0.33f, 0.26f, 1}, {0.6f, 0.62f, 0.65f, 1}, {0.36f, 0.5f, 0.62f, 1},
      {0.86f, 0.82f, 0.72f, 1}, {0.33f, 0.55f, 0.52f, 1}, {0.75f, 0.45f, 0.3f, 1}, {0.42f, 0.45f, 0.52f, 1},
  };
  return c;
}

const std::vector<Color>& defaultCarColours() {
  static const std::vector<Color> c = {
      {0.75f, 0.12f, 0.1f, 1}, {0.15f, 0.3f, 0.7f, 1},  {0.9f, 0.9f, 0.88f, 1}, {0.1f, 0.1f, 0.12f, 1},
      {0.9f, 0.72f, 0.15f, 1}, {0.65f, 0.67f, 0.7f, 1}, {0.2f, 0.45f, 0.25f, 1},
  };
  return c;
}

}  // namespace

// --- Layout ---

namespace {

// The city's plan, centred on the origin. Road i runs before block i, so there is one road more
// than blocks on each axis. With two 40 m blocks and 10 m roads the width is 110, the pitch 50,
// the road centres -50, 0 and 50, and the block centres -25 and 25.
struct Grid {
  float pitch, width, depth, road, block;
  float roadX(int i) const { return -width * 0.5f + road * 0.5f + static_cast<float>(i) * pitch; }
  float roadZ(int j) const { return -depth * 0.5f + road * 0.5f + static_cast<float>(j) * pitch; }
  float blockX(int i) const { return roadX(i) + (road + block) * 0.5f; }
  float blockZ(int j) const { return roadZ(j) + (road + block) * 0.5f; }
};

// Works from the fields as they are now. Since build() runs only once, changing a size afterwards
// moves the answers of crossing(), blockCentre() and citySize() but not the objects already made.
Grid gridOf(const CityGenerator& g) {
  const float bx = static_cast<float>(std::max(1, g.blocksX)), bz = static_cast<float>(std::max(1, g.blocksZ));
  return {g.blockSize + g.roadWidth, bx * g.blockSize + (bx + 1) * g.roadWidth, bz * g.blockSize + (bz + 1) * g.roadWidth,
          g.roadWidth, g.blockSize};
}

}  // namespace

// World position where road i along Z meets road j along X, on the road surface. Indices run from
// 0 to the block count inclusive and are not checked; one outside gives a point past the city.
Vec3 CityGenerator::crossing(int i, int j) const {
  const Grid g = gridOf(*this);
  return transform().transformPoint({g.roadX(i), 0, g.roadZ(j)});
}

// World position of the middle of block i, j at sidewalk height. A building may well stand there,
// so the point is not necessarily free.
Vec3 CityGenerator::blockCentre(int i, int j) const {
  const Grid g = gridOf(*this);
  return transform().transformPoint({g.blockX(i), sidewalkHeight, g.blockZ(j)});
}

// Outer edge to outer edge of the border roads, in the object's own units: groundMargin is left
// out and the object's scale is not applied.
engine::Vec2 CityGenerator::citySize() const {
  const Grid g = gridOf(*this);
  return {g.width, g.depth};
}

// --- Checks ---

void CityGenerator::sanitise() {
  // The fields' ranges are checked when a file sets them; what is left is how they sit
  // with the navigation settings.
  const std::string who = "CityGenerator on '" + object().name() + "': ";
  if (engine::Runtime* rt = world().runtime()) {
    // This only warns. The city is built with the height as set, and without a runtime or a
    // navigation service the comparison is skipped.
    if (auto* nav = rt->service<engine::NavigationService>(); nav && sidewalkHeight > nav->settings().maxClimb)
      log(who + "sidewalkHeight " + std::to_string(sidewalkHeight) + " is above the navigation mesh's maxClimb " +
          std::to_string(nav->settings().maxClimb) + " (content/navigation.json); walkers cannot step onto the sidewalks");
  }
}

// --- Building ---

struct CityGenerator::Builder {
  // The order of these members matters: build() fills them by position in one braced list.
  CityGenerator& g;
  Grid grid;
  int groundLayer = 0, propLayer = 0;
  std::string roadTag = "Untagged";
  // Borrowed, not owned: they point at the component's lists or at the built-in ones. Both must be
  // set to lists with at least one entry before block() runs, since the picks index them directly.
  const std::vector<Color>* buildingColours = nullptr;
  const std::vector<Color>* carColours = nullptr;

  // A new child of `parent`, placed in the city's axes: parents here are only moved,
  // never turned, so a local position is the city position less the parent's.
  SceneObject& make(const char* name, SceneObject& parent, const Vec3& parentAt, const Vec3& at, float yaw = 0) {
    SceneObject& o = g.world().create(name, &parent);
    // `parentAt` has to be the very position the parent was made at. A line at height 0.01 on a
    // road whose centre is at -0.15 gets a local height of 0.16.
    o.transform().setLocalPosition(at - parentAt);
    if (yaw != 0) o.transform().setLocalRotation(glm::angleAxis(glm::radians(yaw), Vec3(0, 1, 0)));
    ++g.objects_;
    return o;
  }
  // Pose first, then components: a static collider is placed when it goes live.
  static engine::MeshRenderer& look(SceneObject& o, engine::MeshShape shape, const Vec3& size, const Color& c,
                                    bool shadows = true) {
    // The renderer is returned so that callers can add a pattern or a glow. `size` is the full
    // extent on each axis, which is why positions elsewhere are offset by half a size.
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.shape = shape;
    r.size = size;
    r.material.baseColour = c;
    r.castShadows = shadows;
    return r;
  }
  // The one place where `colliders` takes effect. What never passes through here (benches, bins,
  // shelters, roof parts, tree crowns) has no collider even when the switch is on.
  void solid(SceneObject& o, const Vec3& size, const Vec3& centre = Vec3(0.0f)) const {
    if (!g.colliders) return;
    auto& b = o.addComponent<engine::BoxCollider>();
    b.setSize(size);
    if (centre != Vec3(0.0f)) b.setCenter(centre);
  }

  void ground(SceneObject& root) {
    const float m = g.groundMargin;
    // The plate spans -0.32 to -0.02, so its top lies 2 cm under the road surface and the two
    // faces do not flicker against each other.
    SceneObject& o = make("Ground", root, Vec3(0.0f), {0, -0.02f - kRoadDepth * 0.5f, 0});
    o.setLayer(groundLayer);
    const Vec3 size{grid.width + 2 * m, kRoadDepth, grid.depth + 2 * m};
    look(o, engine::MeshShape::Box, size, g.groundColour, false);
    solid(o, size);
  }

  // `centre` serves as the local position too, because the group it hangs under sits at the city's
  // origin.
  SceneObject& roadPiece(SceneObject& roads, const Vec3& centre, const Vec3& size) {
    SceneObject& o = make("Road", roads, Vec3(0.0f), centre);
    o.setLayer(groundLayer);
    o.setTag(roadTag);
    look(o, engine::MeshShape::Box, size, g.roadColour, false);
    solid(o, size);
    return o;
  }

  // The centre line of one block-long stretch of road, lying on the road surface.
  void line(SceneObject& road, const Vec3& roadAt, const Vec3& from, const Vec3& to) {
    const Vec3 mid = (from + to) * 0.5f;
    // The longer axis decides which way the 0.15 m wide strip lies; the plane is sized for that
    // direction instead of being turned.
    const bool alongX = std::fabs(to.x - from.x) > std::fabs(to.z - from.z);
    const float length = glm::length(to - from);
    SceneObject& o = make("Line", road, roadAt, {mid.x, 0.01f, mid.z});
    o.setTag(roadTag);
    o.setLayer(groundLayer);
    look(o, engine::MeshShape::Plane, alongX ? Vec3(length, 0, 0.15f) : Vec3(0.15f, 0, length), g.lineColour, false);
  }

  // A zebra crossing over a road running along X (or Z), its stripes drawn by the shader.
  void zebra(SceneObject& road, const Vec3& roadAt, const Vec3& at, bool alongX) {
    // The plane's X side spans the road and its Z side is the depth along it. On a road along X it
    // is therefore turned by 90 degrees. It lies 2 mm above the height used for the centre lines.
    SceneObject& o = make("Crossing", road, roadAt, {at.x, 0.012f, at.z}, alongX ? 90.0f : 0.0f);
    o.setTag(roadTag);
    o.setLayer(groundLayer);
    // 0.3 m of road stays free at either kerb.
    auto& r = look(o, engine::MeshShape::Plane, {grid.road - 0.6f, 0, kCrossingDepth}, g.roadColour, false);
    r.material.pattern = engine::SurfacePattern::Crossing;
    // Counts zebras, not junctions: every block-long stretch of road has two, so a city of 2 by 2
    // blocks has 12 stretches and 24 zebras.
    ++g.crossings_;
  }

  void roads(SceneObject& root) {
    SceneObject& group = make("Roads", root, Vec3(0.0f), Vec3(0.0f));
    // Half the slab's depth down puts its top face at y 0, the height that cars, lines and zebras
    // are placed from.
    const float y = -kRoadDepth * 0.5f;
    const int bx = g.blocksX, bz = g.blocksZ;
    // Roads along X run the full width, crossings included; those along Z fill the gaps
    // between them, so no two road surfaces overlap.
    for (int j = 0; j <= bz; ++j) {
      const Vec3 at{0, y, grid.roadZ(j)};
      SceneObject& road = roadPiece(group, at, {grid.width, kRoadDepth, grid.road});
      for (int i = 0; i < bx; ++i) {
        // For a 40 m block the line runs from 15.5 m before the block's centre to 15.5 m after it.
        const float x0 = grid.blockX(i) - grid.block * 0.5f + kLineClear, x1 = grid.blockX(i) + grid.block * 0.5f - kLineClear;
        line(road, at, {x0, 0, at.z}, {x1, 0, at.z});
        // The zebra's centre sits 0.3 + 1.5 = 1.8 m in from the end of the stretch; the next line
        // mirrors it at the other end.
        zebra(road, at, {grid.blockX(i) - grid.block * 0.5f + kCrossingDepth * 0.5f + 0.3f, 0, at.z}, true);
        zebra(road, at, {grid.blockX(i) + grid.block * 0.5f - kCrossingDepth * 0.5f - 0.3f, 0, at.z}, true);
      }
    }
    for (int i = 0; i <= bx; ++i)
      for (int j = 0; j < bz; ++j) {
        const Vec3 at{grid.roadX(i), y, grid.blockZ(j)};
        SceneObject& road = roadPiece(group, at, {grid.road, kRoadDepth, grid.block});
        line(road, at, {at.x, 0, at.z - grid.block * 0.5f + kLineClear}, {at.x, 0, at.z + grid.block * 0.5f - kLineClear});
        zebra(road, at, {at.x, 0, at.z - grid.block * 0.5f + kCrossingDepth * 0.5f + 0.3f}, false);
        zebra(road, at, {at.x, 0, at.z + grid.block * 0.5f - kCrossingDepth * 0.5f - 0.3f}, false);
      }
  }

  void block(SceneObject& root, int i, int j) {
    // Each block has its own stream, so the draws made in one block never shift those of another.
    // The key is distinct for each block of the grid: block 0,1 gives 2 and block 1,0 gives 65538.
    Random rng(mix(static_cast<std::uint32_t>(g.seed) ^ mix(static_cast<std::uint32_t>(i) * 0x10001u +
                                                              static_cast<std::uint32_t>(j) + 1u)));
    const float top = g.sidewalkHeight;
    const Vec3 centre{grid.blockX(i), 0, grid.blockZ(j)};
    // The sidewalk is a slab over the whole block, reaching under the road surface.
    const float slab = top + kRoadDepth * 0.5f;
    // Keeps the top at sidewalkHeight and the bottom 0.15 m below the road surface whatever the
    // height. With a 0.15 m sidewalk the slab is 0.3 m thick and centred at 0.
    const Vec3 blockAt{centre.x, top - slab * 0.5f, centre.z};
    SceneObject& b = make("Block", root, Vec3(0.0f), blockAt);
    // make() takes a plain character pointer, so the numbered name is set afterwards.
    b.setName("Block " + std::to_string(i) + "," + std::to_string(j));
    b.setLayer(groundLayer);
    look(b, engine::MeshShape::Box, {grid.block, slab, grid.block}, g.sidewalkColour, false);
    solid(b, {grid.block, slab, grid.block});

    // Buildings and parked cars share `rng`, so buildings() must stay ahead of parkedCars(), and
    // one draw more or less in it changes the cars of that block. Lamps use no random numbers, and
    // furniture has its own hash.
    buildings(b, blockAt, centre, rng, i, j);
    lamps(b, blockAt, centre);
    parkedCars(b, blockAt, centre, rng);
    furniture(b, blockAt, centre, i, j);
  }

  void buildings(SceneObject& b, const Vec3& blockAt, const Vec3& centre, Random& rng, int i, int j) {
    const float lot = grid.block - 2 * g.sidewalkWidth;
    // Returns before drawing anything, so the block's cars then take the first numbers of the
    // stream.
    if (lot < 2) return;
    // Listing 2 twice makes it the likeliest split: half of the draws, against a quarter each for
    // 1 and 3. The lot gets between 1 and 9 buildings.
    static constexpr int kSplits[] = {1, 2, 2, 3};
    const int nx = kSplits[rng.below(4)], nz = kSplits[rng.below(4)];
    const float cx = lot / static_cast<float>(nx), cz = lot / static_cast<float>(nz);
    // Taller towards the middle of the city, for a skyline.
    const float fx = g.blocksX > 1 ? std::fabs(2.0f * static_cast<float>(i) / static_cast<float>(g.blocksX - 1) - 1) : 0;
    const float fz = g.blocksZ > 1 ? std::fabs(2.0f * static_cast<float>(j) / static_cast<float>(g.blocksZ - 1) - 1) : 0;
    // 1 at the very middle, 0.5 on the outermost ring. With five blocks in a row the ends score
    // 0.5 and the third block 1; an axis with a single block counts as the middle.
    const float centreness = 1 - 0.5f * std::max(fx, fz);
    const auto& palette = *buildingColours;
    for (int a = 0; a < nx; ++a)
      for (int c = 0; c < nz; ++c) {
        // Each side steps back by at most 15 % of the lot's shorter side, and never over 1.2 m, so
        // neighbouring buildings get uneven gaps. A 6 m lot allows up to 0.9 m.
        const float maxSetback = std::min(1.2f, 0.15f * std::min(cx, cz));
        const float l = rng.range(0, maxSetback), r = rng.range(0, maxSetback);
        const float n = rng.range(0, maxSetback), s = rng.range(0, maxSetback);
        // Two setbacks take at most 30 % of a side, so the 1 m floor can only matter on lots
        // narrower than about 1.43 m.
        const float w = std::max(1.0f, cx - l - r), d = std::max(1.0f, cz - n - s);
        const float u = rng.unit();
        // The power of 1.5 favours low buildings: a draw of 0.5 counts as 0.354. With heights from
        // 8 to 30 m that draw gives about 15.8 m in the middle of the city and 13.6 m on the outer
        // ring, where the last factor is 0.725.
        const float h = g.minBuildingHeight +
                        (g.maxBuildingHeight - g.minBuildingHeight) * std::pow(u, 1.5f) * (0.45f + 0.55f * centreness);
        const Color colour = scaled(palette[static_cast<std::size_t>(rng.below(static_cast<int>(palette.size())))],
                                    rng.range(0.88f, 1.08f));
        // From the lot's edge past `a` whole plots, then the setback, then half the width, as the
        // box is placed by its centre.
        const float x = centre.x - lot * 0.5f + cx * static_cast<float>(a) + l + w * 0.5f;
        const float z = centre.z - lot * 0.5f + cz * static_cast<float>(c) + s + d * 0.5f;
        SceneObject& o = make("Building", b, blockAt, {x, g.sidewalkHeight + h * 0.5f, z});
        // Styles from their own hash, so the layout's random stream is what it always was.
        const std::uint32_t look_ = mix(static_cast<std::uint32_t>(g.seed) * 0x9e3779b9u ^ mix(static_cast<std::uint32_t>(g.buildings_) + 77u));
        // The hash is keyed by the running building count, which still excludes this one. Placing
        // one building more or fewer in an earlier block therefore changes the styles of all later
        // keys.
        const engine::SurfacePattern style = styleFor(h, look_);
        Color wall = colour;
        // Glass towers drop the palette colour, but its numbers were drawn all the same, so the
        // style does not disturb the stream.
        if (style == engine::SurfacePattern::GlassTower) wall = towerColour(look_);
        look(o, engine::MeshShape::Box, {w, h, d}, wall).material.pattern = style;
        solid(o, {w, h, d});
        roof(o, {w, h, d}, wall, style, look_);
        ++g.buildings_;
      }
  }

  // Short buildings are brick or stucco, tall ones offices or glass towers.
  static engine::SurfacePattern styleFor(float height, std::uint32_t h) {
    // The last three decimal digits of the hash become a share from 0 to 0.999. A share of 0.6
    // means brick at 10 m, but office at 15 m and at 25 m; a share of 0.5 at 25 m means glass.
    const float k = static_cast<float>(h % 1000u) / 1000.0f;
    if (height < 12) return k < 0.75f ? engine::SurfacePattern::BrickFacade : engine::SurfacePattern::OfficeFacade;
    if (height < 20) return k < 0.4f ? engine::SurfacePattern::BrickFacade : engine::SurfacePattern::OfficeFacade;
    return k < 0.55f ? engine::SurfacePattern::GlassTower : engine::SurfacePattern::OfficeFacade;
  }
  static Color towerColour(std::uint32_t h) {
    static const Color c[] = {{0.42f, 0.55f, 0.66f, 1}, {0.36f, 0.52f, 0.5f, 1}, {0.55f, 0.58f, 0.62f, 1}, {0.3f, 0.38f, 0.5f, 1}};
    // Picks by two bits from higher up in the same hash.
    return c[(h >> 12) % 4u];
  }

  // A cornice round the top and a few things on the roof, children of the building.
  void roof(SceneObject& building, const Vec3& size, const Color& wall, engine::SurfacePattern style, std::uint32_t h) {
    // Offsets are from the building's centre, so a part has to start from `top` to sit on the
    // roof. Parts are counted as objects but not as props.
    auto part = [&](const char* name, const Vec3& at, engine::MeshShape shape, const Vec3& s, const Color& c) {
      SceneObject& o = g.world().create(name, &building);
      ++g.objects_;
      o.setLayer(propLayer);
      o.transform().setLocalPosition(at);
      look(o, shape, s, c);
    };
    const float top = size.y * 0.5f;
    const bool glass = style == engine::SurfacePattern::GlassTower;
    part("Cornice", {0, top - 0.2f, 0}, engine::MeshShape::Box, {size.x + (glass ? 0.1f : 0.35f), 0.4f, size.z + (glass ? 0.1f : 0.35f)},
         scaled(wall, glass ? 0.6f : 0.72f));
    // Roofs narrower than 4 m on either side get the cornice alone; there is no room for the hut
    // and its neighbour.
    if (size.x < 4 || size.z < 4) return;
    const float fx = size.x * 0.5f - 1.6f, fz = size.z * 0.5f - 1.6f;
    // Two bits choose the quarter of the roof for the hut. The tank or plant uses the same signs
    // negated, which puts it diagonally opposite.
    const float sx = (h & 1u) ? 1.0f : -1.0f, sz = (h & 2u) ? 1.0f : -1.0f;
    // Stair hut, then a water tank on the older buildings or plant on the newer ones.
    part("Roof Hut", {sx * fx * 0.5f, top + 1.2f, sz * fz * 0.4f}, engine::MeshShape::Box, {2.4f, 2.4f, 2.2f}, scaled(wall, 0.85f));
    if (style == engine::SurfacePattern::BrickFacade) {
      // The stand below fills the first 0.4 m above the roof; the 2 m tank centred at 1.4 m rests
      // exactly on it.
      part("Water Tank", {-sx * fx * 0.6f, top + 1.4f, -sz * fz * 0.5f}, engine::MeshShape::Cylinder, {1.8f, 2.0f, 1.8f},
           {0.42f, 0.3f, 0.2f, 1});
      part("Tank Stand", {-sx * fx * 0.6f, top + 0.2f, -sz * fz * 0.5f}, engine::MeshShape::Box, {1.5f, 0.4f, 1.5f},
           {0.2f, 0.2f, 0.22f, 1});
    } else {
      part("Roof Plant", {-sx * fx * 0.5f, top + 0.6f, -sz * fz * 0.5f}, engine::MeshShape::Box, {1.8f, 1.2f, 2.6f},
           {0.66f, 0.67f, 0.68f, 1});
      part("Roof Fan", {-sx * fx * 0.5f, top + 1.3f, -sz * fz * 0.5f + 0.6f}, engine::MeshShape::Cylinder, {1.0f, 0.3f, 1.0f},
           {0.3f, 0.31f, 0.33f, 1});
    }
  }

  // Trees, benches, bins and a bus stop along each kerb; traffic lights at the corners.
  void furniture(SceneObject& b, const Vec3& blockAt, const Vec3& centre, int i, int j) {
    // The second limit is 16 m: trees stand 7 m either side of an edge's middle and need a metre
    // to spare before the corner.
    if (g.sidewalkWidth < 2.5f || grid.block < 2 * kTreeAlong + 2) return;
    // One hash serves the whole block, each choice reading its own bits: 0 to 11 for bus stops, 12
    // to 15 for second benches, 20 to 23 for the lights. New choices need bits that are still
    // free, or they will go hand in hand with an old one.
    const std::uint32_t h = mix(static_cast<std::uint32_t>(g.seed) * 0x85ebca6bu ^ mix(static_cast<std::uint32_t>(i * 131 + j) + 5u));
    const float y = g.sidewalkHeight;
    int side = 0;
    for (const Edge& e : edges(centre)) {
      const float facing = glm::degrees(std::atan2(e.out.x, e.out.z));  // +Z of a prop looks at the road
      const Vec3 kerb = e.middle + Vec3(0, y, 0);
      // One tree a kerb, at alternate ends, so the crowns (the costliest shapes here) stay few.
      const float t = side % 2 == 0 ? kTreeAlong : -kTreeAlong;
      tree(b, blockAt, kerb + e.along * t - e.out * kTreeInset, h + side * 7);
      // Three bits a side that must all be 0, so about one kerb in eight has a stop in place of
      // its first bench.
      const bool busStop = ((h >> (side * 3)) & 7u) == 0;
      if (busStop) shelter(b, blockAt, kerb - e.along * kBenchAlong - e.out * (kBenchInset - 0.3f), facing);
      else bench(b, blockAt, kerb - e.along * kBenchAlong - e.out * kBenchInset, facing);
      if ((h >> (side + 12)) & 1u) bench(b, blockAt, kerb + e.along * kBenchAlong - e.out * kBenchInset, facing);
      bin(b, blockAt, kerb + e.along * kBinAlong - e.out * kBinInset);
      ++side;
    }
    const float c = grid.block * 0.5f - kSignalInset;
    // The order carries meaning: the first two corners, diagonal opposites, face along X and the
    // last two along Z, as the yaw below tests k < 2.
    const float corners[4][2] = {{c, c}, {-c, -c}, {c, -c}, {-c, c}};
    for (int k = 0; k < 4; ++k) {
      const Vec3 at = centre + Vec3(corners[k][0], y, corners[k][1]);
      // Heads face along the road that the corner's crossing spans.
      signal(b, blockAt, at, k < 2 ? (corners[k][0] > 0 ? 90.0f : -90.0f) : (corners[k][1] > 0 ? 0.0f : 180.0f), (h >> (20 + k)) & 1u);
    }
  }

  // For things standing on the block itself; `at` is a city position and the object counts as a
  // prop. Their parts are made with piece() and do not.
  SceneObject& prop(const char* name, SceneObject& b, const Vec3& blockAt, const Vec3& at, float yaw = 0) {
    SceneObject& o = make(name, b, blockAt, at, yaw);
    o.setLayer(propLayer);
    ++g.props_;
    return o;
  }
  // Unlike make(), `local` is in the parent's own axes, so the part turns along with a parent that
  // has a yaw.
  SceneObject& piece(SceneObject& parent, const char* name, const Vec3& local, engine::MeshShape shape, const Vec3& size,
                     const Color& c, bool shadows = true) {
    SceneObject& o = g.world().create(name, &parent);
    ++g.objects_;
    o.setLayer(propLayer);
    o.transform().setLocalPosition(local);
    look(o, shape, size, c, shadows);
    return o;
  }

  void tree(SceneObject& b, const Vec3& blockAt, const Vec3& foot, std::uint32_t h) {
    // The sides' hashes lie only 7 apart, so they are mixed again before use. The result sets
    // height and leaf colour together: 3.2 m and the darkest green at 0, towards 4.4 m and a
    // lighter one.
    const float k = static_cast<float>(mix(h) % 100u) / 100.0f;
    const float height = 3.2f + 1.2f * k;
    SceneObject& t = prop("Tree", b, blockAt, foot + Vec3(0, height * 0.5f, 0));
    look(t, engine::MeshShape::Cylinder, {0.24f, height, 0.24f}, {0.33f, 0.24f, 0.16f, 1});
    // Only the trunk is solid, a little wider than it looks.
    solid(t, {0.3f, height, 0.3f});
    const Color leaf{0.22f + 0.08f * k, 0.42f + 0.06f * k, 0.18f, 1};
    // The crown's centre is 0.7 m above the trunk's top and it reaches 1.2 m down, so the trunk
    // ends 0.5 m inside it.
    piece(t, "Crown", {0, height * 0.5f + 0.7f, 0}, engine::MeshShape::Sphere, {2.5f, 2.4f, 2.5f}, leaf);
  }

  void bench(SceneObject& b, const Vec3& blockAt, const Vec3& at, float yaw) {
    // The object is the seat, 0.45 m up, and the other parts hang from it. The back sits at -Z
    // because +Z faces the road.
    SceneObject& o = prop("Bench", b, blockAt, at + Vec3(0, 0.45f, 0), yaw);
    look(o, engine::MeshShape::Box, {1.7f, 0.08f, 0.45f}, {0.5f, 0.33f, 0.18f, 1});
    piece(o, "Bench Back", {0, 0.3f, -0.2f}, engine::MeshShape::Box, {1.7f, 0.4f, 0.06f}, {0.5f, 0.33f, 0.18f, 1});
    piece(o, "Bench Legs", {0, -0.23f, 0}, engine::MeshShape::Box, {1.5f, 0.44f, 0.36f}, {0.15f, 0.15f, 0.16f, 1});
  }

  void bin(SceneObject& b, const Vec3& blockAt, const Vec3& at) {
    SceneObject& o = prop("Bin", b, blockAt, at + Vec3(0, 0.45f, 0));
    look(o, engine::MeshShape::Cylinder, {0.5f, 0.9f, 0.5f}, {0.18f, 0.32f, 0.22f, 1});
    piece(o, "Bin Lid", {0, 0.47f, 0}, engine::MeshShape::Cylinder, {0.56f, 0.06f, 0.56f}, {0.12f, 0.13f, 0.14f, 1});
  }

  // A bus shelter: a roof on two posts, a glazed back, a bench and a sign on a pole.
  void shelter(SceneObject& b, const Vec3& blockAt, const Vec3& at, float yaw) {
    // The object is the roof, 2.5 m up, so the parts below have negative heights: the posts reach
    // down to the sidewalk and the seat ends up at 0.45 m.
    SceneObject& o = prop("Bus Stop", b, blockAt, at + Vec3(0, 2.5f, 0), yaw);
    const Color frame{0.2f, 0.22f, 0.25f, 1};
    look(o, engine::MeshShape::Box, {3.2f, 0.12f, 1.5f}, frame);
    piece(o, "Shelter Back", {0, -1.2f, -0.65f}, engine::MeshShape::Box, {3.1f, 2.0f, 0.05f}, {0.45f, 0.6f, 0.68f, 1});
    piece(o, "Shelter Post", {1.5f, -1.25f, 0.6f}, engine::MeshShape::Box, {0.08f, 2.5f, 0.08f}, frame);
    piece(o, "Shelter Post", {-1.5f, -1.25f, 0.6f}, engine::MeshShape::Box, {0.08f, 2.5f, 0.08f}, frame);
    piece(o, "Shelter Seat", {0, -2.05f, -0.4f}, engine::MeshShape::Box, {2.4f, 0.08f, 0.4f}, {0.5f, 0.33f, 0.18f, 1});
    SceneObject& sign = piece(o, "Bus Sign", {2.0f, -0.2f, 0.7f}, engine::MeshShape::Cylinder, {0.1f, 4.8f, 0.1f}, frame);
    // Thin along X, which runs along the kerb, so the broad faces look up and down the street.
    auto& plate = piece(sign, "Bus Sign Plate", {0, 1.9f, 0}, engine::MeshShape::Box, {0.06f, 0.6f, 0.6f}, {0.95f, 0.75f, 0.1f, 1})
                      .getComponent<engine::MeshRenderer>()
                      ->material;
    plate.emission = {0.15f, 0.1f, 0.0f, 1};
  }

  // A traffic light: a pole, a head facing `yaw`, red or green lit.
  void signal(SceneObject& b, const Vec3& blockAt, const Vec3& foot, float yaw, bool green) {
    SceneObject& o = prop("Traffic Light", b, blockAt, foot + Vec3(0, kSignalHeight * 0.5f, 0), yaw);
    const Color metal{0.16f, 0.17f, 0.18f, 1};
    look(o, engine::MeshShape::Cylinder, {0.14f, kSignalHeight, 0.14f}, metal);
    solid(o, {0.2f, kSignalHeight, 0.2f});
    SceneObject& head = piece(o, "Signal Head", {0, kSignalHeight * 0.5f - 0.45f, 0.12f}, engine::MeshShape::Box,
                              {0.32f, 0.95f, 0.26f}, {0.1f, 0.1f, 0.11f, 1});
    // The unlit lamp keeps a dark shade of its colour; the lit one is bright and also gets the
    // glow set below.
    const Color red = green ? Color{0.25f, 0.05f, 0.05f, 1} : Color{1.0f, 0.15f, 0.1f, 1};
    const Color go = green ? Color{0.2f, 1.0f, 0.45f, 1} : Color{0.05f, 0.2f, 0.1f, 1};
    const Color lamps[3] = {red, {0.3f, 0.22f, 0.05f, 1}, go};
    for (int k = 0; k < 3; ++k) {
      // Discs facing the road: cylinders turned onto their side.
      SceneObject& lamp = piece(head, k == 0 ? "Signal Red" : k == 1 ? "Signal Amber" : "Signal Green", {0, 0.29f - 0.29f * k, 0.13f},
                                engine::MeshShape::Cylinder, {0.2f, 0.03f, 0.2f}, lamps[k], false);
      // Turns the cylinder's axis from +Y to the head's +Z, so that a flat face looks outwards.
      lamp.transform().setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0)));
      auto& m = lamp.getComponent<engine::MeshRenderer>()->material;
      // Red or green glows, never both; amber stays dark. The state is chosen once here and each
      // light has its own bit.
      if ((k == 0 && !green) || (k == 2 && green)) m.emission = scaled(lamps[k], 0.9f);
    }
  }

  // The four kerbs of a block: a point on each edge's middle, its direction and the
  // outward normal (towards the road).
  struct Edge {
    // `middle` is at road height, so callers add the sidewalk's height themselves. Adding a
    // multiple of `out` goes onto the road, subtracting one goes onto the sidewalk.
    Vec3 middle, along, out;
  };
  // The sides come in the order +Z, -Z, +X, -X. furniture() numbers its hash bits by it and
  // parkedCars() draws in it, so another order gives another city.
  std::array<Edge, 4> edges(const Vec3& centre) const {
    const float h = grid.block * 0.5f;
    return {{{centre + Vec3(0, 0, h), {1, 0, 0}, {0, 0, 1}},
             {centre - Vec3(0, 0, h), {1, 0, 0}, {0, 0, -1}},
             {centre + Vec3(h, 0, 0), {0, 0, 1}, {1, 0, 0}},
             {centre - Vec3(h, 0, 0), {0, 0, 1}, {-1, 0, 0}}}};
  }

  void lamps(SceneObject& b, const Vec3& blockAt, const Vec3& centre) {
    if (g.lampSpacing <= 0) return;
    // At least one lamp a side, even if the spacing exceeds the block. A 40 m block at 15 m
    // spacing gets two.
    const int n = std::max(1, static_cast<int>(std::floor(grid.block / g.lampSpacing)));
    for (const Edge& e : edges(centre))
      for (int k = 0; k < n; ++k) {
        // Centres the row by giving each lamp an equal share of the kerb: two lamps on 40 m stand
        // at -10 and +10.
        const float t = grid.block * ((static_cast<float>(k) + 0.5f) / static_cast<float>(n) - 0.5f);
        const Vec3 at = e.middle + e.along * t - e.out * kPoleInset + Vec3(0, g.sidewalkHeight + kPoleHeight * 0.5f, 0);
        SceneObject& pole = make("Street Lamp", b, blockAt, at, glm::degrees(std::atan2(e.out.x, e.out.z)));
        pole.setLayer(propLayer);
        look(pole, engine::MeshShape::Cylinder, {0.16f, kPoleHeight, 0.16f}, g.lampColour);
        solid(pole, {0.2f, kPoleHeight, 0.2f});
        // The head leans out over the kerb, in the pole's +Z.
        SceneObject& head = g.world().create("Lamp Head", &pole);
        ++g.objects_;
        head.setLayer(propLayer);
        // The 1.1 m head is centred 0.5 m ahead of a pole standing 0.6 m in from the kerb, so it
        // reaches 0.45 m over the road.
        head.transform().setLocalPosition({0, kPoleHeight * 0.5f + 0.06f, 0.5f});
        auto& r = look(head, engine::MeshShape::Box, {0.3f, 0.14f, 1.1f}, g.lampLightColour);
        r.material.emission = scaled(g.lampLightColour, 0.9f);
        ++g.lamps_;
      }
  }

  // The width test below works out to 6.2 m: 2.1 m for a row of cars on each side plus 2 m between
  // them.
  void parkedCars(SceneObject& b, const Vec3& blockAt, const Vec3& centre, Random& rng) {
    // Roads too narrow for a lane beside the parked cars get none.
    if (g.parkedCarDensity <= 0 || grid.road < 2 * (kParkingOffset + kCarWidth * 0.5f) + 2) return;
    // A 40 m block has 36 m left between its corners, which is room for 6 slots on each side.
    const int slots = static_cast<int>(std::floor((grid.block - 2 * kCornerClear) / kParkingSlot));
    const auto& palette = *carColours;
    for (const Edge& e : edges(centre))
      for (int k = 0; k < slots; ++k) {
        // Every slot draws the same numbers taken or not, so the density alone decides.
        const bool taken = rng.chance(g.parkedCarDensity);
        const bool flip = rng.chance(0.5f);
        const float jitter = rng.range(-0.4f, 0.4f), turn = rng.range(-3.0f, 3.0f);
        const int colour = rng.below(static_cast<int>(palette.size()));
        // Has to stay below all the draws: skipping earlier would shift the numbers of the
        // following slots. As it is, raising the density adds cars and leaves those already there
        // in place.
        if (!taken) continue;
        // Centres the slots on the edge's middle: six of them lie at -15, -9, -3, 3, 9 and 15
        // before the jitter.
        const float t = (static_cast<float>(k) + 0.5f) * kParkingSlot - slots * kParkingSlot * 0.5f + jitter;
        const Vec3 at = e.middle + e.along * t + e.out * kParkingOffset + Vec3(0, kWheelRadius + 0.3f, 0);
        // The car's front is +Z, so this lines it up with the kerb; `flip` points it the other
        // way, and the turn of up to 3 degrees makes the parking look less exact.
        const float yaw = glm::degrees(std::atan2(e.along.x, e.along.z)) + (flip ? 180.0f : 0.0f) + turn;
        car(b, blockAt, at, yaw, palette[static_cast<std::size_t>(colour)]);
      }
  }

  void car(SceneObject& b, const Vec3& blockAt, const Vec3& at, float yaw, const Color& paint) {
    // The body's centre sits 0.65 m up: 0.7 m of body over 0.3 m of clearance.
    SceneObject& body = make("Parked Car", b, blockAt, at, yaw);
    body.setLayer(propLayer);
    look(body, engine::MeshShape::Box, {kCarWidth, 0.7f, kCarLength}, paint);
    // One box for body and cabin, down to the road, so walkers keep clear of it.
    solid(body, {kCarWidth, 1.5f, kCarLength}, {0, 0.1f, 0});
    // The component receives the wheel radius here and the four wheels in the loop at the end.
    auto& parked = body.addComponent<ParkedCar>();
    parked.wheelRadius = kWheelRadius;

    auto child = [&](const char* name, const Vec3& local) -> SceneObject& {
      SceneObject& o = g.world().create(name, &body);
      ++g.objects_;
      o.setLayer(propLayer);
      o.transform().setLocalPosition(local);
      return o;
    };
    // The cabin is its glass; the roof, pillars' paint, bumpers and lights sit on it.
    SceneObject& cabin = child("Cabin", {0, 0.62f, -0.25f});
    look(cabin, engine::MeshShape::Box, {kCarWidth * 0.86f, 0.55f, 2.2f}, {0.14f, 0.18f, 0.24f, 1});
    // Small parts cast no shadow. `local` is measured from the given parent, so the roof and
    // pillar are placed from the cabin's centre and the rest from the body's.
    auto trim = [&](SceneObject& parent, const char* name, const Vec3& local, const Vec3& size, const Color& c, bool glow = false) {
      SceneObject& o = g.world().create(name, &parent);
      ++g.objects_;
      o.setLayer(propLayer);
      o.transform().setLocalPosition(local);
      auto& r = look(o, engine::MeshShape::Box, size, c, false);
      if (glow) r.material.emission = scaled(c, 0.6f);
    };
    trim(cabin, "Roof", {0, 0.3f, 0}, {kCarWidth * 0.9f, 0.07f, 2.1f}, paint);
    trim(cabin, "Pillar", {0, 0, -1.0f}, {kCarWidth * 0.87f, 0.5f, 0.18f}, paint);
    trim(body, "Bumper", {0, -0.22f, kCarLength * 0.5f + 0.04f}, {kCarWidth * 0.98f, 0.2f, 0.14f}, {0.12f, 0.12f, 0.13f, 1});
    trim(body, "Bumper", {0, -0.22f, -kCarLength * 0.5f - 0.04f}, {kCarWidth * 0.98f, 0.2f, 0.14f}, {0.12f, 0.12f, 0.13f, 1});
    for (float x : {-0.62f, 0.62f}) {
      trim(body, "Headlight", {x, 0.1f, kCarLength * 0.5f + 0.01f}, {0.36f, 0.14f, 0.04f}, {0.95f, 0.93f, 0.8f, 1}, true);
      trim(body, "Tail Light", {x, 0.12f, -kCarLength * 0.5f - 0.01f}, {0.34f, 0.12f, 0.04f}, {0.8f, 0.08f, 0.06f, 1}, true);
    }
    // Order and signs go together: even entries are at -X, the car's left, and the first two at
    // +Z, the front. `parked.wheels` is filled in the same order.
    static constexpr const char* kWheels[] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
    for (int w = 0; w < 4; ++w) {
      const float x = (w % 2 == 0 ? -1.0f : 1.0f) * (kCarWidth * 0.5f - 0.1f);
      const float z = (w < 2 ? 1.0f : -1.0f) * 1.35f;
      // The body's centre is 0.65 m up, so the wheel's centre lands at 0.35 m, its own radius, and
      // the tyre touches the road.
      SceneObject& wheel = child(kWheels[w], {x, kWheelRadius - 0.65f, z});
      // A cylinder stands along +Y; laid on its side the axle runs across the car.
      wheel.transform().setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1)));
      look(wheel, engine::MeshShape::Cylinder, {2 * kWheelRadius, kWheelWidth, 2 * kWheelRadius},
           {0.08f, 0.08f, 0.09f, 1});
      // The hub shows on the outer face (the wheel's +Y or -Y, by side).
      SceneObject& hub = g.world().create("Hub", &wheel);
      ++g.objects_;
      hub.setLayer(propLayer);
      // After the turn the wheel's +Y points to the car's -X, which is outwards for the left
      // wheels only; the right ones use -Y. At 0.52 of the width the hub stands slightly proud of
      // the face.
      hub.transform().setLocalPosition({0, (w % 2 == 0 ? 1.0f : -1.0f) * kWheelWidth * 0.52f, 0});
      look(hub, engine::MeshShape::Cylinder, {kWheelRadius * 1.1f, 0.03f, kWheelRadius * 1.1f}, {0.7f, 0.71f, 0.73f, 1}, false);
      parked.wheels.emplace_back(&wheel);
    }
    ++g.cars_;
  }
};

void CityGenerator::onCreate() { build(); }

void CityGenerator::build() {
  // A second call does nothing, so fields changed after the first have no effect on the objects.
  if (built_) return;
  built_ = true;
  sanitise();
  Builder b{*this, gridOf(*this), 0, 0, "Untagged", nullptr, nullptr};
  b.roadTag = roadTag.name;
  // Empty lists fall back to the built-in colours, which also upholds the Builder's need for at
  // least one entry.
  b.buildingColours = buildingColours.empty() ? &defaultBuildingColours() : &buildingColours;
  b.carColours = carColours.empty() ? &defaultCarColours() : &carColours;
  // Without a runtime both layers stay 0 and the tag is used as it was set.
  if (engine::Runtime* rt = world().runtime()) {
    const auto& project = rt->content().project();
    const std::string who = "CityGenerator on '" + object().name() + "': ";
    // Names set in code were not checked against the project.
    auto layerOf = [&](const engine::Layer& layer, const char* field) {
      const int l = project.layer(layer.name);
      if (l < 0) log(who + field + ": no layer named '" + layer.name + "' in content/project.json; using layer 0");
      // A negative index means the name was not found; it is logged, and the city is still built
      // on layer 0.
      return std::max(l, 0);
    };
    b.groundLayer = layerOf(groundLayer, "groundLayer");
    b.propLayer = layerOf(propLayer, "propLayer");
    if (!roadTag.name.empty() && !project.hasTag(roadTag.name)) {
      log(who + "roadTag: no tag '" + roadTag.name + "' in content/project.json; the roads are left untagged");
      b.roadTag = "Untagged";
    }
  }
  // An empty tag name is a way to leave the roads untagged, so it skips the check above without a
  // log line.
  if (b.roadTag.empty()) b.roadTag = "Untagged";

  SceneObject& root = object();
  b.ground(root);
  b.roads(root);
  // The order counts too: the running building number that styles depend on grows along j first,
  // then i.
  for (int i = 0; i < blocksX; ++i)
    for (int j = 0; j < blocksZ; ++j) b.block(root, i, j);
}

}  // namespace kits
