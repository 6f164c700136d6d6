// Scene and template files: declared fields over constructor defaults, references by
// file-local id, and every fault reported with its file and JSON path.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/content.h"
#include "engine/scene/project.h"
#include "engine/scene/quoted.h"
#include "engine/scene/registry.h"
#include "tests/support/temp_runtime.h"

using engine::Color;
using engine::Component;
using engine::Ref;
using engine::SceneObject;
using engine::TypeBuilder;
using engine::Vec3;
using testing_support::TempDir;
using testing_support::TempRuntime;

namespace {

enum class Mood { Calm, Angry };
// The parameter is not read; it picks the overload by type. Position in the array stands for the
// enumerator's value, so a new Mood needs its name at the matching index: "Angry" at index 1 is
// Mood::Angry.
constexpr std::array<std::string_view, 2> enumNames(Mood) { return {"Calm", "Angry"}; }

// A plain record, held by value in Probe's list. Its defaults differ from the {gem, 2} that Probe
// starts with, so a test can tell an element built fresh from one merged into the old list:
// {"item": "key"} must give count 1, not 2.
struct Loot {
  std::string item = "coin";
  std::int32_t count = 1;
  static void describe(TypeBuilder<Loot>& t) { t.field("item", &Loot::item).field("count", &Loot::count, {.min = 1, .max = 99}); }
};

struct Target : Component {
  float health = 100;
  // No range is declared here, so health 1e39 is refused for not fitting a float rather than for
  // leaving a range.
  static void describe(TypeBuilder<Target>& t) { t.field("health", &Target::health); }
};

struct Decoy : Component {};

// Works only beside a Target and a Decoy on its own object.
struct Cart : Component {
  // A refusal lists the missing types in this order: a lone Cart gives "a Target and a Decoy",
  // while a Cart beside a Decoy gives just "a Target".
  static void describe(TypeBuilder<Cart>& t) { t.needs<Target, Decoy>(); }
};

// Spreads the kinds of value a file can give over its fields. Several defaults are deliberately
// distinct from zero or empty, so a field wiped instead of left alone shows up: Spotter's file
// gives no ammo and the test expects 12.
struct Probe : Component {
  bool armed = true;
  std::int32_t ammo = 12;
  float speed = 3.5f;
  std::string label = "probe";
  Vec3 offset{0, 1, 0};
  Color tint{0.5f, 0.5f, 0.5f, 1};
  Mood mood = Mood::Calm;
  std::vector<Loot> loot{{"gem", 2}};
  Ref<SceneObject> follow;
  Ref<Target> aim;
  engine::TemplateRef spawn;
  engine::AssetRef sound;
  std::vector<float> weights;
  std::vector<engine::Tag> tags;
  engine::Layer home;
  engine::LayerMask sees;

