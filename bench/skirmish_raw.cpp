// The skirmish written straight on Bullet and Recast/Detour, the plain way: a discrete
// dynamics world (dbvt broadphase, default collision configuration, sequential impulse
// solver), one tile of navigation mesh baked with the engine's default settings, a
// crowd, and every agent handed its target with requestMoveTarget every frame.
#include <btBulletDynamicsCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/skirmish.h"

namespace bench::skirmish {

namespace {

using engine::Vec3;

// The bake: the engine's defaults (NavSettings), so both worlds walk the same mesh.
constexpr float kCellSize = 0.25f, kCellHeight = 0.2f;
constexpr float kMaxClimb = 0.4f, kMaxSlope = 45.0f;
constexpr float kMaxAgentRadius = 2.0f;
constexpr float kSnapExtents[3] = {2.0f, 4.0f, 2.0f};  // placing the agents

btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }

// Twelve triangles facing out, corners numbered by their sign bits (x 1, y 2, z 4).
void appendBox(const StaticBox& b, std::vector<float>& v, std::vector<int>& t) {
  // Vertices are flat x, y, z triples, so the first new corner's index is the float count over
  // three: after one box, 24 / 3 = 8.
  const int base = static_cast<int>(v.size() / 3);
  const Vec3 h = b.size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    v.push_back(b.center.x + (i & 1 ? h.x : -h.x));
    v.push_back(b.center.y + (i & 2 ? h.y : -h.y));
    v.push_back(b.center.z + (i & 4 ? h.z : -h.z));
  }
  static constexpr int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  // The top quad 2, 6, 7, 3 becomes triangles 2-6-7 and 2-7-3, whose normals point to +y.
  // rcMarkWalkableTriangles judges slope by that normal, so reversed corners would leave the tops
  // unwalkable.
  for (auto& f : faces)
    for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) t.push_back(base + k);
}

// Recast objects must go back through their own free functions; as a deleter this also releases
// the intermediate meshes when bakeFailed throws halfway through a bake.
struct RecastFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RecastFree>;

[[noreturn]] void bakeFailed(const char* step) {
  throw std::runtime_error(std::string("skirmish raw world: navigation bake failed at ") + step);
}

// Voxelizes the triangles, then turns the open space into regions, contours, polygons and finally
// one Detour tile. Each stage reads the one before, so the order is fixed. The caller owns the
// returned mesh and must release it with dtFreeNavMesh.
dtNavMesh* bakeMesh(const std::vector<float>& verts, const std::vector<int>& tris) {
  const int nv = static_cast<int>(verts.size() / 3), nt = static_cast<int>(tris.size() / 3);
  rcConfig cfg{};
  cfg.cs = kCellSize;
  cfg.ch = kCellHeight;
  cfg.walkableSlopeAngle = kMaxSlope;
  // Recast wants these limits in whole cells. Height and radius round up and climb rounds down, so
  // rounding never lets the agent fit or climb more than its real size allows; climb is 0.4 / 0.2
  // = 2 cells.
  cfg.walkableHeight = static_cast<int>(std::ceil(kAgentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(kMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(kAgentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Areas are in cells of 0.25 by 0.25: regions under 64 cells (4 square units) may be dropped,
  // and those under 400 cells (25 square units) are merged into neighbours where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch * 1.0f;
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  rcContext ctx(false);
  RcPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    bakeFailed("the height field");
  // The marking call only writes triangles that are flat enough, so the others must already hold
  // zero, the unwalkable area.
  std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid, cfg.walkableClimb))
    bakeFailed("rasterizing");
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    bakeFailed("the compact height field");
  // Pulls the walkable area in by the agent's radius, so an agent's centre may go right up to a
  // polygon edge. It has to precede the regions, which are grown from what is left.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) bakeFailed("erosion");
  if (!rcBuildDistanceField(&ctx, *chf)) bakeFailed("the distance field");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) bakeFailed("regions");
  RcPtr<rcContourSet> cset(rcAllocContourSet());
  if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) bakeFailed("contours");
  RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) bakeFailed("polygons");
  RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    bakeFailed("the detail mesh");
  // Polygons come out with flags of zero, and a default dtQueryFilter passes only polygons with
  // some flag set. Without this loop every query would find nothing.
  for (int i = 0; i < pmesh->npolys; ++i) {
    if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
    pmesh->flags[i] = 1;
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
  // World units here, unlike the cell counts in cfg.
  p.walkableHeight = kAgentHeight;
  p.walkableRadius = kAgentRadius;
  p.walkableClimb = kMaxClimb;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) bakeFailed("packing the mesh");
  dtNavMesh* mesh = dtAllocNavMesh();
  // DT_TILE_FREE_DATA makes the mesh free the block along with its tile. Until init succeeds the
  // block still belongs to this function, so both are released before bakeFailed throws.
  if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    dtFreeNavMesh(mesh);
    bakeFailed("loading the mesh");
  }
  return mesh;
}

