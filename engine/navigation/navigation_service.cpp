/*
 * Keeps one Detour navigation mesh with its query and crowd, and moves the registered agents on
 * it. Geometry goes through produce, which loads or builds mesh data and may run on a worker
 * thread, then through install, which swaps the mesh in and lets the agents join the crowd.
 * physicsStep joins, plans, advances the crowd and writes positions back. agents_ outlives a mesh:
 * dropMesh sets the crowd indices to -1, and the agents join again when a new mesh arrives. A
 * background bake takes effect when beginFrame finds it done.
 */
#include "engine/navigation/navigation_service.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/navigation/nav_agent.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/json_file.h"

namespace engine {

namespace {

// How far from a point the mesh is searched when placing agents and destinations.
constexpr float kPlaceExtents[3] = {2.0f, 4.0f, 2.0f};
// Full plans handed out per step; the rest wait for the following steps.
constexpr int kPlansPerStep = 64;
// A destination this much of the way to it may drift before the path is planned again.
constexpr float kRepathFraction = 0.25f;
// Crowd-wide limit for agent radii (neighbour grid cells, placement).
constexpr float kMaxAgentRadius = 2.0f;
constexpr int kQueryNodes = 4096;

const float* xyz(const Vec3& v) { return &v.x; }
Vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }

bool pending(unsigned char state) {
  return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Detour's random queries take a plain function.
thread_local Random* tRandom = nullptr;
// Usable only while randomPointNear has set tRandom for this thread.
float frand() { return tRandom->nextFloat(); }

}  // namespace

struct NavigationService::BakeResult {
  NavMeshData data;
  bool ok = false;
  bool fromCache = false;
  bool ranBuilder = false;
  double seconds = 0;
  std::vector<std::string> lines;  // to log, in order, when the result is installed
};

// The worker writes here through a raw pointer, so the object stays on the heap at one address
// while its owner moves from pending_ to abandoned_.
struct NavigationService::BackgroundBake {
  std::thread thread;
  std::atomic<bool> done{false};
  BakeResult result;  // written by the thread before `done`
};

NavigationService::NavigationService(Runtime& runtime, std::filesystem::path cacheDir)
    : runtime_(runtime), cacheDir_(std::move(cacheDir)), filter_(std::make_unique<dtQueryFilter>()) {
  settings_ = readNavSettings(runtime.content().root() / "navigation.json", runtime.log());
  runtime.scenes().onUnload([this] { clear(); });
  runtime.scenes().onLoaded([this](const std::string& scene) {
    if (!source_) {
      if (!warnedNoSource_) log("navigation: no geometry source is set; scene '" + scene + "' gets no navigation mesh");
      warnedNoSource_ = true;
      return;
    }
    std::vector<float> v;
    std::vector<int> t;
    source_(v, t);
    if (t.empty()) return;  // a scene without static geometry (menus) has nothing to walk on
    if (runtime_.scenes().backgroundSwitch()) bakeInBackground(std::move(v), std::move(t));
    else bake(v, t);
  });
}

// Waits for every bake still running: destroying a std::thread that was not joined ends the
// program. A pending bake is first moved to the abandoned ones, so one loop covers both.
NavigationService::~NavigationService() {
  abandonBackgroundBake();
  for (auto& b : abandoned_) b->thread.join();
  // The runtime destroys its world first; an agent that still outlives the service must
  // not reach back into it.
  for (NavAgent* a : agents_) {
    a->service_ = nullptr;
    a->crowdIndex_ = -1;
  }
  // The crowd and the query point into the mesh, so the mesh goes last.
  dtFreeCrowd(crowd_);
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

void NavigationService::log(const std::string& line) const { runtime_.log().write(line); }

NavSettings readNavSettings(const std::filesystem::path& file, Log& log) {
  std::vector<std::string> faults;
  NavSettings settings = readNavSettings(file, faults);
  for (auto& f : faults) log.write(f);
  return settings;
}

// A bad value adds a line to faults and leaves its default in place, so one mistake does not
// discard the rest of the file. A missing file is no fault and gives the defaults silently.
NavSettings readNavSettings(const std::filesystem::path& file, std::vector<std::string>& faults) {
  NavSettings settings;
  const std::string where = file.string();
  nlohmann::json j;
  std::string reason;
  switch (readJson(file, j, reason)) {
    case JsonRead::Missing: return settings;
    case JsonRead::Ok: break;
    default: faults.push_back(where + ": " + reason + "; using the default navigation settings"); return settings;
  }
  if (!j.is_object()) {
    faults.push_back(where + ": /: expected an object of settings; using the defaults");
    return settings;
  }
  struct Key {
    const char* name;
    float* value;
    float min;  // the value must be above this, or at least it when inclusive
    bool inclusive;
  };
  float maxAgents = static_cast<float>(settings.maxAgents);
  const Key keys[] = {
      {"agentRadius", &settings.agentRadius, 0, true}, {"agentHeight", &settings.agentHeight, 0, false},
      {"maxClimb", &settings.maxClimb, 0, true},       {"maxSlope", &settings.maxSlope, 0, true},
      {"cellSize", &settings.cellSize, 0, false},      {"cellHeight", &settings.cellHeight, 0, false},
      {"maxAgents", &maxAgents, 1, true},              {"repathDistance", &settings.repathDistance, 0, true},
  };
  for (auto& [name, value] : j.items()) {
    const Key* k = nullptr;
    for (auto& c : keys)
      if (name == c.name) k = &c;
    if (!k) {
      std::string known;
      for (auto& c : keys) known += std::string(known.empty() ? "" : ", ") + c.name;
      faults.push_back(where + ": " + jsonPath("", name) + ": unknown key (known: " + known + ")");
      continue;
    }
    if (name == "maxAgents") {
      // A crowd holds a fixed array of agents: a whole number, and one a phone can hold.
      const bool whole = value.is_number_integer() && value.get<std::int64_t>() >= 1 && value.get<std::int64_t>() <= kMaxNavAgents;
      if (!whole) {
        faults.push_back(where + ": " + jsonPath("", name) + ": must be a whole number from 1 to " + std::to_string(kMaxNavAgents) +
                         ", not " + value.dump() + "; using " + std::to_string(settings.maxAgents));
        continue;
      }
      maxAgents = static_cast<float>(value.get<std::int64_t>());
      continue;
    }
    const bool slope = name == "maxSlope";
    // With these rules agentRadius 0 passes, while cellSize 0 and maxSlope 90 are refused.
    const bool ok = value.is_number() && (k->inclusive ? value.get<double>() >= k->min : value.get<double>() > k->min) &&
                    (!slope || value.get<double>() < 90);
    if (!ok) {
      char kept[32];
      std::snprintf(kept, sizeof kept, "%g", *k->value);
      faults.push_back(where + ": " + jsonPath("", name) + ": must be a number " +
                       (k->inclusive ? "of at least " : "above ") + std::to_string(static_cast<int>(k->min)) +
                       (slope ? " and below 90" : "") + ", not " + value.dump() + "; using " + kept);
      continue;
    }
    *k->value = value.get<float>();
  }
  settings.maxAgents = static_cast<int>(maxAgents);
  return settings;
}

// --- baking

bool NavigationService::bake() {
  if (!source_) {
    log("navigation: no geometry source is set; nothing to bake");
    clear();
    return false;
  }
  std::vector<float> v;
  std::vector<int> t;
  source_(v, t);
  return bake(v, t);
}

// Uses its arguments and no service state, since it may run on a worker while the service carries
// on. The cache is tried first; a missing or unusable entry leads to a build, whose data is then
// written back. A failed cache write adds a log line, but the bake still counts as good. An empty
// cacheDir turns caching off.
NavigationService::BakeResult NavigationService::produce(const std::vector<float>& vertices,
                                                         const std::vector<int>& triangles, const NavSettings& settings,
                                                         const std::filesystem::path& cacheDir) {
  const auto t0 = std::chrono::steady_clock::now();
  BakeResult r;
  const std::uint64_t hash = navInputHash(vertices, triangles, settings);
  const std::filesystem::path file = cacheDir.empty() ? std::filesystem::path() : navCacheFile(cacheDir, hash);
  std::string why;
  if (!file.empty()) {
    if (readNavCache(file, hash, r.data, why)) {
      if (navMeshDataLoads(r.data)) {
        r.ok = r.fromCache = true;
        r.lines.push_back("navigation: mesh loaded from the cache (" + file.string() + ")");
      } else {
        why = "holds mesh data that does not load";
      }
    }
    if (!r.ok && !why.empty()) r.lines.push_back("navigation: cache file " + file.string() + " " + why + "; baking again");
  }
  if (!r.ok) {
    r.ranBuilder = true;
    std::string error;
    if (!bakeNavMeshData(vertices, triangles, settings, r.data, error)) {
      r.lines.push_back(error);
    } else {
      r.ok = true;
      if (!file.empty() && !writeNavCache(file, hash, r.data, why))
        r.lines.push_back("navigation: the mesh is not kept in the cache: " + why);
    }
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

// Called from bake and beginFrame, not from the worker, so the log and the mesh are touched on the
// caller's thread. A failed bake leaves the service without a mesh rather than with the old one,
// and a failed build still counts in recastBuilds_.
bool NavigationService::install(BakeResult& r) {
  for (auto& line : r.lines) log(line);
  if (r.ranBuilder) ++recastBuilds_;
  if (!r.ok) {
    dropMesh();
    return false;
  }
  if (!useMeshData(std::move(r.data))) {
    log("navigation bake: the baked mesh data does not load");
    return false;
  }
  lastBakeSeconds_ = r.seconds;
  if (r.fromCache) {
    ++cacheLoads_;
  } else {
    log("navigation: baked " + std::to_string(polygonCount()) + " polygons in " +
        std::to_string(static_cast<int>(lastBakeSeconds_ * 1000 + 0.5)) + " ms");
  }
  return true;
}

// A background bake under way is abandoned first, or beginFrame would later put its older result
// over this one.
bool NavigationService::bake(const std::vector<float>& vertices, const std::vector<int>& triangles) {
  abandonBackgroundBake();
  BakeResult r = produce(vertices, triangles, settings_, cacheDir_);
  return install(r);
}

// Agents are without a mesh until beginFrame installs the result. Settings and cache folder are
// copied into the thread, so the job object is all it shares with the service.
void NavigationService::bakeInBackground(std::vector<float> vertices, std::vector<int> triangles) {
  abandonBackgroundBake();
  dropMesh();  // the old mesh belongs to other geometry
  auto job = std::make_unique<BackgroundBake>();
  BackgroundBake* raw = job.get();
  job->thread = std::thread([raw, v = std::move(vertices), t = std::move(triangles), s = settings_, dir = cacheDir_] {
    raw->result = produce(v, t, s, dir);
    // Must stay the last write: beginFrame reads the result once it sees done.
    raw->done = true;
  });
  pending_ = std::move(job);
}

void NavigationService::abandonBackgroundBake() {
  // A bake cannot be cut short; it finishes unseen and is joined then.
  if (pending_) abandoned_.push_back(std::move(pending_));
}

// Joining hardly waits here, because done is the last thing a worker sets. Results of abandoned
// bakes are thrown away.
void NavigationService::beginFrame() {
  std::erase_if(abandoned_, [](const std::unique_ptr<BackgroundBake>& b) {
    if (!b->done) return false;
    b->thread.join();
    return true;
  });
  if (!pending_ || !pending_->done) return;
  std::unique_ptr<BackgroundBake> job = std::move(pending_);
  job->thread.join();
  install(job->result);
}

void NavigationService::clear() {
  abandonBackgroundBake();
  dropMesh();
}

// Agents stay registered and merely leave the crowd. The pointers are nulled because other methods
// test them to see whether there is a mesh.
void NavigationService::dropMesh() {
  for (NavAgent* a : agents_) a->crowdIndex_ = -1;
  dtFreeCrowd(crowd_);
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
  crowd_ = nullptr;
  query_ = nullptr;
  mesh_ = nullptr;
  capacity_ = 0;
  inCrowd_ = 0;
  planCursor_ = 0;  // a new mesh plans from the first agent, whatever the last one left
}

bool NavigationService::useMeshData(std::vector<unsigned char> data) {
  dropMesh();
  const int size = static_cast<int>(data.size());
  // DT_TILE_FREE_DATA hands the buffer to the mesh, which releases it with dtFree, so it has to
  // come from dtAlloc.
  auto* buffer = static_cast<unsigned char*>(dtAlloc(data.size(), DT_ALLOC_PERM));
  if (!buffer) return false;
  std::memcpy(buffer, data.data(), data.size());
  mesh_ = dtAllocNavMesh();
  if (!mesh_ || dtStatusFailed(mesh_->init(buffer, size, DT_TILE_FREE_DATA))) {
    dtFree(buffer);  // not taken by a mesh that refused it
    dropMesh();
    return false;
  }
  query_ = dtAllocNavMeshQuery();
  if (!query_ || dtStatusFailed(query_->init(mesh_, kQueryNodes))) {
    dropMesh();
    return false;
  }
  // Makes room for everyone already registered: with maxAgents 1024 and 1500 agents the crowd
  // starts at 1500 and does not have to grow during the joins below.
  if (!makeCrowd(std::max<int>(settings_.maxAgents, static_cast<int>(agents_.size())))) {
    dropMesh();
    return false;
  }
  for (NavAgent* a : agents_) join(*a);
  return true;
}

// Replaces the crowd by an empty one on the same mesh; callers must join the agents again. On
// failure crowd_ is null, which join, warp and halt take as having no crowd.
bool NavigationService::makeCrowd(int capacity) {
  for (NavAgent* a : agents_) a->crowdIndex_ = -1;
  inCrowd_ = 0;
  dtFreeCrowd(crowd_);
  crowd_ = dtAllocCrowd();
  capacity_ = capacity;
  if (!crowd_ || !crowd_->init(capacity, kMaxAgentRadius, mesh_)) {
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    return false;
  }
  return true;
}

int NavigationService::polygonCount() const {
  if (!mesh_) return 0;
  // The non-const getTile is private to dtNavMesh, so the call goes through a const pointer. The
  // data is a single tile, hence tile 0 holds all polygons.
  const dtNavMesh* m = mesh_;
  const dtMeshTile* tile = m->getTile(0);
  return tile && tile->header ? tile->header->polyCount : 0;
}

std::size_t NavigationService::crowdCount() const { return static_cast<std::size_t>(inCrowd_); }

// --- agents

void NavigationService::add(NavAgent& a) {
  a.service_ = this;
  a.slot_ = agents_.size();
  agents_.push_back(&a);
  join(a);
}

// The last agent fills the gap, so the order changes: removing A from A, B, C leaves C, B, with
// C's slot_ now 0. This keeps slot_ equal to the agent's index in agents_.
void NavigationService::remove(NavAgent& a) {
  leave(a);
  if (a.slot_ < agents_.size() && agents_[a.slot_] == &a) {
    agents_[a.slot_] = agents_.back();
    agents_[a.slot_]->slot_ = a.slot_;
    agents_.pop_back();
  }
  a.service_ = nullptr;
}

// The crowd is initialised for radii up to kMaxAgentRadius, so larger ones are cut. The ranges
// grow with the radius: 0.5 m gives 6 m and 15 m, and the floor of 0.1 keeps tiny agents at 1.2 m
// and 3 m.
static dtCrowdAgentParams paramsOf(const NavAgent& a) {
  dtCrowdAgentParams p{};
  p.radius = std::clamp(a.radius, 0.0f, kMaxAgentRadius);
  p.height = std::max(a.height, 0.01f);
  p.maxAcceleration = std::max(a.acceleration, 0.0f);
  p.maxSpeed = std::max(a.speed, 0.0f);
  p.collisionQueryRange = std::max(p.radius, 0.1f) * 12.0f;
  p.pathOptimizationRange = std::max(p.radius, 0.1f) * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  p.userData = const_cast<NavAgent*>(&a);
  return p;
}

// Returns whether the agent is in the crowd afterwards; for a member it changes nothing. An agent
// too far from the mesh stays out, and physicsStep tries it again.
bool NavigationService::join(NavAgent& a) {
  if (!crowd_ || a.crowdIndex_ >= 0) return a.crowdIndex_ >= 0;
  const Vec3 at = a.transform().position() - Vec3(0, a.baseOffset, 0);
  dtPolyRef ref = 0;
  float pt[3];
  // Detour reports success with a zero ref when no polygon lies in the box, hence the second test.
  if (dtStatusFailed(query_->findNearestPoly(xyz(at), kPlaceExtents, filter_.get(), &ref, pt)) || !ref) return false;
  if (inCrowd_ >= capacity_) {
    // Full: a crowd twice the size takes everyone over.
    std::vector<NavAgent*> in;
    for (NavAgent* o : agents_)
      if (o->crowdIndex_ >= 0) in.push_back(o);
    // makeCrowd resets the crowd indices, which is why the members are gathered beforehand.
    // Rejoining them cannot grow the crowd again, as they fit in half of it. The point found above
    // stays good because the mesh is unchanged.
    if (!makeCrowd(capacity_ * 2)) return false;
    for (NavAgent* o : in) join(*o);
  }
  const dtCrowdAgentParams p = paramsOf(a);
  const int idx = crowd_->addAgent(pt, &p);
  if (idx < 0) return false;
  a.crowdIndex_ = idx;
  ++inCrowd_;
  a.applied_[0] = a.speed;
  a.applied_[1] = a.acceleration;
  a.applied_[2] = a.radius;
  a.applied_[3] = a.height;
  a.arrived_ = false;
  a.planFresh_ = true;
  a.destinationDirty_ = a.hasDestination_;
  return true;
}

void NavigationService::leave(NavAgent& a) {
  if (crowd_ && a.crowdIndex_ >= 0) {
    crowd_->removeAgent(a.crowdIndex_);
    --inCrowd_;
  }
  a.crowdIndex_ = -1;
}

// Moves a crowd member to the mesh near a point without giving up its slot. What belonged to the
// old spot is reset: corridor, nearby walls, neighbours, corners and velocity. With no mesh near
// it returns before changing anything. The object's transform is left to the caller.
bool NavigationService::place(NavAgent& a, const Vec3& at) {
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(query_->findNearestPoly(xyz(at), kPlaceExtents, filter_.get(), &ref, pt)) || !ref) return false;
  dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex_);
  ag->corridor.reset(ref, pt);
  ag->boundary.reset();
  ag->partial = false;
  ag->topologyOptTime = 0;
  ag->targetReplanTime = 0;
  ag->nneis = 0;
  ag->ncorners = 0;
  ag->desiredSpeed = 0;
  dtVset(ag->dvel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->vel, 0, 0, 0);
  dtVcopy(ag->npos, pt);
  ag->state = DT_CROWDAGENT_STATE_WALKING;
  // The old path started somewhere else.
  crowd_->resetMoveTarget(a.crowdIndex_);
  a.arrived_ = false;
  a.planFresh_ = true;
  a.destinationDirty_ = a.hasDestination_;
  return true;
}

bool NavigationService::warp(NavAgent& a, const Vec3& to) {
  if (!crowd_) return false;
  const Vec3 ground = to - Vec3(0, a.baseOffset, 0);
  if (a.crowdIndex_ < 0) {
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(query_->findNearestPoly(xyz(ground), kPlaceExtents, filter_.get(), &ref, pt)) || !ref)
      return false;
    // join reads the position from the transform, so this comes first.
    a.transform().setPosition(vec(pt) + Vec3(0, a.baseOffset, 0));
    return join(a);
  }
  if (!place(a, ground)) return false;
  a.transform().setPosition(vec(crowd_->getAgent(a.crowdIndex_)->npos) + Vec3(0, a.baseOffset, 0));
  return true;
}

// Clearing the target alone would let the agent brake at its acceleration; zeroing the velocities
// makes it stand at once.
void NavigationService::halt(NavAgent& a) {
  if (!crowd_ || a.crowdIndex_ < 0) return;
  crowd_->resetMoveTarget(a.crowdIndex_);
  dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex_);
  dtVset(ag->dvel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->vel, 0, 0, 0);
}