  static void describe(TypeBuilder<Probe>& t) {
    // The names are the JSON keys and appear in the path of each fault. A range on a vector or a
    // list holds per number: offset [0, 20, -30] gives faults at offset/1 and offset/2 and none at
    // offset/0. Changing a bound or a unit here changes the texts kBadCases expects.
    t.field("armed", &Probe::armed).field("ammo", &Probe::ammo, {.min = 0, .max = 1000})
        .field("speed", &Probe::speed, {.min = 0, .max = 50, .unit = "m/s"})
        .field("label", &Probe::label).field("offset", &Probe::offset, {.min = -10, .max = 10, .unit = "m"})
        .field("tint", &Probe::tint).field("mood", &Probe::mood).field("loot", &Probe::loot)
        .field("follow", &Probe::follow).field("aim", &Probe::aim).field("spawn", &Probe::spawn)
        .field("sound", &Probe::sound).field("weights", &Probe::weights, {.min = 0, .max = 1})
        .field("tags", &Probe::tags).field("home", &Probe::home).field("sees", &Probe::sees);
  }
};

// These strings are what "type" in a file must say and what messages print, so renaming one breaks
// both the JSON in the tests and the expected faults.
void registerTestTypes(engine::Registry& reg) {
  reg.add<Probe>("Probe");
  reg.add<Target>("Target");
  reg.add<Decoy>("Decoy");
  reg.add<Cart>("Cart");
}

// Scene order gives the index, so "good" is 0. The key "8" is the layer's bit, which makes a
// Player mask 1 << 8. The names "Default" and "Untagged" are accepted though not listed here.
const char* kProject = R"({"scenes": ["good", "bad"], "tags": ["Player"], "layers": {"8": "Player"}})";
const std::string kLong(100000, 'x');

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += "\n  " + l;
  return s;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& fragment) {
  for (auto& l : lines)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

// One fault per row (or a few, to show they are all collected). Each expected fragment
// must appear within a single message, so it proves file, JSON path and cause together.
struct BadCase {
  const char* what;
  std::map<std::string, std::string> files;  // under content/; no scenes/bad.json means it is missing
  std::vector<std::string> expect;
};

std::string scene(const std::string& objects) { return R"({"objects": )" + objects + "}"; }
// Puts the Probe first in the first object, which is what makes its faults appear under kProbeAt:
// the fields {"ammo": -1} fail at /objects/0/components/0/fields/ammo. Moving it would break each
// row built on that prefix.
std::string probeFields(const std::string& fields) {
  return scene(R"([{"components": [{"type": "Probe", "fields": )" + fields + "}]}]");
}

// "$/" stands for the content folder as messages show it.
const std::string kBad = "$/scenes/bad.json: ";
const std::string kProbeAt = kBad + "/objects/0/components/0/fields/";

// The strings used here must stay defined above: namespace-scope objects in one file are
// initialised in order, and the rows copy kLong, kBad and kProbeAt. 2147483648 is 2^31, one more
// than a 32-bit int holds, and -2147483649 is one less than it holds. In override keys "" is the
// template's root, which leaves an empty step in the path (overrides//Probe), and Decoy[1] counts
// from zero, so it asks for a second Decoy where 'One' has a single one.
const std::vector<BadCase> kBadCases = {
    {"unknown component type", {{"scenes/bad.json", scene(R"([{"components": [{"type": "Nope"}]}])")}},
     {kBad + "/objects/0/components/0/type: unknown component type 'Nope'"}},
    {"a component without what it needs on its object",
     {{"scenes/bad.json", scene(R"([{"name": "Wagon", "components": [{"type": "Decoy"}, {"type": "Cart"}]}])")}},
     {kBad + "/objects/0/components/1: Cart needs a Target on the same object (object 'Wagon')"}},
    {"what a child has does not count",
     {{"scenes/bad.json", scene(R"([{"components": [{"type": "Cart"}],
          "children": [{"components": [{"type": "Target"}, {"type": "Decoy"}]}]}])")}},
     {kBad + "/objects/0/components/0: Cart needs a Target and a Decoy on the same object"}},
    {"a template without it refuses the scene that copies it",
     {{"templates/cart.json", R"({"object": {"name": "Cart", "children": [{"components": [{"type": "Cart"}, {"type": "Target"}]}]}})"},
      {"scenes/bad.json", scene(R"([{"template": "templates/cart.json"}])")}},
     {"$/templates/cart.json: /object/children/0/components/0: Cart needs a Decoy on the same object",
      kBad + "/objects/0/template: template '$/templates/cart.json' cannot be used"}},
    {"unknown field", {{"scenes/bad.json", probeFields(R"({"ammmo": 3})")}},
     {kProbeAt + "ammmo: Probe has no field 'ammmo'"}},
    {"bool given a string, in a child",
     {{"scenes/bad.json",
       scene(R"([{"children": [{"components": [{"type": "Probe", "fields": {"armed": "yes"}}]}]}])")}},
     {kBad + "/objects/0/children/0/components/0/fields/armed: expected true or false"}},
    {"int given a fraction", {{"scenes/bad.json", probeFields(R"({"ammo": 2.5})")}},
     {kProbeAt + "ammo: expected an integer"}},
    {"float given a string", {{"scenes/bad.json", probeFields(R"({"speed": "fast"})")}},
     {kProbeAt + "speed: expected a number"}},
    {"string given a number", {{"scenes/bad.json", probeFields(R"({"label": 7})")}},
     {kProbeAt + "label: expected a string"}},
    {"vector of the wrong size", {{"scenes/bad.json", probeFields(R"({"offset": [1, 2]})")}},
     {kProbeAt + "offset: expected a list of 3 numbers"}},
    {"colour that is not hex", {{"scenes/bad.json", probeFields(R"({"tint": "#12345g"})")}},
     {kProbeAt + "tint: expected a colour"}},
    {"enum name not declared", {{"scenes/bad.json", probeFields(R"({"mood": "Sleepy"})")}},
     {kProbeAt + "mood: 'Sleepy' is not one of Calm, Angry"}},
    {"ints beyond 32 bits, also inside a list of records",
     {{"scenes/bad.json", probeFields(R"({"ammo": 2147483648, "loot": [{}, {"count": -2147483649}]})")}},
     {kProbeAt + "ammo: integer 2147483648 does not fit in 32 bits",
      kProbeAt + "loot/1/count: integer -2147483649 does not fit in 32 bits"}},
    {"numbers outside their range, with the unit; an int range reaches records in a list",
     {{"scenes/bad.json", probeFields(R"({"speed": 1e9, "ammo": -1, "loot": [{"count": 0}]})")}},
     {kProbeAt + "speed: 1000000000 m/s is out of range (0 m/s to 50 m/s)",
      kProbeAt + "ammo: -1 is out of range (0 to 1000)", kProbeAt + "loot/0/count: 0 is out of range (1 to 99)"}},
    {"ranges hold per vector component and per list element",
     {{"scenes/bad.json", probeFields(R"({"offset": [0, 20, -30], "weights": [0.5, 2]})")}},
     {kProbeAt + "offset/1: 20 m is out of range", kProbeAt + "offset/2: -30 m is out of range",
      kProbeAt + "weights/1: 2 is out of range (0 to 1)"}},
    {"a number no float can hold", {{"scenes/bad.json", scene(R"([{"components": [{"type": "Target", "fields": {"health": 1e39}}]}])")}},
     {kBad + "/objects/0/components/0/fields/health: 1e+39 does not fit in a float"}},
    {"tags, layers and masks name what the project lists",
     {{"scenes/bad.json", probeFields(R"({"tags": ["Player", "Boss"], "home": "Lava", "sees": ["Player", "Lava", 3]})")}},
     {kProbeAt + "tags/1: unknown tag 'Boss' (not among the tags in project.json)",
      kProbeAt + "home: unknown layer 'Lava'", kProbeAt + "sees/1: unknown layer 'Lava'",
      kProbeAt + "sees/2: expected a layer name"}},
    {"a mask is a list of names or Everything / Nothing", {{"scenes/bad.json", probeFields(R"({"sees": "All"})")}},
     {kProbeAt + "sees: expected a list of layer names, \"Everything\" or \"Nothing\", got a string"}},
    {"huge values are echoed shortened",
     {{"scenes/bad.json", scene(R"([{"tag": ")" + kLong + R"(", "components": [{"type": "Probe", "fields": {
        "mood": ")" + kLong + R"(", "tags": [")" + kLong + R"("], ")" + kLong + R"(": 1}}]}])")}},
     {kBad + "/objects/0/tag: unknown tag '" + std::string(60, 'x') + "…'",
      kProbeAt + "mood: '" + std::string(60, 'x') + "…' is not one of", kProbeAt + "tags/0: unknown tag 'xxx",
      "has no field 'xxx"}},
    {"dangling object reference", {{"scenes/bad.json", probeFields(R"({"follow": 99})")}},
     {kProbeAt + "follow: no object or component has id 99 in this file"}},
    {"component reference to the wrong type",
     {{"scenes/bad.json", scene(R"([{"id": 1, "name": "Lure", "components": [
          {"type": "Decoy", "id": 2},
          {"type": "Probe", "fields": {"aim": 2}},
          {"type": "Probe", "fields": {"aim": 1}}]}])")}},
     {kBad + "/objects/0/components/1/fields/aim: id 2 is a Decoy, not a Target",
      kBad + "/objects/0/components/2/fields/aim: object 1 ('Lure') has no Target"}},
    {"duplicate id across an object and a component",
     {{"scenes/bad.json", scene(R"([{"id": 4}, {"components": [{"type": "Decoy", "id": 4}]}])")}},
     {kBad + "/objects/1/components/0/id: id 4 is used twice in this file"}},
    {"unknown tag", {{"scenes/bad.json", scene(R"([{"tag": "Boss"}])")}},
     {kBad + "/objects/0/tag: unknown tag 'Boss'"}},
    {"unknown layer", {{"scenes/bad.json", scene(R"([{"layer": "Lava"}])")}},
     {kBad + "/objects/0/layer: unknown layer 'Lava'"}},
    {"missing template file", {{"scenes/bad.json", scene(R"([{"template": "templates/gone.json"}])")}},
     {kBad + "/objects/0/template: template '$/templates/gone.json' cannot be used",
      "$/templates/gone.json: missing file"}},
    {"template that includes itself",
     {{"scenes/bad.json", scene(R"([{"template": "templates/loop.json"}])")},
      {"templates/loop.json", R"({"object": {"name": "L", "children": [{"template": "templates/loop.json"}]}})"}},
     {"$/templates/loop.json: /object/children/0/template: template '$/templates/loop.json' includes itself"}},
    {"template overrides naming nothing",
     {{"scenes/bad.json", scene(R"([{"template": "templates/one.json",
        "overrides": {"Arm": {"Probe": {}}, "": {"Probe": {}, "Decoy[1]": {}}}}])")},
      {"templates/one.json", R"({"object": {"name": "One", "components": [{"type": "Decoy"}]}})"}},
     {kBad + "/objects/0/overrides/Arm: the template has no object at 'Arm' below its root",
      kBad + "/objects/0/overrides//Probe: 'One' has no Probe",
      kBad + "/objects/0/overrides//Decoy[1]: 'One' has no Decoy number 1"}},
    {"missing asset", {{"scenes/bad.json", probeFields(R"({"sound": "sounds/gone.wav"})")}},
     {kProbeAt + "sound: asset 'content/sounds/gone.wav' does not exist"}},
    {"missing scene file", {}, {kBad + "missing file"}},
    {"scene not valid JSON", {{"scenes/bad.json", R"({"objects": [)"}}, {kBad + "not valid JSON"}},
    {"unknown top-level key", {{"scenes/bad.json", R"({"objects": [], "lights": []})"}},
     {kBad + "/lights: unknown key"}},
    {"unknown object key", {{"scenes/bad.json", scene(R"([{"nmae": "A"}])")}}, {kBad + "/objects/0/nmae: unknown key"}},
    {"unknown component key",
     {{"scenes/bad.json", scene(R"([{"components": [{"type": "Decoy", "enabeld": false}]}])")}},
     {kBad + "/objects/0/components/0/enabeld: unknown key"}},
    {"several faults in one file are all reported",
     {{"scenes/bad.json", scene(R"([{"tag": "Boss"}, {"layer": "Lava"},
          {"components": [{"type": "Probe", "fields": {"follow": 99, "armed": 1}}]}])")}},
     {kBad + "/objects/0/tag", kBad + "/objects/1/layer", kBad + "/objects/2/components/0/fields/follow",
      kBad + "/objects/2/components/0/fields/armed"}},
};

