#pragma once
// The navigation mesh, the crowd of agents on it and queries against it.
//
// Baking: when a scene has loaded, the service asks its geometry source for the static
// world as a triangle soup and bakes a mesh from it; the mesh of an input seen before
// (same geometry, same bake settings) comes from the cache folder instead. A cache file
// that cannot be read is logged and baked over. bake() runs the same by hand.
// A scene switched in from a background load bakes on a thread of its own, so that frame
// does not wait for it: the mesh arrives at the start of a later frame (bakePending()
// until then), and agents join it then. Other loads bake before they return.
//
// Settings come from content/navigation.json when it exists (every key optional):
//   {"agentRadius": 0.5, "agentHeight": 2, "maxClimb": 0.4, "maxSlope": 45,
//    "cellSize": 0.25, "cellHeight": 0.2, "maxAgents": 1024, "repathDistance": 0.5}
// or from setSettings() (taking effect at the next bake).
//
// Stepping: the crowd moves with each fixed step (game time), then live agents write
// their positions and headings to their objects.
//
// Areas: everything baked is area 0. Masks carry one bit per area (bit 0: area 0);
// kAllAreas accepts every area.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/types.h"
#include "engine/navigation/nav_bake.h"
#include "engine/runtime/service.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;

namespace engine {

class Log;
class NavAgent;
class Runtime;

// The most agents a crowd makes room for at the start (a phone holds that many).
inline constexpr int kMaxNavAgents = 4096;

// Settings from a navigation.json (see above); faults are logged, naming the file and
// key, and leave that setting at its default. A missing file gives the defaults.
NavSettings readNavSettings(const std::filesystem::path& file, Log& log);
// The same, each fault a line in `faults` instead of the log (--validate).
NavSettings readNavSettings(const std::filesystem::path& file, std::vector<std::string>& faults);

class NavigationService : public Service {
 public:
  static constexpr std::uint32_t kAllAreas = 0xffffffffu;
  using GeometrySource = std::function<void(std::vector<float>& vertices, std::vector<int>& triangles)>;

  // Reads content/navigation.json and bakes after every scene load. An empty cache
  // folder keeps nothing on disk.
  NavigationService(Runtime& runtime, std::filesystem::path cacheDir);
  ~NavigationService() override;

  // Where bake() takes the static world from: xyz world positions and three vertex
  // indices per triangle, walkable side where (b - a) x (c - a) points up.
  void setGeometrySource(GeometrySource source) { source_ = std::move(source); }
  const NavSettings& settings() const { return settings_; }
  void setSettings(const NavSettings& s) { settings_ = s; }

  // Replaces the mesh with one for the source's geometry (or the given one). False, with
  // a log line saying why, when no mesh came of it; agents then stand outside the mesh.
  bool bake();
  bool bake(const std::vector<float>& vertices, const std::vector<int>& triangles);
  // The same on a thread of its own; the mesh (or the log line saying why there is none)
  // comes at the start of the first frame after it is done. A later bake or clear()
  // drops what it would have brought.
  void bakeInBackground(std::vector<float> vertices, std::vector<int> triangles);
  // Drops the mesh, and a background bake still running; agents stay signed up and join
  // the next mesh.
  void clear();

  bool hasMesh() const { return mesh_ != nullptr; }
  bool bakePending() const { return pending_ != nullptr; }
  int polygonCount() const;
  int recastBuilds() const { return recastBuilds_; }  // bakes that ran the builder
  int cacheLoads() const { return cacheLoads_; }      // bakes served from the cache
  double lastBakeSeconds() const { return lastBakeSeconds_; }
  std::size_t agentCount() const { return agents_.size(); }   // live agents
  std::size_t crowdCount() const;                             // of those, on the mesh

  // The nearest mesh point within maxDistance of `near` in the areas of `areaMask`.
  // Without one, returns false and sets `out` to `near`.
  bool samplePosition(const Vec3& near, float maxDistance, std::uint32_t areaMask, Vec3& out) const;
  // A random mesh point within `radius` (horizontally) of the mesh point nearest `center`,
  // reachable from it, drawn from the caller's stream. False (out = center) without mesh there.
  bool randomPointNear(const Vec3& center, float radius, Random& random, Vec3& out);
  // The corners of the shortest path; false when either end is off the mesh. A path to
  // an unreachable point ends at the nearest reachable one.
  bool findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;

  void beginFrame() override;
  void physicsStep(float step) override;

 private:
  friend class NavAgent;
  struct BakeResult;
  struct BackgroundBake;
  // Cache or builder, touching nothing of the service: safe on any thread.
  static BakeResult produce(const std::vector<float>& vertices, const std::vector<int>& triangles,
                            const NavSettings& settings, const std::filesystem::path& cacheDir);
  bool install(BakeResult& result);
  void abandonBackgroundBake();
  void dropMesh();
  void add(NavAgent& a);
  void remove(NavAgent& a);
  bool useMeshData(std::vector<unsigned char> data);
  bool makeCrowd(int capacity);
  bool join(NavAgent& a);
  void leave(NavAgent& a);
  bool place(NavAgent& a, const Vec3& at);
  bool warp(NavAgent& a, const Vec3& to);
  void halt(NavAgent& a);
  void plan(NavAgent& a, int& budget);
  void writeBack(NavAgent& a, float step);
  float remainingDistance(const NavAgent& a) const;
  void log(const std::string& line) const;

  Runtime& runtime_;
  std::filesystem::path cacheDir_;
  GeometrySource source_;
  bool warnedNoSource_ = false;  // said once, not at every scene load
  NavSettings settings_;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtCrowd* crowd_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  int capacity_ = 0;
  int inCrowd_ = 0;
  std::vector<NavAgent*> agents_;
  std::unique_ptr<BackgroundBake> pending_;
  std::vector<std::unique_ptr<BackgroundBake>> abandoned_;  // still running; joined once done
  std::size_t planCursor_ = 0;  // where the next step starts handing out plans
  int recastBuilds_ = 0;
  int cacheLoads_ = 0;
  double lastBakeSeconds_ = 0;
};

}  // namespace engine