// Prepares one crowd member before the crowd update: passes on changed parameters, follows an
// object moved from outside, then decides whether the path is kept, slid or asked for anew. The
// agent must be in the crowd. budget is shared by the agents of one step and drops by one per full
// request.
void NavigationService::plan(NavAgent& a, int& budget) {
  const int idx = a.crowdIndex_;
  dtCrowdAgent* ag = crowd_->getEditableAgent(idx);

  if (a.speed != a.applied_[0] || a.acceleration != a.applied_[1] || a.radius != a.applied_[2] ||
      a.height != a.applied_[3]) {
    const dtCrowdAgentParams p = paramsOf(a);
    crowd_->updateAgentParameters(idx, &p);
    a.applied_[0] = a.speed;
    a.applied_[1] = a.acceleration;
    a.applied_[2] = a.radius;
    a.applied_[3] = a.height;
  }

  if (!a.updatePosition) {
    // The body leads: slide along the mesh to it, or jump when it was moved far.
    const Vec3 body = a.transform().position() - Vec3(0, a.baseOffset, 0);
    const Vec3 d = body - vec(ag->npos);
    const float d2 = glm::dot(d, d);
    // Less than 0.1 mm counts as not moved. Under 2 m the corridor slides along the mesh, which
    // keeps the path; beyond that place starts over.
    if (d2 > 1e-8f) {
      if (d2 < 4.0f && ag->state == DT_CROWDAGENT_STATE_WALKING &&
          ag->corridor.movePosition(xyz(body), query_, filter_.get()))
        dtVcopy(ag->npos, ag->corridor.getPos());
      else
        place(a, body);
    }
  }

  if (a.stopped_ || !a.hasDestination_) return;
  const Vec3 pos = vec(ag->npos);
  // An arrived agent has no move target. A new destination still within stoppingDistance is
  // swallowed; one outside it needs a full plan.
  if (a.arrived_) {
    if (!a.destinationDirty_) return;
    a.destinationDirty_ = false;
    if (glm::length(a.destination_ - pos) <= a.stoppingDistance) return;
    a.arrived_ = false;
    a.planFresh_ = true;
    a.destinationDirty_ = true;
  }

  if (a.destinationDirty_) {
    const float drift = glm::length(a.destination_ - a.requested_);
    // The tolerance grows with distance: with repathDistance 0.5 a destination 10 m away may drift
    // 2.5 m, one 1 m away 0.5 m. Drift is measured from the last full plan, so small slides add up
    // until they cause a new one.
    const float allowed = std::max(settings_.repathDistance, kRepathFraction * glm::length(a.destination_ - pos));
    bool full = a.planFresh_ || drift > allowed || a.noTarget_;
    if (!full && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      // Slide the path's end to the new point; plan again only if it got stuck on the way.
      ag->corridor.moveTargetPosition(xyz(a.destination_), query_, filter_.get());
      const Vec3 end = vec(ag->corridor.getTarget());
      const Vec3 off = end - a.destination_;
      // Height is ignored, since the corridor's end lies on the mesh and the destination may float
      // above it.
      if (off.x * off.x + off.z * off.z <= allowed * allowed) {
        // The crowd compares its target with the corridor's last polygon and would replan if they
        // differed.
        ag->targetRef = ag->corridor.getLastPoly();
        dtVcopy(ag->targetPos, ag->corridor.getTarget());
        a.destinationDirty_ = false;
      } else {
        full = true;
      }
    } else if (!full && pending(ag->targetState)) {
      // A plan for a point close by is on its way; asking again would restart it.
    } else {
      full = true;
    }
    // Without budget destinationDirty_ and planFresh_ keep their values, so the request is made in
    // a later step.
    if (full && a.destinationDirty_ && budget > 0) {
      --budget;
      dtPolyRef ref = 0;
      float pt[3];
      a.requested_ = a.destination_;
      a.destinationDirty_ = false;
      a.planFresh_ = false;
      if (dtStatusSucceed(query_->findNearestPoly(xyz(a.destination_), kPlaceExtents, filter_.get(), &ref, pt)) &&
          ref) {
        a.noTarget_ = false;
        crowd_->requestMoveTarget(idx, ref, pt);
      } else {
        a.noTarget_ = true;
        crowd_->resetMoveTarget(idx);
      }
    }
  }

  // Arrival is judged along the path, so a destination close by but behind a wall does not count.
  // Dropping the target lets the crowd brake the agent.
  if (a.stoppingDistance > 0 && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
      remainingDistance(a) <= a.stoppingDistance) {
    crowd_->resetMoveTarget(idx);
    a.arrived_ = true;
  }
}