TEST(SceneData, BadFilesAreRefusedWithFileAndPath) {
  engine::Registry reg;
  registerTestTypes(reg);
  for (const auto& c : kBadCases) {
    SCOPED_TRACE(c.what);
    // A new folder for each row keeps one row's templates from satisfying another's references,
    // and a row without scenes/bad.json really has none.
    TempDir dir;
    dir.write("project.json", kProject);
    for (auto& [path, text] : c.files) dir.write(path, text);
    engine::Log log;
    log.setEcho(false);
    engine::Content content(log, reg);
    std::vector<std::string> errors;
    ASSERT_TRUE(content.open(dir.path(), errors)) << joined(errors);

    EXPECT_EQ(content.prepareScene("bad", errors), nullptr);
    // Taken by value, since the placeholder is replaced in place and the table is const. The
    // replacement repeats until no "$/" is left because a fragment may hold two, as the one for
    // loop.json does, naming the file at the front and again inside the message.
    for (auto fragment : c.expect) {
      for (std::size_t at; (at = fragment.find("$/")) != std::string::npos;) fragment.replace(at, 2, content.shown(""));
      EXPECT_TRUE(anyContains(errors, fragment)) << fragment << "\nin:" << joined(errors);
    }
    // Checked for all rows but meant for the one with 100,000-character values: with each value
    // cut at 60 characters a message fits easily, with a value whole it cannot.
    for (auto& e : errors) EXPECT_LT(e.size(), 500u) << "a message repeats a value whole: " << e.substr(0, 200);
  }
}

