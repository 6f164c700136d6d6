// The city generator on a headless runtime with the standard services: one seed, one
// city; roads carry their tag; the navigation mesh baked at scene load covers streets
// and sidewalks; parked cars shed their wheels as bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "kits/city/city_generator.h"
#include "kits/city/parked_car.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using kits::CityGenerator;
using kits::ParkedCar;

// Checks the city generator and its parked cars through what they leave in a running world: object
// trees, counters, log lines, raycasts, navigation paths and bodies. A test starts its own
// Fixture, then gets a city in one of two ways: built in code on an object that is switched on
// once its fields are set, or loaded from scene "a" as JSON. The loaded route exercises field
// validation and the navigation bake, while the code route skips those load checks. The tag and
// layer names below are what the generator's road tag and prop layer are looked up in, so names
// such as "street" or "Clutter" count as unknown.
const char* kProject = R"({"scenes": ["a", "b"], "tags": ["Player", "road"],
                           "layers": {"0": "Default", "11": "Ground", "12": "Props"}})";

struct Fixture {
  // The order matters: both component types are registered and the scene file is written before
  // the runtime starts, so a later loadNow("a") finds the file and knows the type names in it.
  // With an empty scene no file is written, and the test builds its city in code.
  explicit Fixture(const std::string& scene = "") : t(kProject) {
    t.registry.add<CityGenerator>("CityGenerator");
    t.registry.add<ParkedCar>("ParkedCar");
    if (!scene.empty()) t.content.write("scenes/a.json", scene);
    t.start();
  }
  engine::World& world() { return t.rt->world(); }
  engine::NavigationService& nav() { return *t.rt->service<engine::NavigationService>(); }
  engine::Physics& physics() { return *t.rt->service<engine::Physics>(); }
  std::string log() const {
    std::string s;
    for (auto& l : t.rt->log().lines()) s += l + "\n";
    return s;
  }
  // Fields are set before the generator is created, as a scene would.
  CityGenerator& city(int seed, int blocks, float cars = 0.25f) {
    auto& o = world().create("City");
    // While the object is inactive the added generator does not build, so it sees the seed, block
    // counts and car density set below. setActive(true) then builds at once: callers read built()
    // and the counters without running a frame.
    o.setActive(false);
    auto& g = o.addComponent<CityGenerator>();
    g.seed = seed;
    g.blocksX = g.blocksZ = blocks;
    g.parkedCarDensity = cars;
    o.setActive(true);
    return g;
  }

  testing_support::TempRuntime t;
};

// Everything the generator built, in order: names, poses, shapes, sizes and colours.
std::string describeTree(const SceneObject& o) {
  // Walks the children depth first and leaves out the root itself. Poses are local, so two cities
  // compare equal wherever their roots stand.
  std::ostringstream s;
  // Four significant digits: 12.3456 is written as 12.35, so differences smaller than that do not
  // count as a different city.
  s.precision(4);
  for (const SceneObject* c : o.children()) {
    const Vec3 p = c->transform().localPosition();
    const engine::Quat q = c->transform().localRotation();
    // Of the rotation only w and y are written, which is enough to tell turns about the vertical
    // axis apart.
    s << c->name() << ' ' << c->tag() << ' ' << c->layer() << ' ' << p.x << ',' << p.y << ',' << p.z << ' ' << q.w << ','
      << q.y;
    if (auto* r = c->getComponent<engine::MeshRenderer>()) {
      const auto& k = r->material.baseColour;
      s << ' ' << static_cast<int>(r->shape) << ' ' << r->size.x << ',' << r->size.y << ',' << r->size.z << ' ' << k.r
        << ',' << k.g << ',' << k.b;
    }
    // The braces record nesting, so the same objects under different parents give a different
    // text.
    s << " {" << describeTree(*c) << "}\n";
  }
  return s.str();
}

TEST(CityGenerator, SameSeedSameCityAnotherSeedAnother) {
  Fixture f;
  CityGenerator& a = f.city(7, 3);
  CityGenerator& b = f.city(7, 3);
  CityGenerator& c = f.city(8, 3);
  ASSERT_TRUE(a.built());
  // 3 x 3 makes nine blocks, so more than nine buildings means that at least one block holds
  // several.
  EXPECT_GT(a.buildingCount(), 9u);
  EXPECT_GT(a.lampCount(), 0u);
  EXPECT_GT(a.carCount(), 0u);
  EXPECT_EQ(describeTree(a.object()), describeTree(b.object()));
  EXPECT_EQ(a.objectCount(), b.objectCount());
  EXPECT_NE(describeTree(a.object()), describeTree(c.object()));
  EXPECT_EQ(f.log().find("CityGenerator"), std::string::npos) << "sound fields log nothing:\n" << f.log();
}

