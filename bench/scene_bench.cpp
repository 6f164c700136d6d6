// Scenes: loading a large, realistically shaped scene file.
#include <array>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"

namespace {

using json = nlohmann::ordered_json;

// Component types shaped like the game's own: several declared fields of the usual
// kinds, nested records, and references between objects and components.
enum class Stance { Idle, Patrol, Alert, Flee };
// The argument only selects the overload; its value is not read. The names have to stay in the
// order of the enumerators above. sceneText indexes the array with pick(4), so a draw of 2 puts
// "Alert" into the file as text.
constexpr std::array<const char*, 4> enumNames(Stance) { return {"Idle", "Patrol", "Alert", "Flee"}; }

struct Meter : engine::Component {
  float width = 1;
  engine::Vec3 offset{0, 2, 0};
  engine::Color fill;
  bool visible = true;
  // These strings are the keys that meter() writes under "fields", so a rename has to be made in
  // both places. The other describe functions are tied to the generator in the same way.
  static void describe(engine::TypeBuilder<Meter>& t) {
    t.field("width", &Meter::width).field("offset", &Meter::offset).field("fill", &Meter::fill).field("visible", &Meter::visible);
  }
};

struct Health : engine::Component {
  std::int32_t maxHealth = 100;
  float regen = 0;
  engine::Color tint;
  bool invulnerable = false;
  // The file gives this as the id of a component, not of an object: the Meter on the NPC's
  // HealthBar child.
  engine::Ref<Meter> bar;
  static void describe(engine::TypeBuilder<Health>& t) {
    t.field("maxHealth", &Health::maxHealth).field("regen", &Health::regen).field("tint", &Health::tint)
        .field("invulnerable", &Health::invulnerable).field("bar", &Health::bar);
  }
};

struct Walker : engine::Component {
  float speed = 2;
  float turnRate = 90;
  Stance stance = Stance::Idle;
  std::vector<engine::Vec3> waypoints;
  // Names the group's spawn point, which stands later in the file than the walker, so the target
  // has not been read yet when this field is.
  engine::Ref<engine::SceneObject> home;
  std::string label;
  static void describe(engine::TypeBuilder<Walker>& t) {
    t.field("speed", &Walker::speed).field("turnRate", &Walker::turnRate).field("stance", &Walker::stance)
        .field("waypoints", &Walker::waypoints).field("home", &Walker::home).field("label", &Walker::label);
  }
};

// A plain record rather than a Component: it describes its own fields but is not added in
// registerTypes, and it occurs only as an element of Prop::drops.
struct Drop {
  std::string item;
  float chance = 1;
  std::int32_t count = 1;
  static void describe(engine::TypeBuilder<Drop>& t) {
    t.field("item", &Drop::item).field("chance", &Drop::chance).field("count", &Drop::count);
  }
};

struct Prop : engine::Component {
  float mass = 1;
  engine::Vec3 size{1, 1, 1};
  std::string material = "wood";
  bool breakable = false;
  std::vector<Drop> drops;
  static void describe(engine::TypeBuilder<Prop>& t) {
    t.field("mass", &Prop::mass).field("size", &Prop::size).field("material", &Prop::material)
        .field("breakable", &Prop::breakable).field("drops", &Prop::drops);
  }
};

struct Spawner : engine::Component {
  float interval = 5;
  std::int32_t count = 3;
  engine::Vec2 area{4, 4};
  engine::Ref<engine::SceneObject> target;
  static void describe(engine::TypeBuilder<Spawner>& t) {
    t.field("interval", &Spawner::interval).field("count", &Spawner::count).field("area", &Spawner::area)
        .field("target", &Spawner::target);
  }
};

// The names have to equal the "type" strings the generator passes to component(). Drop is absent
// because it is reached through Prop's fields.
void registerTypes(engine::Registry& r) {
  r.add<Meter>("Meter");
  r.add<Health>("Health");
  r.add<Walker>("Walker");
  r.add<Prop>("Prop");
  r.add<Spawner>("Spawner");
}

constexpr int kObjects = 5000;
constexpr int kPerGroup = 8;  // one NPC (3 objects), a crate (1), a spawn point (2), a lamp (2)
// sceneText runs 5000 / 8 = 625 groups. With a remainder the integer division would drop the last
// partial group, and the object count checked in load5k would come out short.
static_assert(kObjects % kPerGroup == 0);
const char* const kScene = "bench_load_5k";

// A fixed seed, and no std distributions (they differ between libraries), so every
// machine loads the same file.
class Gen {
 public:
  // Scales a draw of 0 to 99999 into the range and rounds to two decimals, which keeps the numbers
  // in the file short. For num(0.5, 2) a draw of 50000 gives 1.25, and 99999 gives 1.999985, which
  // rounds up to 2, so hi itself can occur.
  double num(double lo, double hi) { return std::round((lo + (hi - lo) * (rng_() % 100000) / 100000.0) * 100) / 100; }
  // Returns 0 to n - 1. n has to be positive, since the remainder by zero is undefined.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  // Elements of a braced list are evaluated left to right, so the three draws land in x, y, z
  // order with every compiler. As plain function arguments their order would be unspecified and
  // the file could differ between builds.
  json vec3(double lo, double hi) { return json::array({num(lo, hi), num(lo, hi), num(lo, hi)}); }
  json color() { return json::array({num(0, 1), num(0, 1), num(0, 1), 1.0}); }