// A content folder with a scene that uses every kind of field.
class GoodScene : public ::testing::Test {
 protected:
  // Registers types and writes files but does not start the runtime, so a test can change the
  // folder first: RefusedSceneKeepsTheCurrentOne adds bad.json and
  // ValidateAllFindsFaultsInUnusedTemplates rewrites project.json before t.start().
  void SetUp() override {
    registerTestTypes(t.registry);
    t.content.write("project.json", kProject);
    t.content.write("sounds/hit.wav", "RIFF");
    // Health 50 differs from Target's own 100 and from the 75 of the Crate3 override, so the value
    // a test reads tells which source set it.
    t.content.write("templates/crate.json",
                    R"({"object": {"name": "Crate", "components": [{"type": "Target", "fields": {"health": 50}}]}})");
    // Ids 21 and 22 mark two Targets on Eye with health 5 and 6. Hero aims at 22, the component
    // itself; Spotter aims at object 2 and gets its first Target, 21. Hero's follow names a child
    // that comes later in the text, so a reference has to wait until the ids of the whole file are
    // known.
    t.content.write("scenes/good.json", R"({"objects": [
      {"id": 1, "name": "Hero", "tag": "Player", "layer": "Player",
       "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "components": [{"type": "Probe", "id": 10, "fields": {
         "ammo": 30, "tint": "#ff8000", "mood": "Angry",
         "loot": [{"item": "key"}, {"count": 5}],
         "follow": 2, "aim": 22, "spawn": "templates/crate.json", "sound": "sounds/hit.wav",
         "weights": [0, 1], "tags": ["Player", "Untagged"], "home": "Player", "sees": ["Player", "Default"]}}],
       "children": [
         {"id": 2, "name": "Eye", "active": false, "components": [
           {"type": "Decoy"},
           {"type": "Target", "id": 21, "fields": {"health": 5}},
           {"type": "Target", "id": 22, "fields": {"health": 6}}]}]},
      {"name": "Spotter", "components": [{"type": "Probe", "enabled": false, "fields": {"aim": 2, "follow": 1, "sees": "Everything"}}]},
      {"id": 3, "template": "templates/crate.json", "name": "Crate2", "position": [5, 0, 0]},
      {"template": "templates/crate.json", "name": "Crate3", "overrides": {"": {"Target": {"health": 75}}}},
      {"template": "templates/squad.json", "name": "Squad1",
       "overrides": {"Leader": {"Probe": {"ammo": 99, "follow": 1}}}}
    ]})");
    t.content.write("templates/squad.json", R"({"object": {"name": "Squad", "children": [
      {"name": "Leader", "components": [{"type": "Probe", "fields": {"ammo": 1, "label": "leader"}}]}]}})");
  }
  // Eye is loaded inactive and must still be found, which is what the true is for. Gives null when
  // no object has the name, as the Intruder check relies on.
  SceneObject* find(std::string_view name) { return t.rt->world().find(name, true); }
  TempRuntime t;
};