// Collects what the probe touches. Bullet calls this per contact point and may pass the probe on
// either side, so the other object is picked by comparison. Points with a gap above 0.0001 are
// dropped, and one object can appear several times in hits.
struct Touching : btCollisionWorld::ContactResultCallback {
  std::vector<const btCollisionObject*> hits;
  const btCollisionObject* probe = nullptr;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() > 1e-4f) return 0;
    hits.push_back(a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject());
    return 0;
  }
};

// Static boxes go into both the physics world and the navigation mesh; crates exist only in
// physics and agents only in the crowd. Agents therefore walk without regard to crates, and rays
// and overlaps can hit boxes and crates but not agents.
class RawWorld final : public World {
 public:
  RawWorld(int crateCount, int agentCount) {
    dyn_.setGravity(btVector3(0, -9.81f, 0));
    std::vector<float> verts;
    std::vector<int> tris;
    for (const StaticBox& b : staticBoxes()) {
      shapes_.push_back(std::make_unique<btBoxShape>(bt(b.size * 0.5f)));
      addBody(0, shapes_.back().get(), b.center);
      appendBox(b, verts, tris);
    }
    crateShape_ = std::make_unique<btBoxShape>(btVector3(kCrateSize / 2, kCrateSize / 2, kCrateSize / 2));
    for (const Vec3& p : crateSpots(crateCount)) {
      btRigidBody* rb = addBody(kCrateMass, crateShape_.get(), p);
      // Bullet multiplies angular velocity by (1 - damping)^dt, so a damping of 1 - e^-0.05, about
      // 0.049, leaves e^-0.05, about 95%, after one second whatever the step length.
      rb->setDamping(0, 1.0f - std::exp(-0.05f));  // the engine's default angular drag
      crates_.push_back(rb);
    }

    mesh_ = bakeMesh(verts, tris);
    query_ = dtAllocNavMeshQuery();
    if (!query_ || dtStatusFailed(query_->init(mesh_, 2048)))
      throw std::runtime_error("skirmish raw world: the navigation query did not start");
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(agentCount, kMaxAgentRadius, mesh_))
      throw std::runtime_error("skirmish raw world: the crowd did not start");
    dtCrowdAgentParams ap{};
    ap.radius = kAgentRadius;
    ap.height = kAgentHeight;
    ap.maxAcceleration = kAgentAcceleration;
    ap.maxSpeed = kAgentSpeed;
    ap.collisionQueryRange = kAgentRadius * 12.0f;
    ap.pathOptimizationRange = kAgentRadius * 30.0f;
    ap.separationWeight = 2.0f;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                     DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    for (const Vec3& p : agentSpots(agentCount)) {
      dtPolyRef ref = 0;
      float at[3];
      // The query can succeed and still find no polygon, hence the extra test of ref. A spot with
      // no mesh in reach is skipped, so agents_ may hold fewer than agentCount; agentsOnMesh
      // reports the real number.
      if (dtStatusFailed(query_->findNearestPoly(&p.x, kSnapExtents, &filter_, &ref, at)) || !ref) continue;
      const int idx = crowd_->addAgent(at, &ap);
      if (idx >= 0) agents_.push_back(idx);
    }
    // The probe is never added to dyn_; it serves only as the argument of contactTest, so rays and
    // crates do not meet it.
    probeShape_ = std::make_unique<btSphereShape>(kOverlapRadius);
    probe_.setCollisionShape(probeShape_.get());
  }

  ~RawWorld() override {
    // bodies_ is declared after dyn_ and so is destroyed first. Without this loop the world's
    // destructor would walk pointers to dead bodies.
    for (auto& b : bodies_) dyn_.removeRigidBody(b.get());
    dtFreeCrowd(crowd_);
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
  }

  void frame() override {
    // Frame time and fixed step are equal, with one substep allowed, so each frame runs exactly
    // one physics step. Targets and pushes are set further down and so act from the next frame's
    // updates.
    dyn_.stepSimulation(kDt, 1, kDt);
    crowd_->update(kDt, nullptr);

    const std::int64_t f = frame_++;
    const Vec3 circling = circlingPoint(f);
    const float ext[3] = {kSnapDistance, kSnapDistance, kSnapDistance};
    dtPolyRef ref = 0;
    float at[3];
    // The search volume is a cube, whose corners lie about 1.73 times kSnapDistance away, so the
    // length test cuts it down to a sphere. On a miss the previous chase point and polygon stay in
    // force.
    if (dtStatusSucceed(query_->findNearestPoly(&circling.x, ext, &filter_, &ref, at)) && ref &&
        glm::length(Vec3(at[0], at[1], at[2]) - circling) <= kSnapDistance) {
      chase_ = Vec3(at[0], at[1], at[2]);
      chaseRef_ = ref;
    } else {
      ++tally_.chaseMisses;
    }
    for (int idx : agents_) {
      // chaseRef_ is zero until the first successful snap; before that no target is sent and the
      // rays aim at the origin.
      if (chaseRef_) crowd_->requestMoveTarget(idx, chaseRef_, &chase_.x);
      const float* pos = crowd_->getAgent(idx)->npos;
      Vec3 dir = chase_ - Vec3(pos[0], pos[1], pos[2]);
      dir.y = 0;
      const float len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
      // An agent standing on the target has no direction, so +Z is used rather than dividing by
      // nearly zero.
      dir = len > 1e-3f ? dir / len : Vec3(0, 0, 1);
      const btVector3 from(pos[0], pos[1] + 1, pos[2]);
      const btVector3 to = from + bt(dir) * kRayLength;
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      dyn_.rayTest(from, to, cb);
      ++tally_.rays;
      tally_.rayHits += cb.hasHit();
    }
    if (f % kOverlapEvery == 0) {
      probe_.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(circling + Vec3(0, 1, 0))));
      Touching cb;
      cb.probe = &probe_;
      dyn_.contactTest(&probe_, cb);
      // Sorting puts repeats side by side for std::unique: hits A, B, A become A, A, B and count
      // as 2.
      std::sort(cb.hits.begin(), cb.hits.end());
      ++tally_.overlaps;
      tally_.overlapHits += std::unique(cb.hits.begin(), cb.hits.end()) - cb.hits.begin();
    }
    if (pushes(f)) {
      // Pushes every fourth crate from the group's offset: group 1 takes crates 1, 5, 9 and so on.
      for (std::size_t i = static_cast<std::size_t>(pushGroup(f)); i < crates_.size(); i += 4) {
        crates_[i]->applyCentralImpulse(bt(crateImpulse(static_cast<int>(i), f / kPushEvery)));
        // An impulse alone does not wake a sleeping body, and a sleeping body is not moved.
        crates_[i]->activate();
        ++tally_.pushed;
      }
    }
  }

  const Tally& tally() const override { return tally_; }
  int agentsOnMesh() const override { return static_cast<int>(agents_.size()); }
  int navPolygons() const override {
    // The bake makes a single tile, at index 0. The cast selects the const overload of getTile,
    // the public one.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
  }
  // Measured on the ground plane to the last point that snapped; zero when there are no agents.
  float meanChaseDistance() const override {
    double sum = 0;
    for (int idx : agents_) {
      const float* p = crowd_->getAgent(idx)->npos;
      sum += std::hypot(p[0] - chase_.x, p[2] - chase_.z);
    }
    return agents_.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(agents_.size()));
  }
  int awakeCrates() const override {
    int n = 0;
    for (const btRigidBody* c : crates_) n += c->isActive();
    return n;
  }

 private:
  // A mass of zero makes a static body, which keeps zero inertia. The body and its motion state
  // are owned by the vectors, and the returned pointer survives their growth because only the
  // unique_ptrs move. The shape is not owned here and must outlive the body.
  btRigidBody* addBody(float mass, btCollisionShape* shape, const Vec3& at) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    motions_.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), bt(at))));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motions_.back().get(), shape, inertia);
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    dyn_.addRigidBody(bodies_.back().get());
    return bodies_.back().get();
  }

  // Order matters: dyn_ keeps pointers to the four objects above it, so they must be built before
  // it and destroyed after it.
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld dyn_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::unique_ptr<btBoxShape> crateShape_;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<btRigidBody*> crates_;
  std::unique_ptr<btSphereShape> probeShape_;
  btCollisionObject probe_;

  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtCrowd* crowd_ = nullptr;
  dtQueryFilter filter_;
  std::vector<int> agents_;

  std::int64_t frame_ = 0;
  Vec3 chase_{0.0f};
  dtPolyRef chaseRef_ = 0;
  Tally tally_;
};

}  // namespace

std::unique_ptr<World> makeRawWorld(int crates, int agents) { return std::make_unique<RawWorld>(crates, agents); }

}  // namespace bench::skirmish
