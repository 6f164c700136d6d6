/*
 * Turns a triangle soup into the byte blob of a single Detour tile, and keeps such blobs on disk
 * under a name made from their input. Baking checks the input, then runs the Recast stages in a
 * fixed order, each working on what the earlier ones made: height field, compact field, regions,
 * contours, polygons, height detail, packed tile. A failed bake or cache read returns false with a
 * sentence for the log and leaves the output empty. A cache file is a header followed by the blob,
 * and reading checks the header fields and a checksum before the data is handed out.
 */
#include "engine/navigation/nav_bake.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

namespace engine {

namespace {

// Bumped whenever the build steps or their parameters change, so old cache files miss.
constexpr std::uint32_t kBakeVersion = 1;
constexpr char kCacheMagic[4] = {'R', 'S', 'N', 'M'};
constexpr std::uint32_t kCacheVersion = 1;

// Written to disk as it lies in memory, so a change to the fields or their order needs a new
// kCacheVersion. The checksum covers the blob after the header, not the header itself.
struct CacheHeader {
  char magic[4];
  std::uint32_t version;
  std::uint64_t hash;
  std::uint64_t size;
  std::uint64_t checksum;
};

// Running hash, one xor and one multiply per byte. It both names the cache files and forms their
// checksums, so changing either constant makes existing files miss.
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void add(const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void value(const T& v) { add(&v, sizeof v); }
};

// Keeps Recast's error lines so a failed step can say why.
class Context : public rcContext {
 public:
  Context() : rcContext(true) {}
  std::string lastError;