TEST_F(GoodScene, FieldsComeFromTheFileOverConstructorDefaults) {
  t.start();
  ASSERT_TRUE(t.rt->scenes().loadNow("good"));

  SceneObject* hero = find("Hero");
  SceneObject* eye = find("Eye");
  ASSERT_TRUE(hero && eye);
  EXPECT_EQ(hero->tag(), "Player");
  EXPECT_EQ(hero->layer(), 8);
  EXPECT_EQ(hero->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(hero->transform().localScale(), Vec3(2, 2, 2));
  Vec3 fwd = hero->transform().forward();  // yaw 90: +Z turns to +X
  EXPECT_NEAR(fwd.x, 1, 1e-5);
  EXPECT_NEAR(fwd.z, 0, 1e-5);
  EXPECT_EQ(eye->parent(), hero);
  EXPECT_FALSE(eye->activeSelf());

  auto* p = hero->getComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ammo, 30);
  // In "#ff8000" ff is 255 and gives 1, 80 is 128 and gives 128/255, and 00 gives 0; with six
  // digits the alpha is 1.
  EXPECT_EQ(p->tint, (Color{1, 128 / 255.0f, 0, 1}));
  EXPECT_EQ(p->mood, Mood::Angry);
  ASSERT_EQ(p->loot.size(), 2u);
  EXPECT_EQ(p->loot[0].item, "key");
  // The file's list replaces the constructor's {gem, 2}: element 0 starts from Loot's
  // own defaults, not from gem's.
  EXPECT_EQ(p->loot[0].count, 1) << "a list in the file replaces the constructor's list";
  EXPECT_EQ(p->loot[1].item, "coin");
  EXPECT_EQ(p->loot[1].count, 5);
  EXPECT_EQ(p->follow.get(), eye);
  ASSERT_TRUE(p->aim);
  EXPECT_EQ(p->aim->health, 6) << "a component id names that very component";
  EXPECT_EQ(p->spawn.path, "templates/crate.json");
  EXPECT_EQ(p->sound.path, "sounds/hit.wav");
  EXPECT_EQ(p->weights, (std::vector<float>{0, 1})) << "range bounds are inclusive";
  EXPECT_EQ(p->tags, (std::vector<engine::Tag>{"Player", "Untagged"}));
  EXPECT_EQ(p->home.name, "Player");
  // Player is bit 8 and Default bit 0, so the mask is 256 + 1 = 257. The next check names them in
  // the other order, which must not matter.
  EXPECT_EQ(p->sees.bits, (1u << 8) | 1u);
  EXPECT_EQ(p->sees, t.rt->content().project().layerMask({"Default", "Player"}));
  // Untouched fields keep the constructor's values.
  EXPECT_TRUE(p->armed);
  EXPECT_FLOAT_EQ(p->speed, 3.5f);
  EXPECT_EQ(p->label, "probe");
  EXPECT_EQ(p->offset, Vec3(0, 1, 0));

  // A template copy's overrides come after the template's own fields; references in
  // them point into the scene's file.
  EXPECT_EQ(find("Crate2")->getComponent<Target>()->health, 50);
  EXPECT_EQ(find("Crate3")->getComponent<Target>()->health, 75);
  // Id 1 in the override is Hero's in the scene. squad.json has no ids of its own, so follow can
  // be filled only by looking the number up in the scene.
  auto* leader = find("Squad1")->findChild("Leader")->getComponent<Probe>();
  EXPECT_EQ(leader->ammo, 99);
  EXPECT_EQ(leader->label, "leader");
  EXPECT_EQ(leader->follow.get(), hero);

  auto* spotter = find("Spotter")->getComponent<Probe>();
  EXPECT_FALSE(spotter->enabled());
  ASSERT_TRUE(spotter->aim);
  EXPECT_EQ(spotter->aim->health, 5) << "an object id names its first component of the wanted type";
  EXPECT_EQ(spotter->follow.get(), hero);
  EXPECT_EQ(spotter->ammo, 12);
  EXPECT_EQ(spotter->sees, engine::LayerMask::everything());
  ASSERT_EQ(spotter->loot.size(), 1u);
  EXPECT_EQ(spotter->loot[0].item, "gem");

  SceneObject* crate = find("Crate2");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->transform().localPosition(), Vec3(5, 0, 0));
  ASSERT_NE(crate->getComponent<Target>(), nullptr);
  EXPECT_FLOAT_EQ(crate->getComponent<Target>()->health, 50);

  // Nothing renames this copy, so it carries the template's own name and health. Hero's spawn
  // field holds a path, and the object is made when asked for.
  SceneObject* spawned = t.rt->world().instantiate(p->spawn);
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->name(), "Crate");
  EXPECT_FLOAT_EQ(spawned->getComponent<Target>()->health, 50);
}

// A refused load has to leave the world, the current name and the index as they were, so a scene
// must be checked in full before the old one is taken down. Intruder has a name to look for in
// case part of the bad file got through.
TEST_F(GoodScene, RefusedSceneKeepsTheCurrentOne) {
  t.content.write("scenes/bad.json", R"({"objects": [{"name": "Intruder", "tag": "Boss",
      "components": [{"type": "Nope"}]}]})");
  t.start();
  ASSERT_TRUE(t.rt->scenes().loadNow("good"));

  EXPECT_FALSE(t.rt->scenes().loadNow("bad"));
  EXPECT_EQ(t.rt->scenes().currentName(), "good");
  EXPECT_EQ(t.rt->scenes().currentIndex(), 0);
  ASSERT_NE(find("Hero"), nullptr);
  EXPECT_NE(find("Hero")->getComponent<Probe>(), nullptr);
  EXPECT_EQ(find("Intruder"), nullptr);
  auto lines = t.rt->log().lines();
  // Two faults: the unlisted tag and the unregistered type. Both come from one attempt, so the
  // first does not hide the second.
  EXPECT_TRUE(anyContains(lines, "scene 'bad' refused (2 faults)")) << joined(lines);
  const std::string bad = t.rt->content().shown("scenes/bad.json");
  EXPECT_TRUE(anyContains(lines, bad + ": /objects/0/tag: unknown tag 'Boss'")) << joined(lines);
  EXPECT_TRUE(anyContains(lines, bad + ": /objects/0/components/0/type: unknown component type 'Nope'"))
      << joined(lines);
}

