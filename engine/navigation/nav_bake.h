#pragma once
// Building navigation mesh data from a world-space triangle soup, and keeping built
// data in a cache folder keyed by a hash of the input. No Recast or Detour types here:
// the data is the byte blob a navigation mesh is made from.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// What the mesh is baked for. The bake fields go into the cache key; the others only
// steer the agents at run time.
struct NavSettings {
  // Bake
  float agentRadius = 0.5f;  // walls keep this far from the mesh's edge
  float agentHeight = 2.0f;  // lower ceilings are not walkable
  float maxClimb = 0.4f;     // steps up to this height are walked over
  float maxSlope = 45.0f;    // degrees; steeper surfaces are not walkable
  float cellSize = 0.25f;    // horizontal voxel size; smaller is finer and slower
  float cellHeight = 0.2f;   // vertical voxel size
  // Run time
  int maxAgents = 1024;         // crowd capacity to start with; it grows when full
  float repathDistance = 0.5f;  // a destination that moved less than this keeps its path
};

// Bytes of one navigation mesh tile, ready for the mesh to take.
using NavMeshData = std::vector<unsigned char>;

// `triangles` holds three vertex indices per triangle; a surface is walkable when
// (b - a) x (c - a) points up. Returns false with `error` set when the input is unusable
// or nothing walkable is left.
bool bakeNavMeshData(const std::vector<float>& vertices, const std::vector<int>& triangles,
                     const NavSettings& settings, NavMeshData& out, std::string& error);

// Whether a navigation mesh takes the data (a cache file may hold a valid blob of a
// mesh that does not).
bool navMeshDataLoads(const NavMeshData& data);

// The cache key: geometry, the bake settings and the builder's version.
std::uint64_t navInputHash(const std::vector<float>& vertices, const std::vector<int>& triangles,
                           const NavSettings& settings);

std::filesystem::path navCacheFile(const std::filesystem::path& dir, std::uint64_t hash);

// False with `why` empty when there is no such file; false with `why` set when the file
// is there but cannot be used (truncated, corrupt, another version or key).
bool readNavCache(const std::filesystem::path& file, std::uint64_t hash, NavMeshData& out, std::string& why);
bool writeNavCache(const std::filesystem::path& file, std::uint64_t hash, const NavMeshData& data, std::string& why);

}  // namespace engine