void NavigationService::writeBack(NavAgent& a, float step) {
  if (!a.updatePosition) return;
  const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
  Transform& t = a.transform();
  t.setPosition(vec(ag->npos) + Vec3(0, a.baseOffset, 0));
  if (!a.updateRotation || a.angularSpeed <= 0) return;
  const float vx = ag->vel[0], vz = ag->vel[2];
  if (vx * vx + vz * vz < 0.01f) return;  // standing or creeping: keep the heading
  const Vec3 f = t.forward();
  const float current = std::atan2(f.x, f.z);
  float turn = std::atan2(vx, vz) - current;
  // Takes the short way round: from 170° to -170° the raw difference is -340°, which becomes 20°.
  turn = std::remainder(turn, 2.0f * glm::pi<float>());
  const float most = glm::radians(a.angularSpeed) * step;
  turn = std::clamp(turn, -most, most);
  if (std::abs(turn) < 1e-5f) return;
  t.setRotation(glm::angleAxis(current + turn, Vec3(0, 1, 0)));
}

// The crowd advances once, after the agents have planned, and positions are written back from its
// result. Planning starts at planCursor_ so that the budget goes round: if 100 agents want a plan
// in one step, 0 to 63 get it and the next step starts at 64.
void NavigationService::physicsStep(float step) {
  if (!crowd_ || step <= 0 || agents_.empty()) return;
  int budget = kPlansPerStep;
  const std::size_t n = agents_.size();
  if (planCursor_ >= n) planCursor_ = 0;
  std::size_t firstRefused = n;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (planCursor_ + k) % n;
    NavAgent& a = *agents_[i];
    if (a.crowdIndex_ < 0 && !join(a)) continue;  // off the mesh: tried again next step
    const int before = budget;
    plan(a, budget);
    if (budget == 0 && before == 0 && a.destinationDirty_ && firstRefused == n) firstRefused = i;
  }
  // Agents refused a plan this step are first in line next step.
  planCursor_ = firstRefused == n ? 0 : firstRefused;
  crowd_->update(step, nullptr);
  for (NavAgent* a : agents_)
    if (a->crowdIndex_ >= 0) writeBack(*a, step);
}