// A field that names a tag, a layer, an object or a method names something real: the
// project's lists alone do not do, some object of the content must carry it (or some
// component type offer the method), else the file and field naming it are a fault.
struct Namer : Component {
  std::vector<engine::Tag> tags;
  engine::LayerMask sees;
  std::vector<std::string> bones;
  std::string call;
  void ping() {}
  // names() marks the field declared just before it, so it must directly follow that field() call.
  // Tags and masks need no mark, since their types already say what they name. ping has an empty
  // body because offering it under a name is all the check looks for.
  static void describe(TypeBuilder<Namer>& t) {
    t.field("tags", &Namer::tags).field("sees", &Namer::sees)
        .field("bones", &Namer::bones).names(engine::NameKind::Object)
        .field("call", &Namer::call).names(engine::NameKind::Method)
        .method("ping", &Namer::ping);
  }
};

TEST(ContentCheck, NamesThatNothingInTheContentCarriesAreFaultsOfTheFileNamingThem) {
  // The tags and layers used below are all known to the project, so no name fails for being
  // unlisted; the faults come from nothing carrying them. Car carries rb and Props, Soldier
  // carries Enemy and NPC, which leaves pickable.
  TempRuntime t(R"({"scenes": ["a"], "tags": ["Player", "Enemy", "rb", "pickable"],
                    "layers": {"8": "Player", "9": "NPC", "12": "Props"}})");
  t.registry.add<Namer>("Namer");
  t.content.write("templates/car.json", R"({"object": {"name": "Car", "tag": "rb", "layer": "Props",
      "children": [{"name": "Wheel"}]}})");
  // No scene uses this template, and it is checked all the same. Wheel is Car's child and so is
  // sound, while Foot.L, explode and pickable lead nowhere, at bones/1, call and tags/1.
  t.content.write("templates/fire.json", R"({"object": {"name": "Fire", "components": [{"type": "Namer", "fields": {
      "tags": ["Enemy", "pickable", "rb"], "sees": ["Default", "NPC", "Props"], "bones": ["Wheel", "Foot.L"],
      "call": "explode"}}]}})");
  t.content.write("scenes/a.json", R"({"objects": [{"name": "Soldier", "tag": "Enemy", "layer": "NPC"},
      {"template": "templates/car.json"}, {"name": "Caller", "components": [{"type": "Namer", "fields": {"call": "ping"}}]}]})");
  t.start();
  std::vector<std::string> errors;
  EXPECT_FALSE(t.rt->content().validateAll(errors));
  const std::string fire = t.rt->content().shown("templates/fire.json");
  // Compares the complete list, so an extra fault or another order fails. The faults come sorted
  // by field name, bones, call, tags, although the file gives tags first.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        fire + ": /object/components/0/fields/bones/1: object 'Foot.L' is named here, but no object in the content has that name",
                        fire + ": /object/components/0/fields/call: method 'explode' is named here, but no component type offers it",
                        fire + ": /object/components/0/fields/tags/1: tag 'pickable' is named here, but no object in the content carries it",
                    }));

  // Once something carries them, the same names are sound.
  t.content.write("templates/crate.json", R"({"object": {"name": "Foot.L", "tag": "pickable"}})");
  // A second Content opened on the same folder reads it with crate.json in place. The three old
  // faults are still in errors, so it is cleared before the count: those at bones/1 and tags/1 are
  // gone, and 3 - 2 = 1 remains.
  engine::Content fresh(t.rt->log(), t.registry);
  ASSERT_TRUE(fresh.open(t.content.path(), errors));
  errors.clear();
  EXPECT_FALSE(fresh.validateAll(errors));
  EXPECT_EQ(errors.size(), 1u) << joined(errors);  // the method is still offered by nothing
}

// A need may come later in the object's list; an object built in code that lacks one
// hears of it once, when the component starts.
TEST(SceneData, NeedsAreMetAnywhereOnTheObjectAndCodeBuiltObjectsAreTold) {
  TempRuntime t;
  registerTestTypes(t.registry);
  t.content.write("scenes/a.json", R"({"objects": [{"name": "Wagon", "components": [
    {"type": "Cart"}, {"type": "Target"}, {"type": "Decoy"}]}]})");
  t.start();
  EXPECT_TRUE(t.rt->scenes().loadNow("a")) << joined(t.rt->log().lines());

  SceneObject& loose = t.rt->world().create("Loose");
  // Built in code, the object passes no file check, so the need is judged at run time. Were it
  // judged inside addComponent, the Target added on the next line would be reported missing too;
  // the expected message names just the Decoy. The second frame below gives a repeated message its
  // chance.
  loose.addComponent<Cart>();
  loose.addComponent<Target>();  // after the Cart, still before its start
  t.rt->frame(1.0 / 60);
  t.rt->frame(1.0 / 60);
  std::size_t told = 0;
  for (auto& line : t.rt->log().lines())
    if (line.find("on 'Loose': needs a Decoy on the same object") != std::string::npos) ++told;
  EXPECT_EQ(told, 1u) << joined(t.rt->log().lines());
  EXPECT_FALSE(anyContains(t.rt->log().lines(), "on 'Wagon'"));
}