// Out-of-range sizes (a huge blockSize took the navigation bake down) are refused with
// the file and field, and the city is never built.
TEST(CityGenerator, FaultyFieldsInAFileAreRefusedWithTheirPath) {
  // The scene mixes two kinds of fault: values wrong by themselves (blocksX, blockSize, roadTag,
  // propLayer) and values wrong by a further rule (maximum below minimum height, lamp spacing).
  // The list below expects messages for the first kind; the next test covers the second.
  Fixture f(R"({"objects": [{"name": "Town", "components": [{"type": "CityGenerator", "fields": {
    "blocksX": 0, "blockSize": 1e30, "minBuildingHeight": 10, "maxBuildingHeight": 5,
    "lampSpacing": 0.01, "roadTag": "street", "propLayer": "Clutter"}}]}]})");
  EXPECT_FALSE(f.t.rt->scenes().loadNow("a"));
  EXPECT_EQ(f.world().findFirst<CityGenerator>(), nullptr);
  // Messages start with the file as the log shows it, then a JSON pointer to the field: first
  // object, first component.
  const std::string at = f.t.rt->content().shown("scenes/a.json") + ": /objects/0/components/0/fields/";
  const std::string log = f.log();
  for (const std::string& line : {
           at + "blocksX: 0 is out of range (1 to 32)",
           at + "blockSize: 1e+30 m is out of range (4 m to 500 m)",
           at + "roadTag: unknown tag 'street'",
           at + "propLayer: unknown layer 'Clutter'",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(CityGenerator, RulesAcrossFieldsAreCheckedOnceEachFieldIsSound) {
  // With no single-field fault in the way, the further rules report. Half of blockSize 10 is 5 m,
  // so a sidewalk 6 m wide does not fit on both sides of the block.
  Fixture f(R"({"objects": [{"name": "Town", "components": [{"type": "CityGenerator", "fields": {
    "minBuildingHeight": 10, "maxBuildingHeight": 5, "lampSpacing": 0.01, "blockSize": 10, "sidewalkWidth": 6}}]}]})");
  EXPECT_FALSE(f.t.rt->scenes().loadNow("a"));
  const std::string at = f.t.rt->content().shown("scenes/a.json") + ": /objects/0/components/0/fields/";
  const std::string log = f.log();
  for (const std::string& line : {
           at + "maxBuildingHeight: 5 m is below minBuildingHeight 10 m",
           at + "lampSpacing: 0.01 m: lamps stand at least 2 m apart",
           at + "sidewalkWidth: 6 m is more than half of blockSize 10 m",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Names set in code are not checked at load: the generator says so and falls back.
TEST(CityGenerator, UnknownNamesSetInCodeAreNamedAndLeftOut) {
  Fixture f;
  auto& o = f.world().create("Town");
  o.setActive(false);
  auto& g = o.addComponent<CityGenerator>();
  g.blocksX = g.blocksZ = 1;
  g.roadTag = "street";
  g.propLayer = "Clutter";
  o.setActive(true);
  const std::string log = f.log();
  EXPECT_NE(log.find("roadTag: no tag 'street'"), std::string::npos) << log;
  EXPECT_NE(log.find("propLayer: no layer named 'Clutter'"), std::string::npos) << log;
  // An unknown tag or layer costs a log line, not the city: it is still built.
  EXPECT_GT(g.buildingCount(), 0u);
}

// A 3 x 3 city loaded as a scene: its objects exist when the mesh bakes at load.
const char* kCityScene = R"({"objects": [
  {"name": "City", "components": [{"type": "CityGenerator", "fields": {"seed": 3, "blocksX": 3, "blocksZ": 3}}]}
]})";

