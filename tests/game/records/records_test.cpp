// The level and hero records in content: read once, every fault named with the file, the
// record and the member, and the house ads quoting what the records say.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/records/game_records.h"
#include "kits/ads/house_ads.h"
#include "tests/game/support/game_runtime.h"

namespace {

using nlohmann::json;

// A level record that reads without a fault, so each case can spoil one member of it. The tests
// lean on its numbers: score 40 fills {score} in the description, and a group of 2 soldiers makes
// a rear of 3 too many. It has no boss, so a bossReach added by itself is already a fault.
json level(const std::string& name) {
  return {{"name", name},
          {"description", "Reach {score} points."},
          {"winMessage", "Won."},
          {"score", 40},
          {"seconds", 60},
          {"start", {0, -12}},
          {"group", {{"soldiers", 2}, {"robots", 0}, {"rear", 0}, {"firstRow", 28}, {"rowGap", 3.5}, {"across", 3.2},
                     {"robotGap", 6.5}, {"squadGap", 16}}},
          {"soldier", {{"health", 100}, {"damage", 0.01}}},
          {"sky", {{"top", "#102030"}, {"bottom", "#405060"}}}};
}

// The price is a parameter because the first hero in the file must cost 0, while later ones may be
// sold. The template path is one that Records writes.
json hero(const std::string& name, int price) {
  return {{"name", name}, {"price", price}, {"template", "templates/hero.json"}};
}

// The child "Rig" is what a hero's template must have. templates/bare.json leaves it out, for the
// case that expects its absence to be named.
const char* kHeroTemplate = R"({"object": {"name": "Hero", "children": [{"name": "Rig"}]}})";

// A started game runtime whose content folder holds the given records. Every file is written
// before start(), so whatever the services read as they are added is already in place.
struct Records : game_test::GameRuntime {
  // A null document means that the file is not written at all, which is different from a file with
  // an empty list. A default json() is null.
  Records(const json& levels, const json& heroes) {
    content.write("templates/hero.json", kHeroTemplate);
    content.write("templates/bare.json", R"({"object": {"name": "Bare"}})");
    // Both scenes that the default project lists exist, though empty, since validateAll is
    // expected to pass on a folder without records.
    for (const char* scene : {"scenes/a.json", "scenes/b.json"}) content.write(scene, R"({"objects": []})");
    if (!levels.is_null()) content.write("levels.json", levels.dump());
    if (!heroes.is_null()) content.write("heroes.json", heroes.dump());
    start();
  }
  // Needs the game's services, which the constructor's start() has added.
  const game::GameRecords& records() const { return *game::gameRecords(*rt); }
  // Level faults come first, then hero faults, one to a line. An empty string therefore means that
  // both files read without a fault, and a case can look for its text with one find.
  std::string faults() const {
    std::string all;
    for (auto& f : records().levelFaults()) all += f + "\n";
    for (auto& f : records().heroFaults()) all += f + "\n";
    return all;
  }
};

TEST(Records, ReadAsWrittenWithPlaceholdersFilledIn) {
  json levels = {{"levels", {level("Dock"), level("Mill")}}};
  levels["levels"][1]["boss"] = "Foreman";
  // {number} counts from 1 and {levels} is the length of the list, so this record at index 1 of 2
  // becomes "Level 2 of 2."
  levels["levels"][1]["ad"] = {{"title", "The Foreman"}, {"text", "Level {number} of {levels}."}};
  json heroes = {{"heroes", {hero("Ash", 0), hero("Birch", 700)}}};
  heroes["heroes"][1]["ad"] = {{"title", "Meet Birch"}, {"text", "For {price} coins."}};
  Records t(levels, heroes);
  ASSERT_EQ(t.faults(), "");
  const auto& r = t.records();
  ASSERT_EQ(r.levels().size(), 2u);
  // caption takes the index from 0 and shows it from 1: index 1 reads "Level 2".
  EXPECT_EQ(r.levels()[1].caption(1), "Level 2: Mill");
  EXPECT_EQ(r.levels()[0].objective(), "Reach 40 points.");
  EXPECT_EQ(r.levels()[1].boss, "Foreman");
  EXPECT_EQ(r.levels()[0].boss, "");
  EXPECT_FLOAT_EQ(r.levels()[0].group.rowGap, 3.5f);
  EXPECT_FLOAT_EQ(r.levels()[0].soldierDamage, 0.01f);
  ASSERT_EQ(r.heroes().size(), 2u);
  EXPECT_EQ(r.heroes()[1].price, 700);

  // The house ads: each hero's and level's own, in roster and level order.
  auto* ads = t.rt->service<kits::ads::HouseAds>();
  ASSERT_NE(ads, nullptr);
  // Heroes' ads come before levels' ads, and a record without an "ad" takes no place: Ash has
  // none, so Birch is 0, and Dock has none, so Mill's Foreman is 1.
  EXPECT_EQ(ads->creative(0).id, "Birch");
  EXPECT_EQ(ads->creative(0).body, "For 700 coins.");
  EXPECT_EQ(ads->creative(1).headline, "The Foreman");
  EXPECT_EQ(ads->creative(1).body, "Level 2 of 2.");
}

TEST(Records, AFolderWithoutThemHasNoLevelsAndNoHeroes) {
  // Braces are needed here: with parentheses, `Records t(json(), json())` would declare a function
  // instead of making an object.
  Records t{json(), json()};
  EXPECT_EQ(t.faults(), "");
  EXPECT_FALSE(t.records().hasLevelsFile());
  EXPECT_TRUE(t.records().levels().empty());
  EXPECT_TRUE(t.records().heroes().empty());
  std::vector<std::string> errors;
  // The streamed message is evaluated only when the check fails, so errors.front() is not reached
  // while the list is empty.
  EXPECT_TRUE(t.rt->content().validateAll(errors)) << errors.front();
}

// Each fault names the file, the record (by name where it has one) and the member.
TEST(Records, EveryFaultNamesTheFileTheRecordAndTheMember) {
  // edit gets both documents and changes what it needs. fault is looked for as a part of the whole
  // text, so it may leave out the file name at the front or the end of a long message.
  struct Case {
    const char* what;
    std::function<void(json& levels, json& heroes)> edit;
    std::string fault;
  } cases[] = {
      {"score 0", [](json& l, json&) { l["levels"][0]["score"] = 0; },
       "levels.json: level 'Dock' (/levels/0/score): must be a whole number from 1 to 100000 points, not 0"},
      {"seconds text", [](json& l, json&) { l["levels"][1]["seconds"] = "90"; },
       "level 'Mill' (/levels/1/seconds): must be a number from 1 to 3600 s, not \"90\""},
      {"no name", [](json& l, json&) { l["levels"][1].erase("name"); }, "level 2 (/levels/1/name): missing"},
      {"two of a name", [](json& l, json&) { l["levels"][1]["name"] = "Dock"; },
       "level 'Dock' (/levels/1/name): a second level of this name"},
      {"misspelt key", [](json& l, json&) { l["levels"][0]["scroe"] = 10; }, "level 'Dock' (/levels/0/scroe): unknown key"},
      {"start off the map", [](json& l, json&) { l["levels"][0]["start"] = {0, 5000}; },
       "level 'Dock' (/levels/0/start): must be [x, z] in m"},
      {"no enemies",
       [](json& l, json&) { l["levels"][0]["group"]["soldiers"] = 0; },
       "level 'Dock' (/levels/0/group): no soldiers and no robots"},
      {"second squad larger than the group", [](json& l, json&) { l["levels"][0]["group"]["rear"] = 3; },
       "level 'Dock' (/levels/0/group/rear): 3 soldiers in the second squad, but the group has 2"},
      {"group spacing 0", [](json& l, json&) { l["levels"][0]["group"]["rowGap"] = 0; },
       "(/levels/0/group/rowGap): must be a number above 0 and at most 50 m, not 0"},
      {"second squad's street not a point", [](json& l, json&) { l["levels"][0]["group"]["far"] = {5}; },
       "(/levels/0/group/far): must be [x, z] in m, each within 1000, not [5]"},
      {"second squad standing still", [](json& l, json&) { l["levels"][0]["group"]["farPace"] = 0; },
       "(/levels/0/group/farPace): must be a number above 0 and at most 20 m/s, not 0"},
      {"a super soldier's reach without one", [](json& l, json&) { l["levels"][0]["bossReach"] = 4; },
       "level 'Dock' (/levels/0/bossReach): a level without a \"boss\" has no super soldier to give it to"},
      {"soldier damage below 0", [](json& l, json&) { l["levels"][0]["soldier"]["damage"] = -1; },
       "(/levels/0/soldier/damage): must be a number from 0 to 100 per 1/60 s, not -1"},
      {"sky not a colour", [](json& l, json&) { l["levels"][0]["sky"]["top"] = "blue"; },
       "(/levels/0/sky/top): must be a colour \"#rrggbb\", not 'blue'"},
      {"placeholder of another record", [](json& l, json&) { l["levels"][0]["description"] = "Reach {price}."; },
       "(/levels/0/description): unknown placeholder '{price}' (this text takes {score})"},
      {"not a list", [](json& l, json&) { l = {{"level", json::array()}}; }, "levels.json: /: expected {\"levels\": [records…]}"},
      {"too many levels",
       [](json& l, json&) {
         // Adds 23 levels (i from 2 to 24) to the two there, giving 25, one more than the limit of
         // 24. Each has its own name, so no fault of repeated names mixes in.
         for (int i = 2; i < 25; ++i) l["levels"].push_back(level("L" + std::to_string(i)));
       },
       "levels.json: /levels: 25 records, more than the 24 the game lays out"},
      {"first hero sold", [](json&, json& h) { h["heroes"][0]["price"] = 10; },
       "heroes.json: hero 'Ash' (/heroes/0/price): the first hero is every player's own; its price must be 0, not 10"},
      {"template missing", [](json&, json& h) { h["heroes"][1]["template"] = "templates/none.json"; },
       "hero 'Birch' (/heroes/1/template): no file "},
      {"template without a look", [](json&, json& h) { h["heroes"][1]["template"] = "templates/bare.json"; },
       "templates/bare.json has no child \"Rig\""},
      {"hero ad's placeholder", [](json&, json& h) { h["heroes"][1]["ad"] = {{"title", "B"}, {"text", "{cost} coins"}}; },
       "hero 'Birch' (/heroes/1/ad/text): unknown placeholder '{cost}' (this text takes {price})"},
      {"two heroes of a name", [](json&, json& h) { h["heroes"][1]["name"] = "Ash"; },
       "hero 'Ash' (/heroes/1/name): a second hero of this name (names must differ)"},
  };
  // Both documents are built afresh for each case, so one edit can't carry over into the next. The
  // edit must come before Records, whose constructor writes the files.
  for (auto& c : cases) {
    json levels = {{"levels", {level("Dock"), level("Mill")}}};
    json heroes = {{"heroes", {hero("Ash", 0), hero("Birch", 700)}}};
    c.edit(levels, heroes);
    Records t(levels, heroes);
    const std::string faults = t.faults();
    // Only the presence of the wanted text is checked; further faults from the same edit are
    // allowed and show up in the failure message.
    EXPECT_NE(faults.find(c.fault), std::string::npos) << c.what << ": want '" << c.fault << "' in\n" << faults;
    // A file with a fault gives no records: nothing is played from half of it.
    const bool levelFault = c.fault.find("level") != std::string::npos && c.fault.find("hero") == std::string::npos;
    // Which list must be empty is worked out from the fault's text: "level" without "hero" means
    // the levels. The missing "Rig" fault has neither word and so falls to the heroes, where it
    // belongs. The text of a new case has to sort the same way.
    EXPECT_TRUE(levelFault ? t.records().levels().empty() : t.records().heroes().empty()) << c.what;
    // --validate lists the same faults.
    std::vector<std::string> errors;
    // The return value is not needed: the faults are looked for in the list itself.
    t.rt->content().validateAll(errors);
    std::string listed;
    for (auto& e : errors) listed += e + "\n";
    EXPECT_NE(listed.find(c.fault), std::string::npos) << c.what << "\n" << listed;
  }
}

}  // namespace