TEST_F(GoodScene, ValidateAllFindsFaultsInUnusedTemplates) {
  // kProject also lists "bad", which this test does not write, so the list is cut to the one scene
  // that exists and the first validateAll can pass.
  t.content.write("project.json", R"({"scenes": ["good"], "tags": ["Player"], "layers": {"8": "Player"}})");
  t.start();
  std::vector<std::string> errors;
  EXPECT_TRUE(t.rt->content().validateAll(errors)) << joined(errors);

  // Sits in a subfolder and nothing refers to it, so it has to be found by going through the
  // folder, not by following references. Target's field is health; hp does not exist.
  t.content.write("templates/props/unused.json",
                  R"({"object": {"components": [{"type": "Target", "fields": {"hp": 1}}]}})");
  engine::Content fresh(t.rt->log(), t.registry);
  ASSERT_TRUE(fresh.open(t.content.path(), errors)) << joined(errors);
  EXPECT_FALSE(fresh.validateAll(errors));
  EXPECT_TRUE(anyContains(errors, fresh.shown("templates/props/unused.json") + ": /object/components/0/fields/hp: "
                                  "Target has no field 'hp'"))
      << joined(errors);
}

}  // namespace

namespace {

// Engine fields carry their ranges: a particle system asking for a billion particles a
// second and 2^31 - 1 at once ran out of memory in play; now the file is refused.
TEST(SceneData, EngineFieldsRefuseValuesThatCannotWork) {
  TempRuntime t;
  // These are engine types, so no test type is registered. lifetime [0, 2] is at fault in its
  // first number alone, and the Camera breaks a rule between two fields: a farClip of 2 is not
  // greater than a nearClip of 5.
  t.content.write("scenes/a.json", R"({"objects": [{"components": [
    {"type": "ParticleSystem", "fields": {"emissionRate": 1e9, "maxParticles": 2147483647,
                                           "bursts": [{"count": 2000000000}], "lifetime": [0, 2]}},
    {"type": "RigidBody", "fields": {"mass": 0}},
    {"type": "Camera", "fields": {"nearClip": 5, "farClip": 2}}]}]})");
  t.start();
  EXPECT_FALSE(t.rt->scenes().loadNow("a"));
  const std::string at = t.rt->content().shown("scenes/a.json") + ": /objects/0/components/";
  auto lines = t.rt->log().lines();
  for (const std::string& fragment : {at + "0/fields/emissionRate: 1000000000/s is out of range (0/s to 10000/s)",
                                     at + "0/fields/maxParticles: 2147483647 is out of range",
                                     at + "0/fields/bursts/0/count: 2000000000 is out of range",
                                     at + "0/fields/lifetime/0: 0 s is out of range", at + "1/fields/mass: 0 kg",
                                      at + "2/fields/farClip: must be greater than nearClip"})
    EXPECT_TRUE(anyContains(lines, fragment)) << fragment << joined(lines);
}

TEST(Project, LayerNamesMakeMasksAndUnknownNamesAreFaults) {
  TempDir dir;
  dir.write("project.json", R"({"scenes": ["a"], "layers": {"3": "Glass", "8": "Player"}})");
  engine::Project p;
  std::vector<std::string> errors;
  ASSERT_TRUE(p.load(dir.path() / "project.json", "content/project.json", errors)) << joined(errors);
  // Bit 8 for Player plus bit 0 for Default, which the file does not list: 257. An empty list
  // gives no bits at all rather than an error.
  EXPECT_EQ(p.layerMask({"Player", "Default"}).bits, (1u << 8) | 1u);
  EXPECT_EQ(p.layerMask({}), engine::LayerMask::nothing());
  // Names come back by layer number, Glass at 3 before Player at 8, whatever order they went in.
  EXPECT_EQ(p.layerNames(p.layerMask({"Player", "Glass"})), (std::vector<std::string>{"Glass", "Player"}));
  std::string error;
  EXPECT_FALSE(p.tryLayerMask({"Player", "Lava"}, error));
  EXPECT_EQ(error, "unknown layer 'Lava' (not among the layers in project.json)");
  EXPECT_THROW(p.layerMask({"Lava"}), std::invalid_argument);

  // The words a mask is written with cannot name a layer.
  dir.write("project.json", R"({"scenes": ["a"], "layers": {"3": "Everything"}})");
  errors.clear();
  EXPECT_FALSE(p.load(dir.path() / "project.json", "content/project.json", errors));
  EXPECT_TRUE(anyContains(errors, "content/project.json: /layers/3: 'Everything' stands for a layer mask")) << joined(errors);
}

}  // namespace

