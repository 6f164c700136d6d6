// A scripted "set" goes through the same codec as a scene file: ranges, tags and layers
// are checked, a refused value leaves the field as it was, and the component hears of a
// value that was written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/automation/script.h"
#include "engine/runtime/runtime.h"
#include "tests/support/temp_runtime.h"

using engine::Component;
using engine::TypeBuilder;
using nlohmann::json;

namespace {

// changes counts the hook calls, and levelSeen is overwritten by each one, so after several sets
// it holds what the last call read.
struct Gauge : Component {
  float level = 0.5f;
  std::vector<float> marks{0.25f};
  engine::LayerMask sees = engine::LayerMask::everything();
  engine::Tag badge;
  int changes = 0;
  float levelSeen = 0;  // what the hook read
  void onFieldsChanged() override {
    ++changes;
    levelSeen = level;
  }
  static void describe(TypeBuilder<Gauge>& t) {
    t.field("level", &Gauge::level, {.min = 0, .max = 1}).field("marks", &Gauge::marks, {.min = 0, .max = 1})
        .field("sees", &Gauge::sees).field("badge", &Gauge::badge);
  }
};

struct ScriptedSet : ::testing::Test {
  ScriptedSet() : t(R"({"scenes": ["a"], "tags": ["Player"], "layers": {"8": "Player", "9": "NPC"}})") {
    t.registry.add<Gauge>("Gauge");
    // The project names scene "a", so both its file and the Gauge type are put in place before
    // start().
    t.content.write("scenes/a.json", R"({"objects": [{"name": "G", "components": [{"type": "Gauge"}]}]})");
    t.start();
  }
  // Runs the steps as one script on the live runtime. A refused value is not fatal: ran stays true
  // and the refusal is listed under "errors". The check is an EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  json run(const std::vector<json>& steps) {
    auto r = engine::runScript(*t.rt, json{{"steps", steps}}.dump(), 1.0 / 60.0);
    EXPECT_TRUE(r.ran) << r.fatal;
    return json::parse(r.resultJson);
  }
  // The field may be a path into a container: "marks/0" writes one element of the vector, "marks"
  // replaces it whole.
  static json set(const std::string& field, json value) {
    return {{"set", {{"object", "G"}, {"component", "Gauge"}, {"field", field}, {"value", value}}}};
  }
  Gauge& gauge() { return *t.rt->world().findFirst<Gauge>(); }
  testing_support::TempRuntime t;
};

TEST_F(ScriptedSet, AWrittenValueReachesTheHookAfterItIsInPlace) {
  // Four sets on the same component must give four hook calls, one per written value, not one per
  // script. The layers are named in the opposite order to the expected mask, since a mask has no
  // order.
  json r = run({set("level", 0.75), set("marks/0", 1), set("sees", json::array({"NPC", "Player"})), set("badge", "Player")});
  EXPECT_TRUE(r["errors"].empty()) << r.dump(2);
  EXPECT_EQ(gauge().changes, 4);
  EXPECT_FLOAT_EQ(gauge().levelSeen, 0.75f);
  EXPECT_FLOAT_EQ(gauge().marks[0], 1.0f);
  EXPECT_EQ(gauge().sees, t.rt->content().project().layerMask({"Player", "NPC"}));
  EXPECT_EQ(gauge().badge, "Player");
}

TEST_F(ScriptedSet, RefusedValuesLeaveTheFieldAndTheHookAlone) {
  const std::string huge(100000, 'q');
  // In the second step 0.5 is valid and -1 is not. The array is refused as a whole, so marks must
  // stay {0.25} and not become {0.5}. Refusals do not stop the script: the dump step still runs,
  // and its result is dumps[0] because dumps are numbered apart from the other steps.
  json r = run({set("level", 1.5), set("marks", json::array({0.5, -1})), set("sees", json::array({"Water"})),
                set("badge", huge),
                {{"dump", {{"fields", json::array({{{"object", "G"}, {"component", "Gauge"}, {"field", "sees"}}})}}}}});
  ASSERT_EQ(r["errors"].size(), 4u) << r.dump(2);
  EXPECT_EQ(r["errors"][0]["message"], "level: 1.5 is out of range (0 to 1)");
  EXPECT_EQ(r["errors"][1]["message"], "marks/1: -1 is out of range (0 to 1)");
  EXPECT_EQ(r["errors"][2]["message"], "sees/0: unknown layer 'Water' (not among the layers in project.json)");
  const std::string badge = r["errors"][3]["message"];
  // rfind with position 0 can match at the start alone, so this is a "starts with" test.
  EXPECT_EQ(badge.rfind("badge: unknown tag 'qqq", 0), 0u) << badge.substr(0, 200);
  EXPECT_LT(badge.size(), 200u) << "the value is echoed shortened";
  EXPECT_EQ(gauge().changes, 0);
  EXPECT_FLOAT_EQ(gauge().level, 0.5f);
  EXPECT_EQ(gauge().marks, std::vector<float>{0.25f});
  // A mask reads back by layer name.
  EXPECT_EQ(r["dumps"][0]["fields"][0]["value"], "Everything");
  // The names go in as Player, Default and come back as Default, Player, so the dump is rebuilt
  // from the mask and does not keep the written order. Default is accepted although the project
  // declares just layers 8 and 9.
  json back = run({set("sees", json::array({"Player", "Default"})),
                   {{"dump", {{"fields", json::array({{{"object", "G"}, {"component", "Gauge"}, {"field", "sees"}}})}}}}});
  EXPECT_EQ(back["dumps"][0]["fields"][0]["value"], json::array({"Default", "Player"}));
}

}  // namespace
