/*
 * Builds small triangle scenes in code, bakes them into a navigation mesh and checks what agents,
 * queries, the cache and the settings reader make of them. Each Navigation test gets its own
 * runtime, temporary directories and cache, so build and load counters start fresh. Game time
 * advances through frames(), in steps of 1/60 s, so a destination set on an agent shows its effect
 * only after later frames. Tests that cannot see an outcome directly read it from the counters or
 * from log lines written since a remembered position.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

#include "engine/core/scene_object.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

using engine::NavAgent;
using engine::NavigationService;
using engine::Vec3;

namespace {

// Triangle soup in the form bake() takes: v holds three floats per vertex and t three vertex
// indices per triangle. Shapes append to it, so several can be combined in one mesh.
struct Geometry {
  std::vector<float> v;
  std::vector<int> t;

  // A quad wound so that its normal faces `out`.
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 out) {
    // The cross product gives the normal of the winding a, b, c. When it points away from `out`,
    // swapping b and d reverses the winding and keeps the a-c diagonal that both triangles share.
    if (glm::dot(glm::cross(b - a, c - a), out) < 0) std::swap(b, d);
    // Taken before the insert, so that the indices refer to the four vertices about to be added.
    // With 12 floats stored, for example, base is 4.
    const int base = static_cast<int>(v.size() / 3);
    for (const Vec3& p : {a, b, c, d}) v.insert(v.end(), {p.x, p.y, p.z});
    t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  // `half` is half the side length, so ground(10) is a 20 x 20 m quad at y = 0.
  void ground(float half) {
    quad({-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}, {0, 1, 0});
  }
  void box(Vec3 lo, Vec3 hi) {
    // Picks a corner by 0/1 flags: p(1, 0, 1) is (hi.x, lo.y, hi.z). The order of corners within a
    // face need only run round its edge, since quad() settles the winding from the outward normal.
    auto p = [&](int x, int y, int z) { return Vec3(x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z); };
    quad(p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0), {0, 1, 0});
    quad(p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1), {0, -1, 0});
    quad(p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0), {0, 0, -1});
    quad(p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1), {0, 0, 1});
    quad(p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0), {-1, 0, 0});
    quad(p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1), {1, 0, 0});
  }
};

// A 20 x 20 m floor with a 1 m thick, 10 m long, 3 m high wall across the middle.
Geometry floorWithWall() {
  Geometry g;
  g.ground(10);
  g.box({-0.5f, 0, -5}, {0.5f, 3, 5});
  return g;
}
// The bounds repeat the box in floorWithWall() and must change with it. They are strict, so a
// point exactly on a face counts as outside, and height is ignored.
bool insideWall(const Vec3& p) { return std::abs(p.x) < 0.5f && std::abs(p.z) < 5.0f; }

// Leaves out y, because points on the baked mesh may lie a little above or below the floor.
float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec3(a.x - b.x, 0, a.z - b.z)); }

// Owns a directory for as long as it lives and deletes it with everything in it.
struct TempDir {
  TempDir() {
    std::random_device rd;
    // create_directory() returns false when the name already exists, so the loop draws another
    // number until it has made the directory itself. Two tests running at once therefore never
    // share one.
    do path = std::filesystem::temp_directory_path() / ("roarstrike-nav-" + std::to_string(rd()));
    while (!std::filesystem::create_directory(path));
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which would end the program if it
    // happened in a destructor.
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// A runtime with only the navigation service, so the tests see no other module's services.
struct Env {
  Env() {
    std::filesystem::create_directories(content.path / "scenes");
    // Each ofstream is a temporary that closes at the end of its statement, so the project and
    // both scenes are fully on disk before the Runtime is constructed.
    std::ofstream(content.path / "project.json") << R"({"scenes": ["a", "b"]})";
    std::ofstream(content.path / "scenes/a.json") << R"({"objects": []})";
    std::ofstream(content.path / "scenes/b.json") << R"({"objects": []})";
    engine::RuntimeOptions o;
    o.contentDir = content.path;
    o.dataDir = data.path;
    o.userConfig = data.path / "no-user-config.json";
    o.echoLog = false;
    rt = std::make_unique<engine::Runtime>(registry, o);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->frame(1.0 / 60);
  }
  // Members are destroyed in reverse order: the runtime goes first, then the registry it was
  // given, and the directories last, once nothing in the runtime can still use them.
  TempDir content, data;
  engine::Registry registry;
  std::unique_ptr<engine::Runtime> rt;
};

// Adds a NavigationService to a fresh Env for each test. No mesh exists until the test bakes one
// or loads a scene.
class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = std::make_unique<NavigationService>(*env.rt, cacheDir());
    // The raw pointer is taken before the move, since the runtime owns the service from then on.
    // It stays usable while env lives.
    nav = s.get();
    env.rt->addService(std::move(s));
  }
  // Lies inside the data directory, so the cache starts empty and vanishes with the test.
  std::filesystem::path cacheDir() const { return env.data.path / "navcache"; }
  bool bakeFloor() {
    auto g = floorWithWall();
    return nav->bake(g.v, g.t);
  }
  // Places the object before adding the component, so the agent starts out at p and not at the
  // position of a newly created object.
  NavAgent& agentAt(const Vec3& p, const char* name = "Walker") {
    auto& o = env.rt->world().create(name);
    o.transform().setPosition(p);
    return o.addComponent<NavAgent>();
  }
  void frames(int n) { env.frames(n); }

  Env env;
  NavigationService* nav = nullptr;
};

TEST_F(Navigation, WalksAroundAWallToItsDestination) {
  ASSERT_TRUE(bakeFloor());
  NavAgent& a = agentAt({-5, 0, 0});
  const Vec3 goal{5, 0, 0};
  a.setDestination(goal);
  // No frame has run since the destination was set, so the path is still waiting to be computed.
  EXPECT_TRUE(a.pathPending());

  float widest = 0;
  bool arrived = false;
  // At most 1200 frames, or 20 s of game time, so an agent that gets stuck fails the test instead
  // of hanging it.
  for (int i = 0; i < 60 * 20 && !arrived; ++i) {
    frames(1);
    const Vec3 p = a.transform().position();
    // Checked on each frame, because a short cut through the wall would not show in the final
    // position.
    ASSERT_FALSE(insideWall(p)) << "frame " << i << " at " << p.x << ", " << p.z;
    widest = std::max(widest, std::abs(p.z));
    arrived = flatDistance(p, goal) < 0.3f;
  }
  EXPECT_TRUE(arrived);
  EXPECT_GT(widest, 5.0f);  // went round the end of the wall
  EXPECT_LT(a.remainingDistance(), 0.3f);
  EXPECT_NEAR(a.transform().position().y, 0, 0.25f);
  // It faces the way it last walked: towards +x after rounding the wall.
  EXPECT_GT(a.transform().forward().x, 0.3f);

  std::vector<Vec3> corners;
  ASSERT_TRUE(nav->findPath({-5, 0, 0}, goal, corners));
  // The straight line is blocked by the wall, so the path needs at least one turn between its
  // start and its end.
  EXPECT_GE(corners.size(), 3u);
  for (auto& c : corners) EXPECT_FALSE(insideWall(c));
}

TEST_F(Navigation, StoppedAgentStandsAndResumes) {
  ASSERT_TRUE(bakeFloor());
  // At z = -8 the way is clear, as the wall ends at z = -5. The agent walks straight along +x, and
  // later progress can be read from x alone.
  NavAgent& a = agentAt({-5, 0, -8});
  a.setDestination({5, 0, -8});
  frames(30);
  ASSERT_GT(glm::length(a.velocity()), 0.5f);

  a.stop();
  // Copied right after stop() and before any frame, so even a short glide to a halt would be
  // noticed.
  const Vec3 held = a.transform().position();
  frames(60);
  EXPECT_TRUE(a.isStopped());
  EXPECT_LT(glm::length(a.transform().position() - held), 1e-4f);
  EXPECT_EQ(a.velocity(), Vec3(0));
  EXPECT_EQ(a.desiredVelocity(), Vec3(0));
  EXPECT_FALSE(a.hasPath());
  a.setDestination({5, 0, -7});  // taken, but not walked to while stopped
  frames(10);
  EXPECT_LT(glm::length(a.transform().position() - held), 1e-4f);

  a.resume();
  frames(30);
  // Nothing sets the destination again after resume(), so this movement proves that the one given
  // while stopped was kept.
  EXPECT_GT(a.transform().position().x, held.x + 0.5f);
  EXPECT_TRUE(a.hasPath());

  // Agents move in game time: a time scale of 0 holds them.
  env.rt->time().setTimeScale(0);
  const Vec3 frozen = a.transform().position();
  frames(30);
  EXPECT_EQ(a.transform().position(), frozen);
}

TEST_F(Navigation, NearestPointAndRandomPoint) {
  Vec3 out;
  EXPECT_FALSE(nav->samplePosition({0, 0, 0}, 5, NavigationService::kAllAreas, out)) << "no mesh yet";
  ASSERT_TRUE(bakeFloor());

  // The two wall cases follow from the padding: half the wall's thickness, 0.5 m, plus the default
  // agent radius of 0.5 m puts the mesh edge about 1 m from the origin. A reach of 0.5 m misses it
  // and 1.5 m finds it.
  struct Case {
    Vec3 near;
    float maxDistance;
    std::uint32_t mask;
    bool found;
  } cases[] = {
      {{2, 1, 2}, 1.5f, NavigationService::kAllAreas, true},
      {{2, 1, 2}, 0.5f, NavigationService::kAllAreas, false},  // the floor is 1 m below
      {{50, 0, 50}, 2, NavigationService::kAllAreas, false},
      {{2, 0, 2}, 1, 0, false},                                // no area accepted
      {{2, 0, 2}, 1, 1, true},                                 // area 0
      {{0, 0, 0}, 0.5f, NavigationService::kAllAreas, false},  // wall, padded by the agent radius
      {{0, 0, 0}, 1.5f, NavigationService::kAllAreas, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "near " << c.near.x << "," << c.near.y << "," << c.near.z << " within "
                                    << c.maxDistance << " mask " << c.mask);
    // A value no query should return. A failed query must overwrite it with the query point, which
    // the else branch checks, so a result left over from an earlier case cannot pass.
    out = Vec3(99);
    EXPECT_EQ(nav->samplePosition(c.near, c.maxDistance, c.mask, out), c.found);
    if (c.found) {
      EXPECT_LE(glm::length(out - c.near), c.maxDistance);
      EXPECT_NEAR(out.y, 0, 0.25f);
      EXPECT_FALSE(insideWall(out));
    } else {
      EXPECT_EQ(out, c.near);
    }
  }

  // Drawn from the caller's stream: the same seed walks to the same points.
  engine::Random first(7), again(7);
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(nav->randomPointNear({-5, 0, 0}, 3, first, out));
    EXPECT_LE(flatDistance(out, {-5, 0, 0}), 3.0f + 1e-3f);
    EXPECT_FALSE(insideWall(out));
    engine::Vec3 repeat;
    ASSERT_TRUE(nav->randomPointNear({-5, 0, 0}, 3, again, repeat));
    EXPECT_EQ(repeat, out);
  }
  EXPECT_FALSE(nav->randomPointNear({60, 0, 60}, 3, first, out));
}

TEST_F(Navigation, SceneLoadsBakeOnceThenUseTheCache) {
  const auto g = floorWithWall();
  // Scene loads and bake() without arguments get their triangles here. Both scenes yield the same
  // geometry, so they share one input hash and one cache file.
  nav->setGeometrySource([&](std::vector<float>& v, std::vector<int>& t) {
    v = g.v;
    t = g.t;
  });
  ASSERT_TRUE(env.rt->scenes().loadNow("a"));
  EXPECT_TRUE(nav->hasMesh());
  EXPECT_EQ(nav->recastBuilds(), 1);
  const int polygons = nav->polygonCount();

  ASSERT_TRUE(env.rt->scenes().loadNow("b"));
  EXPECT_EQ(nav->recastBuilds(), 1);
  EXPECT_EQ(nav->cacheLoads(), 1);
  EXPECT_EQ(nav->polygonCount(), polygons);
  EXPECT_TRUE(env.rt->log().contains("navigation: mesh loaded from the cache (" +
                                     engine::navCacheFile(cacheDir(),
                                                          engine::navInputHash(g.v, g.t, nav->settings()))
                                         .string() +
                                     ")"));

  // Other settings are other input.
  auto s = nav->settings();
  s.agentRadius = 0.4f;
  nav->setSettings(s);
  ASSERT_TRUE(nav->bake());
  EXPECT_EQ(nav->recastBuilds(), 2);

  // A damaged cache file is logged and baked over; the rewritten one serves again.
  const auto file = engine::navCacheFile(cacheDir(), engine::navInputHash(g.v, g.t, s));
  ASSERT_TRUE(std::filesystem::exists(file));
  // Measured once and used by the damages in every round. Each round ends with the file rewritten
  // from the same input, so the next damage starts from a whole file.
  const auto size = std::filesystem::file_size(file);
  struct Damage {
    const char* what;
    std::function<void()> apply;
  } damages[] = {
      {"is truncated", [&] { std::filesystem::resize_file(file, size / 2); }},
      {"is corrupt", [&] {
         std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(static_cast<std::streamoff>(size - 10));
         f.put('\x5a').put('\x5a');
       }},
      {"is shorter than its header", [&] { std::filesystem::resize_file(file, 3); }},
  };
  for (auto& d : damages) {
    SCOPED_TRACE(d.what);
    const int builds = nav->recastBuilds();
    // Only lines from here on are searched, so a message from an earlier round cannot satisfy this
    // one.
    const auto since = env.rt->log().size();
    d.apply();
    ASSERT_TRUE(nav->bake());
    EXPECT_EQ(nav->recastBuilds(), builds + 1);
    bool logged = false;
    for (auto& line : env.rt->log().lines(since))
      logged |= line.find(file.string()) != std::string::npos && line.find(d.what) != std::string::npos &&
                line.find("baking again") != std::string::npos;
    EXPECT_TRUE(logged);
    // The second bake must be served by the rewritten file, so the build count stays where the
    // first one left it.
    ASSERT_TRUE(nav->bake());
    EXPECT_EQ(nav->recastBuilds(), builds + 1);
  }
}

// A cache that cannot take the mesh costs a bake per load, and nothing more: no aside
// file is left behind by each failed write.
TEST_F(Navigation, AMeshTheCacheCannotKeepIsStillUsedAndLeavesNoFileBehind) {
  const auto g = floorWithWall();
  const auto file = engine::navCacheFile(cacheDir(), engine::navInputHash(g.v, g.t, nav->settings()));
  // The directory takes the exact path of the cache file, and its child keeps it from being empty,
  // so a plain remove cannot clear it out of the way either.
  std::filesystem::create_directories(file / "in the way");  // the rename onto it fails
  for (int i = 0; i < 2; ++i) {
    const auto since = env.rt->log().size();
    ASSERT_TRUE(nav->bake(g.v, g.t));
    EXPECT_TRUE(nav->hasMesh());
    bool logged = false;
    for (auto& line : env.rt->log().lines(since)) logged |= line.find("the mesh is not kept in the cache") != std::string::npos;
    EXPECT_TRUE(logged);
  }
  EXPECT_EQ(nav->recastBuilds(), 2);
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(cacheDir())) left.push_back(e.path().filename().string());
  // The one entry allowed is the blocking directory itself, which bears the cache file's name.
  EXPECT_EQ(left, std::vector<std::string>{file.filename().string()});
}

// A scene switched in from a background load bakes off that frame: the mesh arrives at
// the start of a later frame, and agents waiting off the mesh join it then.
TEST_F(Navigation, BackgroundLoadsBakeOffTheSwitchFrame) {
  const auto g = floorWithWall();
  nav->setGeometrySource([&](std::vector<float>& v, std::vector<int>& t) {
    v = g.v;
    t = g.t;
  });
  auto load = env.rt->scenes().loadAsync("a");
  load->setAllowActivation(false);
  // Loading goes on outside the frames, so the short sleep gives it real time to advance. With
  // activation held back, progress is awaited only up to 0.9.
  for (int i = 0; i < 500 && load->progress() < 0.9f; ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(load->progress(), 0.9f);
  frames(2);
  EXPECT_FALSE(nav->bakePending()) << "nothing bakes while the switch is held";
  load->setAllowActivation(true);
  frames(1);
  ASSERT_EQ(env.rt->scenes().currentName(), "a");
  EXPECT_TRUE(nav->bakePending());
  EXPECT_FALSE(nav->hasMesh());
  NavAgent& walker = agentAt({-5, 0, -8});  // of the new scene, before its mesh is there
  walker.setDestination({5, 0, -8});
  for (int i = 0; i < 5000 && nav->bakePending(); ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(nav->hasMesh());
  EXPECT_EQ(nav->recastBuilds(), 1);
  EXPECT_TRUE(walker.isOnNavMesh());
  frames(30);
  EXPECT_GT(walker.transform().position().x, -4.5f) << "walks to the destination it had before the mesh";

  // A bake overtaken by another bake or by clear() brings nothing when it ends.
  auto other = g;
  other.ground(15);  // other input: not in the cache
  nav->bakeInBackground(other.v, other.t);
  // Starting a background bake drops the mesh in use at once, without waiting for the new one.
  EXPECT_FALSE(nav->hasMesh());
  ASSERT_TRUE(nav->bake(g.v, g.t));
  const int polygons = nav->polygonCount();
  nav->bakeInBackground(other.v, other.t);
  nav->clear();
  EXPECT_FALSE(nav->bakePending());
  ASSERT_TRUE(nav->bake(g.v, g.t));
  // Gives the overtaken bakes time to finish, and the two frames after it give the service its
  // chance to install a result. A wrongly accepted mesh would then show in the counts below.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  frames(2);
  EXPECT_EQ(nav->polygonCount(), polygons);
  EXPECT_EQ(nav->recastBuilds(), 1) << "the overtaken bakes were not installed";
  // Both loads are the direct bakes of g, which found the file stored by the scene's background
  // bake. That bake is the single build counted above.
  EXPECT_EQ(nav->cacheLoads(), 2);

  // A bake still running when the service goes is waited for, not left writing into it.
  nav->bakeInBackground(other.v, other.t);
}

// Geometry Recast cannot take (a grid under one cell, a grid whose size overflows, or
// coordinates that are not numbers) is refused with a message instead of crashing it.
TEST_F(Navigation, UnusableGeometryIsRefusedWithAMessage) {
  // The cell counts in the messages are extent divided by the default cell size of 0.25 m:
  // ground(10000) is 20000 m wide, giving 80000 cells. For the far box, floats near 1e10 are about
  // 1000 apart, so adding 10 changes nothing. The extent from -10 to 1e10 gives 4e+10 cells along
  // x, and the 20 m of ground give 80 along z.
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::function<void(Geometry&)> build;
    const char* message;
  } cases[] = {
      {"a sheet 1.5 cm thin", [](Geometry& g) { g.box({0, 0, -5}, {0.015f, 3, 5}); },
       "navigation bake: the static geometry is only 0.015 m across along x, less than one cell"},
      {"a box far away", [](Geometry& g) { g.ground(10), g.box({1e10f, 0, 0}, {1e10f + 10, 1, 10}); },
       "navigation bake: the static geometry spans 4e+10 x 80 cells, more than one mesh holds"},
      {"a huge ground", [](Geometry& g) { g.ground(1e30f); },
       "navigation bake: the static geometry spans 8e+30 x 8e+30 cells, more than one mesh holds"},
      {"a ground too wide for one mesh", [](Geometry& g) { g.ground(10000); },
       "navigation bake: the static geometry spans 80000 x 80000 cells"},
      {"an infinite vertex", [&](Geometry& g) { g.ground(10), g.box({0, 0, 0}, {inf, 1, 1}); },
       "has a coordinate that is not a finite number"},
      {"a NaN vertex", [](Geometry& g) { g.ground(10), g.v[4] = std::nanf(""); },
       "navigation bake: vertex 1 has a coordinate that is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case begins with a good mesh in place, so the hasMesh() check below shows that a
    // refused bake also removes the mesh that was there before.
    ASSERT_TRUE(bakeFloor());
    Geometry g;
    c.build(g);
    const auto since = env.rt->log().size();
    EXPECT_FALSE(nav->bake(g.v, g.t));
    EXPECT_FALSE(nav->hasMesh());
    bool logged = false;
    for (auto& line : env.rt->log().lines(since)) logged |= line.find(c.message) != std::string::npos;
    EXPECT_TRUE(logged) << "expected a line with: " << c.message;
  }
}

TEST_F(Navigation, PlanOnlyAgentFollowsItsBody) {
  ASSERT_TRUE(bakeFloor());
  NavAgent& a = agentAt({-5, 0, 0});
  // The agent still plans and steers but leaves the transform alone, so the test has to move the
  // body.
  a.updatePosition = false;
  const Vec3 goal{5, 0, 0};
  a.setDestination(goal);
  engine::Transform& body = a.transform();
  const float dt = 1.0f / 60;
  for (int i = 0; i < 60 * 20 && flatDistance(body.position(), goal) > 0.3f; ++i) {
    const Vec3 before = body.position();
    frames(1);
    ASSERT_EQ(body.position(), before) << "the agent moved its body itself";
    // What a character controller does: move by the agent's wish.
    body.translate(a.desiredVelocity() * dt);
    ASSERT_FALSE(insideWall(body.position()));
    // The agent's own position may trail or lead the body by no more than two frames of travel at
    // full speed, plus a small tolerance.
    ASSERT_LT(flatDistance(a.nextPosition(), body.position()), a.speed * dt * 2 + 1e-3f);
  }
  EXPECT_LT(flatDistance(body.position(), goal), 0.3f);

  // A body moved by something else drags the agent along.
  a.stop();
  body.setPosition({5, 0, 7});
  frames(1);
  EXPECT_LT(flatDistance(a.nextPosition(), {5, 0, 7}), 1e-3f);
}

TEST_F(Navigation, CrowdMembershipAndWarp) {
  auto s = nav->settings();
  // Set before the bake and exceeded on purpose: five agents join a crowd sized for two.
  s.maxAgents = 2;  // the crowd grows past its first size
  nav->setSettings(s);
  ASSERT_TRUE(bakeFloor());
  NavAgent& a = agentAt({-5, 0, -8});
  for (int i = 0; i < 4; ++i) agentAt({-8.0f + 4 * i, 0, 8});
  a.setDestination({5, 0, -8});
  frames(20);
  EXPECT_EQ(nav->crowdCount(), 5u);

  // Objects deactivated (culled) leave the crowd and come back with their destination.
  a.object().setActive(false);
  // No frame runs between the change and the check, so leaving the crowd takes effect at once. The
  // same holds for coming back.
  EXPECT_EQ(nav->crowdCount(), 4u);
  EXPECT_FALSE(a.isOnNavMesh());
  frames(20);
  a.object().setActive(true);
  EXPECT_EQ(nav->crowdCount(), 5u);
  const float x = a.transform().position().x;
  frames(30);
  EXPECT_GT(a.transform().position().x, x + 0.5f);

  // Warp: to a mesh point at once, keeping the destination; refused far off the mesh.
  ASSERT_TRUE(a.warp({-6, 0, 6}));
  EXPECT_LT(flatDistance(a.transform().position(), {-6, 0, 6}), 1e-3f);
  EXPECT_TRUE(a.hasDestination());
  const Vec3 here = a.transform().position();
  EXPECT_FALSE(a.warp({60, 0, 60}));
  EXPECT_EQ(a.transform().position(), here);
  // The warp put the agent on the other side of the wall from its destination, so arriving shows
  // that a new path was planned from the new place.
  for (int i = 0; i < 60 * 20 && flatDistance(a.transform().position(), {5, 0, -8}) > 0.3f; ++i) frames(1);
  EXPECT_LT(flatDistance(a.transform().position(), {5, 0, -8}), 0.3f);
}

TEST(NavigationSettings, ReadFromTheContentFileWithFaultsNamed) {
  TempDir dir;
  engine::Log log;
  log.setEcho(false);
  const auto file = dir.path / "navigation.json";
  // Reading happens before the file is first written, so this covers the missing file.
  EXPECT_EQ(engine::readNavSettings(file, log).agentRadius, 0.5f) << "no file: defaults";

  // Mixes two good values with a number out of range, a wrong type and a misspelled key. Each
  // fault must be logged under its own key and fall back alone, leaving the good values in force.
  std::ofstream(file) << R"({"agentRadius": 0.3, "maxSlope": 30, "cellSize": -1, "maxClimb": "high", "agentHieght": 3})";
  const auto s = engine::readNavSettings(file, log);
  EXPECT_EQ(s.agentRadius, 0.3f);
  EXPECT_EQ(s.maxSlope, 30.0f);
  EXPECT_EQ(s.cellSize, engine::NavSettings().cellSize);
  EXPECT_EQ(s.maxClimb, engine::NavSettings().maxClimb);
  const std::string at = file.string() + ": ";
  EXPECT_TRUE(log.contains(at + "/cellSize: must be a number above 0, not -1; using 0.25"));
  EXPECT_TRUE(log.contains(at + "/maxClimb: must be a number of at least 0, not \"high\"; using 0.4"));
  EXPECT_TRUE(log.contains(at + "/agentHieght: unknown key (known: agentRadius, agentHeight, "
                                "maxClimb, maxSlope, cellSize, cellHeight, maxAgents, repathDistance)"));

  // The crowd's capacity is a whole number a phone can hold, never a float cut to an int.
  for (auto [bad, shown] : {std::pair{"1e12", "1000000000000.0"}, {"2.5", "2.5"}, {"0", "0"}, {"5000", "5000"}}) {
    std::ofstream(file) << R"({"maxAgents": )" << bad << "}";
    // The message differs only in the value shown, so old lines are cleared before each read.
    log.clear();
    EXPECT_EQ(engine::readNavSettings(file, log).maxAgents, engine::NavSettings().maxAgents) << bad;
    EXPECT_TRUE(log.contains(at + "/maxAgents: must be a whole number from 1 to 4096, not " + shown + "; using 1024"))
        << bad << ": " << testing::PrintToString(log.lines());
  }
  std::ofstream(file) << R"({"maxAgents": 64})";
  EXPECT_EQ(engine::readNavSettings(file, log).maxAgents, 64);

  std::ofstream(file) << "{ broken";
  log.clear();
  EXPECT_EQ(engine::readNavSettings(file, log).agentHeight, 2.0f);
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind() with position 0 can match only at the start, so the line must begin with the file's
  // path.
  EXPECT_EQ(log.lines()[0].rfind(file.string() + ": not valid JSON", 0), 0u);
}

}  // namespace