namespace {

TEST(Messages, EchoedValuesAreCutOnWholeCharactersAndStayOnOneLine) {
  // The cut is at 60 bytes, not letters, and a two-byte letter is kept whole or dropped. After 59
  // a's the first é would fill bytes 60 and 61, so it goes; after 58 it ends at byte 60 and stays,
  // and the second goes. Exactly 60 bytes pass without the ellipsis. Line breaks and control
  // characters become visible escapes, so a message cannot spill over lines.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"short", "'short'"},
      {std::string(60, 'a'), std::string("'") + std::string(60, 'a') + "'"},
      {std::string(61, 'a'), std::string("'") + std::string(60, 'a') + "…'"},
      // 59 ASCII then a two-byte letter that would straddle the cut.
      {std::string(59, 'a') + "éé", std::string("'") + std::string(59, 'a') + "…'"},
      {std::string(58, 'a') + "éé", std::string("'") + std::string(58, 'a') + "é…'"},
      {"two\nlines\x01", "'two\\nlines\\x01'"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::shortQuote(c.in), c.out) << c.in.size();
}

// Files that would overflow the stack, hang or exhaust memory are refused with a message.
TEST(SceneLimits, DeepOrExplodingFilesAreRefusedNamingFileAndPath) {
  engine::Registry reg;
  registerTestTypes(reg);
  TempDir dir;
  dir.write("project.json", R"({"scenes": ["deep"]})");

  // Children 20,000 deep in one scene: the reader stops it.
  std::string deep;
  // Each level opens an object and a list, so the text nests about 40,000 deep, far beyond the 128
  // the reader allows.
  for (int i = 0; i < 20000; ++i) deep += R"({"children": [)";
  deep += "{}";
  for (int i = 0; i < 20000; ++i) deep += "]}";
  dir.write("scenes/deep.json", R"({"objects": [)" + deep + "]}");

  // A chain of 2,000 templates, each holding the next; the last 30 alone are fine.
  const int chain = 2000;
  // Adding 10000 gives all names five digits, from chain/10000.json to chain/11999.json. The last
  // link holds an empty object and ends the chain.
  auto link = [](int i) { return "chain/" + std::to_string(10000 + i) + ".json"; };
  for (int i = 0; i < chain; ++i)
    dir.write(link(i), i + 1 < chain ? R"({"object": {"children": [{"template": ")" + link(i + 1) + R"("}]}})"
                                     : R"({"object": {}})");

  // 24 templates, each two copies of the one before: 16 million objects.
  auto twice = [](int i) { return "double/" + std::to_string(100 + i) + ".json"; };
  // One object. Each later template has its own root and two copies of the one before, so number i
  // expands to 2^(i+1) - 1 objects: 131,071 for 16, which passes, 262,143 for 17, the first above
  // 200,000, and 16,777,215 for 23. With 24 levels the depth limit of 64 stays out of it.
  dir.write(twice(0), R"({"object": {}})");
  for (int i = 1; i < 24; ++i)
    dir.write(twice(i), R"({"object": {"children": [{"template": ")" + twice(i - 1) + R"("}, {"template": ")" +
                            twice(i - 1) + R"("}]}})");

  // 24 templates whose two fields name the one before, the first broken: its fault is
  // told once per file, not 2^23 times.
  auto named = [](int i) { return "named/" + std::to_string(100 + i) + ".json"; };
  // The project here lists no tags, so Nope is a fault. The templates above it have no fault of
  // their own and fail because a spawn field must name a template that can be used.
  dir.write(named(0), R"({"object": {"tag": "Nope"}})");
  for (int i = 1; i < 24; ++i)
    dir.write(named(i), R"({"object": {"components": [{"type": "Probe", "fields": {"spawn": ")" + named(i - 1) +
                            R"("}}, {"type": "Probe", "fields": {"spawn": ")" + named(i - 1) + R"("}}]}})");

  engine::Log log;
  log.setEcho(false);
  // One Content serves all the loads below, so what an earlier refusal leaves behind could spoil a
  // later load. The two that must succeed, link(chain - 30) and twice(16), each come after a
  // refusal of the same family.
  engine::Content content(log, reg);
  std::vector<std::string> errors;
  ASSERT_TRUE(content.open(dir.path(), errors)) << joined(errors);

  EXPECT_EQ(content.loadTemplate(named(23), errors), nullptr);
  EXPECT_LT(joined(errors).size(), 100000u);
  EXPECT_TRUE(anyContains(errors, content.shown(named(0)) + ": /object/tag: unknown tag 'Nope'")) << joined(errors);
  errors.clear();

  EXPECT_EQ(content.prepareScene("deep", errors), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].rfind(content.shown("scenes/deep.json") + ": /objects/0/children/0/children/0/", 0), 0u)
      << errors[0].substr(0, 200);
  EXPECT_NE(errors[0].find("nest deeper than 128 levels"), std::string::npos) << errors[0].substr(0, 200);

  errors.clear();
  // Each file here is shallow; the depth arises when the templates are put into each other, so the
  // limit that catches it is the 64 levels of objects and not the reader's 128. The load after
  // this one starts at link 1970 and has 30 objects in a row, well under 64.
  EXPECT_EQ(content.loadTemplate(link(0), errors), nullptr);
  EXPECT_TRUE(anyContains(errors, "objects nest deeper than 64 levels (children and templates together)")) << joined(errors);
  errors.clear();
  EXPECT_NE(content.loadTemplate(link(chain - 30), errors), nullptr) << "judged on its own, not by the deep build it met first"
                                                                     << joined(errors);

  errors.clear();
  EXPECT_EQ(content.loadTemplate(twice(23), errors), nullptr);
  EXPECT_TRUE(anyContains(errors, content.shown(twice(17)) + ": expands to more than 200000 objects (copies of "
                                  "templates included); refused at " + content.shown(twice(1)) + ": /object"))
      << joined(errors);
  // Templates 17 to 23 are too large, seven files, so a few faults for each stay under 40. Told
  // once per path, number 17 alone would appear 2^6 = 64 times.
  EXPECT_LT(errors.size(), 40u) << "each broken template's faults once per file:\n" << joined(errors);
  errors.clear();
  EXPECT_NE(content.loadTemplate(twice(16), errors), nullptr) << joined(errors);
}

}  // namespace
