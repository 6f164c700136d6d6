#pragma once
// The city skirmish: 8x8 blocks on a 200 m square of ground, crates that get shoved
// about, and a crowd chasing a point that circles the centre. Built twice, once on the
// engine and once straight on the physics and navigation libraries, so the engine's
// frame can be held against the cheapest sensible way of doing the same work.
//
// Both worlds follow the same frame rule, given a frame index f counted from 0:
//   1. step the physics and the crowd by 1/60 s;
//   2. the chase point is the circling point snapped to the mesh (kept from before when
//      the circling point is inside a block); every agent is sent there;
//   3. every agent casts one ray, 1 m above its feet, level, toward the chase point,
//      kRayLength long;
//   4. when f % kOverlapEvery == 0: one sphere overlap of kOverlapRadius at the circling
//      point, 1 m up;
//   5. when f % kPushEvery == 0 (f > 0): push p = f / kPushEvery shoves the crates with
//      i % 4 == p % 4 by crateImpulse(i, p).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/types.h"

namespace bench::skirmish {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kGroundHalf = 100.0f;
constexpr int kBlocksPerSide = 8;
constexpr float kBlockPitch = 2 * kGroundHalf / kBlocksPerSide;  // 25 m: 12 m blocks, 13 m streets
constexpr float kBlockWidth = 12.0f;
constexpr float kBlockHeight = 10.0f;
constexpr float kCrateSize = 1.0f;
constexpr float kCrateMass = 10.0f;
constexpr float kCircleRadius = 60.0f;
constexpr float kCirclePeriod = 30.0f;  // seconds per lap: about 12.6 m/s, faster than the agents
constexpr float kSnapDistance = 3.0f;   // how far the circling point may be from the mesh
constexpr float kRayLength = 30.0f;
constexpr float kOverlapRadius = 10.0f;
constexpr int kOverlapEvery = 30;  // frames: 0.5 s
constexpr int kPushEvery = 120;    // frames: 2 s

// The agents' crowd parameters, the same in both worlds.
constexpr float kAgentSpeed = 3.5f;
constexpr float kAgentAcceleration = 8.0f;
constexpr float kAgentRadius = 0.5f;
constexpr float kAgentHeight = 2.0f;

struct StaticBox {
  engine::Vec3 center;
  engine::Vec3 size;
};

// Ground first, then the blocks row by row.
std::vector<StaticBox> staticBoxes();
// Resting places for the crates, on the north-south streets, apart from one another.
std::vector<engine::Vec3> crateSpots(int count);
// Ground points on the east-west streets for the agents to start from.
std::vector<engine::Vec3> agentSpots(int count);
engine::Vec3 circlingPoint(std::int64_t frame);
engine::Vec3 crateImpulse(int crate, std::int64_t push);
// Whether frame f pushes, and which crates: those with i % 4 == pushGroup(f).
inline bool pushes(std::int64_t f) { return f > 0 && f % kPushEvery == 0; }
inline int pushGroup(std::int64_t f) { return static_cast<int>((f / kPushEvery) % 4); }

// What a world did, to check that both did the same work.
struct Tally {
  std::int64_t rays = 0, rayHits = 0;
  std::int64_t overlaps = 0, overlapHits = 0;
  std::int64_t pushed = 0;
  std::int64_t chaseMisses = 0;  // frames the circling point was off the mesh
};

class World {
 public:
  virtual ~World() = default;
  virtual void frame() = 0;
  virtual const Tally& tally() const = 0;
  virtual int agentsOnMesh() const = 0;
  virtual int navPolygons() const = 0;
  // Mean distance of the agents from the chase point, to see that they chase it.
  virtual float meanChaseDistance() const = 0;
  virtual int awakeCrates() const = 0;
};

std::unique_ptr<World> makeEngineWorld(int crates, int agents);
std::unique_ptr<World> makeRawWorld(int crates, int agents);

}  // namespace bench::skirmish