// Measures along the path while a valid one is followed; otherwise it gives the straight line,
// which may be shorter than the real walk.
float NavigationService::remainingDistance(const NavAgent& a) const {
  if (!a.hasDestination_) return 0;
  if (!crowd_ || a.crowdIndex_ < 0) return glm::length(a.destination_ - (a.transform().position() - Vec3(0, a.baseOffset, 0)));
  const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex_);
  const Vec3 pos = vec(ag->npos);
  if (a.stopped_ || a.arrived_ || a.destinationDirty_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
    return glm::length(a.destination_ - pos);
  if (ag->ncorners == 0) return glm::length(vec(ag->targetPos) - pos);
  float d = 0;
  Vec3 at = pos;
  for (int i = 0; i < ag->ncorners; ++i) {
    const Vec3 c = vec(&ag->cornerVerts[i * 3]);
    d += glm::length(c - at);
    at = c;
  }
  // Corners only look a few turns ahead; past them count the straight line.
  if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) d += glm::length(vec(ag->targetPos) - at);
  return d;
}

// --- queries

bool NavigationService::samplePosition(const Vec3& near, float maxDistance, std::uint32_t areaMask, Vec3& out) const {
  out = near;
  // Written as a negation so that NaN is refused too.
  if (!query_ || !(maxDistance >= 0)) return false;
  dtQueryFilter f;
  f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffffu));
  if (f.getIncludeFlags() == 0) return false;
  const float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(query_->findNearestPoly(xyz(near), ext, &f, &ref, pt)) || !ref) return false;
  const Vec3 p = vec(pt);
  // The search box has corners outside the sphere: with maxDistance 2 an offset of (1.5, 1.5, 1.5)
  // is in the box but about 2.6 away.
  if (glm::length(p - near) > maxDistance) return false;
  out = p;
  return true;
}