 protected:
  // A later error replaces an earlier one, so fail() reports the last one logged.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<std::size_t>(len));
  }
};

// One deleter with an overload per Recast type, so Owned fits each stage's result and an early
// return from the bake releases what was built so far.
struct Freer {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Freer>;

bool fail(std::string& error, const std::string& step, const Context& ctx) {
  error = "navigation bake: " + step + " failed";
  if (!ctx.lastError.empty()) error += " (" + ctx.lastError + ")";
  return false;
}

}  // namespace

// The checks come first because Recast indexes the vertices unchecked. `out` is filled only after
// the last stage, so it stays empty on failure.
bool bakeNavMeshData(const std::vector<float>& verts, const std::vector<int>& tris, const NavSettings& s,
                     NavMeshData& out, std::string& error) {
  out.clear();
  if (verts.size() % 3 != 0)
    return error = "navigation bake: " + std::to_string(verts.size()) + " vertex floats is not a multiple of 3", false;
  if (tris.size() % 3 != 0)
    return error = "navigation bake: " + std::to_string(tris.size()) + " triangle indices is not a multiple of 3", false;
  if (tris.empty()) return error = "navigation bake: the scene geometry has no triangles", false;
  const int nv = static_cast<int>(verts.size() / 3);
  const int nt = static_cast<int>(tris.size() / 3);
  // i walks the indices, so i / 3 is the triangle to name: index 7 belongs to triangle 2.
  for (int i = 0; i < nt * 3; ++i)
    if (tris[i] < 0 || tris[i] >= nv)
      return error = "navigation bake: triangle " + std::to_string(i / 3) + " names vertex " + std::to_string(tris[i]) +
                     " but there are " + std::to_string(nv) + " vertices", false;
  // Written as !(x > 0) so that NaN fails here too; an infinite value passes and is caught by the
  // finiteness test below.
  if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0 || s.maxClimb < 0)
    return error = "navigation bake: cell size, cell height and agent height must be above 0", false;
  for (float x : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.maxClimb, s.maxSlope})
    if (!std::isfinite(x)) return error = "navigation bake: the bake settings must be finite numbers", false;
  for (int i = 0; i < nv * 3; ++i)
    if (!std::isfinite(verts[i]))
      return error = "navigation bake: vertex " + std::to_string(i / 3) + " has a coordinate that is not a finite number",
             false;

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Metres become whole cells, rounded to the cautious side: height and radius up, climb down.
  // With the defaults, 2.0 / 0.2 gives 10 cells of headroom, 0.4 / 0.2 gives 2 of climb and 0.5 /
  // 0.25 gives 2 of radius.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas count cells, so their real size follows the cell size: at 0.25 m, 64 cells are 4
  // m² and 400 cells are 25 m². Smaller islands than the first are dropped; regions below the
  // second are merged into neighbours where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch * 1.0f;
  // Reads the first vertex unconditionally; one exists, since there is a triangle and its indices
  // are in range.
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  // The grid size in double first: far-flung geometry overflows Recast's int cell counts
  // (and a float extent may itself be infinite).
  double cells[2];
  for (int k = 0; k < 2; ++k) {
    const int axis = k == 0 ? 0 : 2;
    const double extent = static_cast<double>(cfg.bmax[axis]) - static_cast<double>(cfg.bmin[axis]);
    // Rounds to the nearest whole cell: at 0.25 m, an extent of 0.2 m gives 1.3 and so one cell,
    // 0.1 m gives 0.9 and so none.
    cells[k] = std::floor(extent / cfg.cs + 0.5);
    if (!(cells[k] >= 1)) {
      char across[32];
      std::snprintf(across, sizeof across, "%g", extent);
      return error = std::string("navigation bake: the static geometry is only ") + across + " m across along " +
                     (axis == 0 ? "x" : "z") + ", less than one cell; there is nothing to walk on", false;
    }
  }
  // Polygon mesh vertices are stored as 16-bit cell coordinates; and one height field
  // holds a pointer per cell, so its area is bounded too.
  constexpr double kMaxCells = 1 << 26;
  // A 2048 m square at 0.25 m is 8192 x 8192 = 67108864 cells and just passes. The comparison is
  // done in double, before the casts to int below.
  if (cells[0] >= 0xffff || cells[1] >= 0xffff || cells[0] * cells[1] > kMaxCells) {
    char size[64];
    std::snprintf(size, sizeof size, "%.6g x %.6g", cells[0], cells[1]);
    return error = std::string("navigation bake: the static geometry spans ") + size +
                   " cells, more than one mesh holds (at most 65534 along a side and 67108864 in all); shrink or "
                   "split the level or raise the cell size", false;
  }
  cfg.width = static_cast<int>(cells[0]);
  cfg.height = static_cast<int>(cells[1]);

  Context ctx;
  Owned<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail(error, "making the height field", ctx);
  std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
  // Marks the triangles within the slope limit and leaves the others at 0, which is why `areas`
  // starts zeroed. Steep triangles are still rasterized, so walls block although nobody walks on
  // them.
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid, cfg.walkableClimb))
    return fail(error, "rasterizing the triangles", ctx);
  // This filter can make spans walkable, while the next two only take walkability away. Run after
  // them, it could bring back a span they had ruled out.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return fail(error, "compacting the height field", ctx);
  // The compact field has its own copy of what the later stages need, so the solid one is released
  // early to keep peak memory down.
  solid.reset();
  // Pulls the walkable area back from walls by the agent's radius, so a path can treat the agent
  // as a point. It must precede the regions, which are grown over what is left.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail(error, "eroding by the agent radius", ctx);
  // Watershed regions: the best polygons for open ground, which the city mostly is.
  if (!rcBuildDistanceField(&ctx, *chf)) return fail(error, "building the distance field", ctx);
  // Reads the distance field built just before. The border size is 0 because the level is one tile
  // with no neighbours to line up with.
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return fail(error, "building regions", ctx);

  Owned<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return fail(error, "tracing contours", ctx);
  Owned<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
    return fail(error, "building polygons", ctx);
  // Samples its heights from the compact field, which therefore has to live until here.
  Owned<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return fail(error, "building the height detail", ctx);
  if (pmesh->npolys == 0)
    return error = "navigation bake: no walkable surface (is the ground facing up, and is the agent small enough?)",
           false;
  // Detour refuses this many vertices as well, but gives no reason; testing here gives the user
  // one.
  if (pmesh->nverts >= 0xffff)
    return error = "navigation bake: " + std::to_string(pmesh->nverts) +
                   " polygon vertices, more than one mesh holds; raise the cell size", false;

  // Everything walkable is area 0; the query filter skips polygons without flags, so
  // each polygon carries the bit of its area.
  for (int i = 0; i < pmesh->npolys; ++i) {
    // The area number becomes a shift count, and Recast's walkable mark is too large for that.
    // Mapped to area 0, a polygon gets the flag 1 << 0 = 1.
    if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
    pmesh->flags[i] = static_cast<unsigned short>(1u << pmesh->areas[i]);
  }

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.maxClimb;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) return error = "navigation bake: packing the mesh data failed", false;
  // The buffer came from Detour's allocator, so it is copied out and given back with dtFree.
  out.assign(data, data + size);
  dtFree(data);
  return true;
}