TEST(CityGenerator, RoadsCarryTheRoadTagAndSidewalksDoNot) {
  Fixture f(kCityScene);
  ASSERT_TRUE(f.t.rt->scenes().loadNow("a"));
  auto* city = f.world().findFirst<CityGenerator>();
  ASSERT_TRUE(city);
  auto tagBelow = [&](const Vec3& p) -> std::string {
    engine::RaycastHit hit;
    // The ray starts 3 m above the point and is 6 m long, so it reaches 3 m below it. "(none)"
    // keeps a miss apart from a hit on an untagged object.
    if (!f.physics().raycast(p + Vec3(0, 3, 0), {0, -1, 0}, 6, engine::kAllLayers, hit) || !hit.collider) return "(none)";
    return hit.collider->object().tag();
  };
  const float half = city->blockSize * 0.5f;
  // Three blocks in a row have four crossings, numbered 0 to 3, hence <= 3. The midpoint check
  // needs a neighbour at j + 1 and so stops at j = 2.
  for (int i = 0; i <= 3; ++i)
    for (int j = 0; j <= 3; ++j) {
      const Vec3 x = city->crossing(i, j);
      EXPECT_EQ(tagBelow(x), "road") << "crossing " << i << "," << j;
      if (j < 3) {
        EXPECT_EQ(tagBelow((x + city->crossing(i, j + 1)) * 0.5f), "road") << "between crossings";
      }
    }
  // The kerb, just inside a block: sidewalk, a step up from the road.
  const Vec3 kerb = city->blockCentre(1, 1) + Vec3(half - 0.3f, 0, 3.0f);
  // A ray that hits nothing would pass here too, so the raycast below also demands a hit, at
  // sidewalk height.
  EXPECT_NE(tagBelow(kerb), "road");
  engine::RaycastHit hit;
  ASSERT_TRUE(f.physics().raycast(kerb + Vec3(0, 3, 0), {0, -1, 0}, 6, engine::kAllLayers, hit));
  EXPECT_NEAR(hit.point.y, city->sidewalkHeight, 1e-3f);
}

TEST(CityGenerator, NavMeshBakedAtLoadCarriesWalkersAcrossABlock) {
  Fixture f(kCityScene);
  ASSERT_TRUE(f.t.rt->scenes().loadNow("a"));
  ASSERT_TRUE(f.nav().hasMesh()) << f.log();
  auto* city = f.world().findFirst<CityGenerator>();
  ASSERT_TRUE(city);

  // Diagonally across block (1,1): round it by road or sidewalk, never through it.
  const Vec3 from = city->crossing(1, 1), to = city->crossing(2, 2);
  std::vector<Vec3> corners;
  ASSERT_TRUE(f.nav().findPath(from, to, corners));
  // A straight path has two corners, its start and end; a third proves that it turns round the
  // block.
  ASSERT_GE(corners.size(), 3u) << "a straight line would cross the block";
  // The path must also end at the goal, not merely as near to it as the mesh allows.
  EXPECT_LT(glm::length(corners.back() - to), 0.5f);

  // The sidewalk is on the mesh and reachable from the road: the kerb step is climbed.
  const Vec3 sidewalk = city->blockCentre(1, 1) + Vec3(city->blockSize * 0.5f - 1.5f, 0, 0);
  Vec3 onMesh;
  ASSERT_TRUE(f.nav().samplePosition(sidewalk, 0.5f, engine::NavigationService::kAllAreas, onMesh));
  EXPECT_NEAR(onMesh.y, city->sidewalkHeight, 0.25f);
  ASSERT_TRUE(f.nav().findPath(from, sidewalk, corners));
  EXPECT_LT(glm::length(corners.back() - onMesh), 0.5f);

  // And an agent walks it.
  auto& walker = f.world().create("Walker");
  walker.transform().setPosition(from);
  auto& agent = walker.addComponent<engine::NavAgent>();
  agent.speed = 8;
  agent.acceleration = 20;
  f.t.frames(1);
  agent.setDestination(to);
  int frame = 0;
  // Stops as soon as the walker is within 1 m, or after 60 * 20 = 1200 frames, so a stuck agent
  // fails the check below instead of hanging the test.
  for (; frame < 60 * 20 && glm::length(walker.transform().position() - to) > 1.0f; ++frame) f.t.frames(1);
  EXPECT_LT(glm::length(walker.transform().position() - to), 1.0f)
      << "stuck at " << walker.transform().position().x << ", " << walker.transform().position().z;
}