 private:
  std::mt19937 rng_{20240611u};
};

// spread bounds x and z on both sides of zero, while y stays within 0 to 3. A spread of 0 makes x
// and z exactly 0 but still uses up their draws, so changing it does not shift the values that
// follow.
json object(int id, const std::string& name, Gen& g, double spread) {
  return {{"id", id},
          {"name", name},
          {"position", json::array({g.num(-spread, spread), g.num(0, 3), g.num(-spread, spread)})},
          {"rotation", json::array({0.0, g.num(0, 360), 0.0})}};
}

json component(const std::string& type, json fields) { return {{"type", type}, {"fields", std::move(fields)}}; }

json drops(Gen& g) {
  static const char* items[] = {"coin", "medkit", "ammo", "scrap", "key"};
  json d = json::array();
  // One or two drops. n is drawn once, in the loop's initialiser; drawing it in the condition
  // would use up numbers on each pass and change the rest of the file.
  for (int i = 0, n = 1 + g.pick(2); i < n; ++i)
    d.push_back({{"item", items[g.pick(5)]}, {"chance", g.num(0.05, 1)}, {"count", 1 + g.pick(4)}});
  return d;
}

json meter(Gen& g) {
  return component("Meter", {{"width", g.num(0.5, 2)}, {"offset", json::array({0.0, g.num(1.5, 2.5), 0.0})},
                             {"fill", g.color()}, {"visible", g.pick(4) != 0}});
}

json prop(Gen& g, const char* material) {
  return component("Prop", {{"mass", g.num(1, 80)}, {"size", g.vec3(0.3, 2)}, {"material", material},
                            {"breakable", g.pick(2) == 1}, {"drops", drops(g)}});
}

// The scene file text: groups of an NPC, a crate, its spawn point and a lamp, with
// references inside a group and back to the previous group.
std::string sceneText() {
  Gen g;
  json roots = json::array();
  int id = 1;
  // Ids start at 1, so 0 can stand for "no NPC yet". The first group's spawner therefore gets a
  // null target, and each later one points at the NPC of the group before.
  int previousNpc = 0;
  for (int group = 0; group < kObjects / kPerGroup; ++group) {
    const double spread = 400;
    // Nine ids for eight objects, because barMeterId belongs to a component and shares the
    // counter. The first group takes 1 to 9 and the second starts at 10. They are all handed out
    // before anything is built, so the NPC can refer to a spawn point that is only created further
    // down.
    const int npcId = id++, bodyId = id++, barId = id++, barMeterId = id++;
    const int crateId = id++, spawnId = id++, markerId = id++, lampId = id++, lightId = id++;
    const bool enemy = g.pick(3) == 0;

    json npc = object(npcId, (enemy ? "Guard " : "Villager ") + std::to_string(group), g, spread);
    npc["tag"] = enemy ? "Enemy" : "Civilian";
    npc["layer"] = "NPC";
    json waypoints = json::array();
    for (int i = 0; i < 3; ++i) waypoints.push_back(json::array({g.num(-spread, spread), 0.0, g.num(-spread, spread)}));
    npc["components"] = json::array(
        {component("Walker", {{"speed", g.num(1, 4)}, {"turnRate", g.num(60, 180)},
                              {"stance", enumNames(Stance{})[g.pick(4)]}, {"waypoints", waypoints},
                              {"home", spawnId}, {"label", enemy ? "guard" : "villager"}}),
         component("Health", {{"maxHealth", 50 + 10 * g.pick(10)}, {"regen", g.num(0, 2)}, {"tint", g.color()},
                              {"invulnerable", false}, {"bar", barMeterId}})});
    json body = object(bodyId, "Body", g, 0.2);
    body["components"] = json::array({prop(g, "flesh")});
    json bar = object(barId, "HealthBar", g, 0);
    bar["tag"] = "healthBar";
    bar["layer"] = "UI";
    json barMeter = meter(g);
    // The only component given an id of its own, since Health's "bar" field has to find it.
    // Without it that reference would have no target.
    barMeter["id"] = barMeterId;
    bar["components"] = json::array({barMeter});
    npc["children"] = json::array({body, bar});
    roots.push_back(npc);

    json crate = object(crateId, "Crate " + std::to_string(group), g, spread);
    crate["tag"] = "pickable";
    crate["layer"] = "Props";
    crate["scale"] = json::array({g.num(0.5, 1.5), g.num(0.5, 1.5), g.num(0.5, 1.5)});
    crate["components"] = json::array({prop(g, "wood")});
    roots.push_back(crate);

    json spawn = object(spawnId, "Spawn Point " + std::to_string(group), g, spread);
    spawn["components"] = json::array(
        {component("Spawner", {{"interval", g.num(2, 30)}, {"count", 1 + g.pick(5)},
                               {"area", json::array({g.num(2, 10), g.num(2, 10)})},
                               {"target", previousNpc ? json(previousNpc) : json(nullptr)}})});
    json marker = object(markerId, "Marker", g, 0.5);
    marker["components"] = json::array({meter(g)});
    spawn["children"] = json::array({marker});
    roots.push_back(spawn);

    json lamp = object(lampId, "Lamp " + std::to_string(group), g, spread);
    lamp["layer"] = "Props";
    lamp["components"] = json::array({prop(g, "metal")});
    json light = object(lightId, "Light", g, 0);
    // About one light in five is inactive. These still count towards the total that load5k
    // expects.
    light["active"] = g.pick(5) != 0;
    light["components"] = json::array({meter(g)});
    lamp["children"] = json::array({light});
    roots.push_back(lamp);

    previousNpc = npcId;
  }
  return json{{"objects", roots}}.dump(2);
}

// since is the log's size before the load, so only lines from that attempt are quoted. At most six
// are taken, to keep the message short.
std::string refusal(engine::Log& log, std::size_t since) {
  std::string why = "the generated scene was refused:";
  auto lines = log.lines(since);
  for (std::size_t i = 0; i < lines.size() && i < 6; ++i) why += "\n  " + lines[i];
  return why;
}

void load5k(benchmark::State& state, bench::Figures& figures) {
  // Written once per run of the program, the first time this benchmark is picked.
  static const std::uintmax_t bytes = bench::TempContent::get().write(engine::Content::sceneFile(kScene), sceneText());

  // Declared before the runtime so that it is destroyed after it.
  engine::Registry registry;
  registerTypes(registry);
  auto rt = bench::makeRuntime(registry);
  figures.set("objects", kObjects);
  figures.set("file_kb", static_cast<double>(bytes) / 1024.0, 1);

  for (auto _ : state) {
    const std::size_t logged = rt->log().size();
    if (!rt->scenes().loadNow(kScene)) {
      // SkipWithError only marks the run as failed and does not leave the loop, hence the break.
      state.SkipWithError(refusal(rt->log(), logged).c_str());
      break;
    }
    // Leaving the scene is not part of loading it: start from an empty world each time.
    state.PauseTiming();
    // Guards against a load that reports success but builds only part of the scene, which would
    // give a flatteringly low time. It runs while the timer is paused, so the check costs the
    // figure nothing.
    if (rt->world().objectCount() != static_cast<std::size_t>(kObjects)) {
      state.SkipWithError(("the scene built " + std::to_string(rt->world().objectCount()) + " objects, expected " +
                           std::to_string(kObjects)).c_str());
      break;
    }
    rt->frame(1.0 / 60);  // as the game would before it leaves
    rt->scenes().loadNow("empty");
    state.ResumeTiming();
  }
}

const bench::Registrar load{{.name = "load_5k", .timeFigure = "ms_per_load", .targetMs = 150, .run = load5k}};

}  // namespace