// Builds a throwaway mesh from a copy of the data. DT_TILE_FREE_DATA hands the buffer to the mesh,
// which releases it with dtFree, so vector memory could not be passed; on success freeing the mesh
// frees the copy too.
bool navMeshDataLoads(const NavMeshData& data) {
  if (data.empty()) return false;
  auto* buffer = static_cast<unsigned char*>(dtAlloc(data.size(), DT_ALLOC_PERM));
  if (!buffer) return false;
  std::memcpy(buffer, data.data(), data.size());
  dtNavMesh* mesh = dtAllocNavMesh();
  const bool ok = mesh && dtStatusSucceed(mesh->init(buffer, static_cast<int>(data.size()), DT_TILE_FREE_DATA));
  if (!ok) dtFree(buffer);  // not taken by a mesh that refused it
  dtFreeNavMesh(mesh);
  return ok;
}

// Covers only what shapes the mesh, so changing maxAgents or repathDistance keeps the cached file.
// Geometry is hashed in order and bit for bit: the same triangles listed in another order give
// another key.
std::uint64_t navInputHash(const std::vector<float>& verts, const std::vector<int>& tris, const NavSettings& s) {
  Fnv f;
  f.value(kBakeVersion);
  f.value(s.agentRadius);
  f.value(s.agentHeight);
  f.value(s.maxClimb);
  f.value(s.maxSlope);
  f.value(s.cellSize);
  f.value(s.cellHeight);
  // Each length goes in ahead of its array, which marks where the vertices end and the indices
  // begin.
  const std::uint64_t nv = verts.size(), nt = tris.size();
  f.value(nv);
  f.add(verts.data(), verts.size() * sizeof(float));
  f.value(nt);
  f.add(tris.data(), tris.size() * sizeof(int));
  return f.h;
}

std::filesystem::path navCacheFile(const std::filesystem::path& dir, std::uint64_t hash) {
  // Padded to sixteen digits: hash 0xab becomes 00000000000000ab.navmesh, 24 characters, which
  // fits the buffer.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.navmesh", static_cast<unsigned long long>(hash));
  return dir / name;
}

bool readNavCache(const std::filesystem::path& file, std::uint64_t hash, NavMeshData& out, std::string& why) {
  why.clear();
  out.clear();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return why = "cannot be opened", false;
  CacheHeader h{};
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return why = "is shorter than its header", false;
  if (std::memcmp(h.magic, kCacheMagic, 4) != 0) return why = "is not a navigation cache file", false;
  if (h.version != kCacheVersion)
    return why = "has version " + std::to_string(h.version) + ", expected " + std::to_string(kCacheVersion), false;
  if (h.hash != hash) return why = "was baked from other input", false;
  // Tested before the resize, so a damaged header cannot ask for an absurd allocation.
  if (h.size == 0 || h.size > (1ull << 31)) return why = "declares an impossible size", false;
  out.resize(static_cast<std::size_t>(h.size));
  if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size())))
    return out.clear(), why = "is truncated", false;
  Fnv f;
  f.add(out.data(), out.size());
  if (f.h != h.checksum) return out.clear(), why = "is corrupt (checksum mismatch)", false;
  return true;
}

bool writeNavCache(const std::filesystem::path& file, std::uint64_t hash, const NavMeshData& data, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return why = "cannot make the folder " + file.parent_path().string() + ": " + ec.message(), false;
  CacheHeader h{};
  std::memcpy(h.magic, kCacheMagic, 4);
  h.version = kCacheVersion;
  h.hash = hash;
  h.size = data.size();
  Fnv f;
  f.add(data.data(), data.size());
  h.checksum = f.h;
  // Written aside and renamed, so a crash mid-write leaves no half file under the real name;
  // the aside name is the writer's own, as two bakes of one input may overlap.
  static std::atomic<std::uint64_t> writes{0};
  // The aside file sits in the same folder, so the rename stays within one file system. The
  // counter differs for each write in this process, even for two by the same thread.
  auto tmp = file;
  tmp += ".tmp" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 100000) + "-" +
         std::to_string(writes.fetch_add(1));
  // A write that fails takes its aside file with it: every later bake would leave another.
  auto failed = [&](std::string what) {
    // An error of the cleanup is dropped so that `why` keeps the first cause.
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    why = std::move(what);
    return false;
  };
  {
    // The block ends the stream's life before the rename, as some platforms refuse to rename an
    // open file.
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    if (!o) return failed("cannot write " + tmp.string());
    o.write(reinterpret_cast<const char*>(&h), sizeof h);
    o.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!o) {
      o.close();
      return failed("writing " + tmp.string() + " failed");
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) return failed("cannot rename " + tmp.string() + ": " + ec.message());
  return true;
}

}  // namespace engine