// What makes it read as a city street: the named furniture is there, facades come in more
// than one style, and a parked car has its glass, lights and hubs.
TEST(CityGenerator, StreetsCarryFurnitureAndBuildingsTheirFacades) {
  Fixture f;
  // Full car density, so that the cabins, lights and hubs looked for below have cars to come from.
  CityGenerator& g = f.city(5, 3, 1.0f);
  std::map<std::string, int> named;
  std::set<engine::SurfacePattern> styles;
  std::vector<const SceneObject*> todo{&g.object()};
  while (!todo.empty()) {
    const SceneObject* o = todo.back();
    todo.pop_back();
    ++named[o->name()];
    for (auto* c : o->children()) todo.push_back(c);
    // A building is expected to have a mesh renderer on its own object; the pointer is used
    // unchecked.
    if (o->name() == "Building") styles.insert(o->getComponent<engine::MeshRenderer>()->material.pattern);
  }
  for (const char* name : {"Crossing", "Traffic Light", "Tree", "Bench", "Bin", "Cornice", "Roof Hut", "Cabin", "Headlight",
                           "Tail Light", "Hub"})
    EXPECT_GT(named[name], 0) << name;
  EXPECT_EQ(named["Traffic Light"], 4 * 9) << "one on each corner of each block";
  EXPECT_EQ(static_cast<std::size_t>(named["Crossing"]), g.crossingCount());
  // Four roads run each way, each with three stretches between crossings: 2 * 4 * 3 = 24
  // stretches, with two ends each, makes 48.
  EXPECT_EQ(g.crossingCount(), 2u * 2 * 3 * 4) << "both ends of every road between two crossings";
  EXPECT_EQ(named["Cornice"], static_cast<int>(g.buildingCount()));
  EXPECT_EQ(styles.count(engine::SurfacePattern::None), 0u);
  EXPECT_GE(styles.size(), 2u);
  // 9 * 4 * 3 = 108, so more than twelve props to a block on average.
  EXPECT_GT(g.streetPropCount(), 9u * 4 * 3);
}

// A backdrop city (the menu's) has the same look and nothing solid.
TEST(CityGenerator, ABackdropCityHasNoColliders) {
  Fixture f;
  auto& o = f.world().create("Backdrop");
  o.setActive(false);
  auto& g = o.addComponent<CityGenerator>();
  g.blocksX = g.blocksZ = 2;
  g.colliders = false;
  o.setActive(true);
  // Without this an empty city would pass the walk below, having nothing to carry a collider.
  ASSERT_GT(g.buildingCount(), 0u);
  std::vector<const SceneObject*> todo{&o};
  while (!todo.empty()) {
    const SceneObject* c = todo.back();
    todo.pop_back();
    for (auto* k : c->children()) todo.push_back(k);
    EXPECT_EQ(c->getComponent<engine::BoxCollider>(), nullptr) << c->name();
  }
}

TEST(ParkedCar, WheelsComeOffAsBodiesAndRollAway) {
  Fixture f;
  f.city(5, 1, 1.0f);
  f.t.frames(1);
  auto cars = f.world().findAll<ParkedCar>();
  ASSERT_FALSE(cars.empty());
  ParkedCar& car = *cars.front();
  ASSERT_EQ(car.attachedWheels(), 4u);
  // Copied before the wheels come off, so the test can still follow them once the car counts none
  // as attached.
  std::vector<engine::Ref<SceneObject>> wheels(car.wheels.begin(), car.wheels.end());
  for (auto& w : wheels) EXPECT_EQ(w->getComponent<engine::RigidBody>(), nullptr) << "parked wheels have no physics";
  const Vec3 centre = car.transform().position();

  EXPECT_EQ(car.detachWheels(60), 4u);
  EXPECT_EQ(car.attachedWheels(), 0u);
  EXPECT_EQ(car.detachWheels(60), 0u) << "nothing left to knock off";
  f.t.frames(90);
  for (auto& w : wheels) {
    ASSERT_TRUE(w);
    // A loose wheel has no parent, so its position no longer depends on the car.
    EXPECT_EQ(w->parent(), nullptr);
    auto* body = w->getComponent<engine::RigidBody>();
    ASSERT_TRUE(body && w->getComponent<engine::SphereCollider>());
    EXPECT_TRUE(body->inWorld());
    const Vec3 p = w->transform().position();
    // Height is zeroed out of the distance, so that dropping or bouncing does not count as rolling
    // away.
    EXPECT_GT(glm::length(Vec3(p.x - centre.x, 0, p.z - centre.z)), 2.5f) << w->name() << " did not fly off";
    EXPECT_GT(p.y, 0.1f) << w->name() << " fell through the road";
  }
  // Compared exactly: knocking the wheels off must not shift the car at all.
  EXPECT_EQ(car.transform().position(), centre) << "the body stays parked";
}

}  // namespace