// Draws up to eight points and takes the first inside the circle around the start point. If none
// is, the start point itself is returned, so it succeeds whenever the first search finds a polygon
// near the centre.
bool NavigationService::randomPointNear(const Vec3& center, float radius, Random& random, Vec3& out) {
  out = center;
  if (!query_ || !(radius > 0)) return false;
  dtPolyRef start = 0;
  float startPt[3];
  const float ext[3] = {radius, std::max(radius, kPlaceExtents[1]), radius};
  if (dtStatusFailed(query_->findNearestPoly(xyz(center), ext, filter_.get(), &start, startPt)) || !start) return false;
  tRandom = &random;
  // Detour picks a polygon touching the circle, so its point may lie a little outside.
  Vec3 best = vec(startPt);
  for (int tries = 0; tries < 8; ++tries) {
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(query_->findRandomPointAroundCircle(start, startPt, radius, filter_.get(), frand, &ref, pt)))
      break;
    const float dx = pt[0] - startPt[0], dz = pt[2] - startPt[2];
    if (dx * dx + dz * dz <= radius * radius) {
      best = vec(pt);
      break;
    }
  }
  // The generator belongs to the caller, so the pointer must not outlast the call.
  tRandom = nullptr;
  out = best;
  return true;
}

// Returns true for a partial path as well, so a caller that must reach the goal has to compare the
// last corner with it. On failure corners is empty.
bool NavigationService::findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
  corners.clear();
  if (!query_) return false;
  dtPolyRef a = 0, b = 0;
  float pa[3], pb[3];
  if (dtStatusFailed(query_->findNearestPoly(xyz(from), kPlaceExtents, filter_.get(), &a, pa)) || !a) return false;
  if (dtStatusFailed(query_->findNearestPoly(xyz(to), kPlaceExtents, filter_.get(), &b, pb)) || !b) return false;
  constexpr int kMaxPolys = 1024;
  std::vector<dtPolyRef> polys(kMaxPolys);
  int n = 0;
  if (dtStatusFailed(query_->findPath(a, b, pa, pb, filter_.get(), polys.data(), &n, kMaxPolys)) || n == 0)
    return false;
  float end[3];
  dtVcopy(end, pb);
  // The goal's polygon was not reached: the path ends at the point of its last polygon nearest the
  // goal.
  if (polys[n - 1] != b) query_->closestPointOnPoly(polys[n - 1], pb, end, nullptr);
  std::vector<float> pts(kMaxPolys * 3);
  int m = 0;
  if (dtStatusFailed(query_->findStraightPath(pa, end, polys.data(), n, pts.data(), nullptr, nullptr, &m, kMaxPolys)))
    return false;
  for (int i = 0; i < m; ++i) corners.push_back(vec(&pts[i * 3]));
  return true;
}

}  // namespace engine
