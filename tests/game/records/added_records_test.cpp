// Adding a level and a hero is one record each (and a template for the hero's look): a copy
// of the shipped content gets a ninth level and a fifth hero, the scene and picture
// generators run on it, and the game offers both, from the menu to the level. A record
// edited without running the generators is a fault --validate names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "game/autoplay/auto_player.h"
#include "game/autoplay/autoplay_session.h"
#include "game/flow/objective_controller.h"
#include "game/menus/hero_manager.h"
#include "game/menus/ui_manager.h"
#include "game/records/game_records.h"
#include "kits/ads/house_ads.h"
#include "tests/game/flow/shipped_game.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json readFile(const fs::path& file) { return json::parse(std::ifstream(file)); }
void writeFile(const fs::path& file, const json& j) { std::ofstream(file) << j.dump(1) << "\n"; }

// A copy of the shipped content, and the game started on it.
struct ContentCopy {
  ContentCopy() { fs::copy(ROARSTRIKE_CONTENT_DIR, content.path(), fs::copy_options::recursive); }
  std::unique_ptr<engine::Runtime> start() { return game.start(content.path()); }

  testing_support::TempDir content;
  game_test::ShippedGame game;
};

// The shipped content with one more level and one more hero, its scenes and pictures
// made again by the generators.
struct AddedRecords : ContentCopy {
  AddedRecords() {
    json levels = readFile(content.path() / "levels.json");
    levels["levels"].push_back({
        {"name", "Ferry Pier"},
        {"description", "Soldiers hold the ferry pier. Score {score} points before the boats leave."},
        {"winMessage", "The ferries run again."},
        {"score", 120},
        {"seconds", 150},
        {"start", {-64, -10}},
        {"group", {{"soldiers", 5}, {"robots", 1}, {"rear", 2}, {"firstRow", 28}, {"rowGap", 3.5}, {"across", 3.2},
                   {"robotGap", 6.5}, {"squadGap", 16}}},
        {"soldier", {{"health", 120}, {"damage", 0.012}}},
        {"sky", {{"top", "#102a40"}, {"bottom", "#e08a3c"}}},
    });
    writeFile(content.path() / "levels.json", levels);

    // The hero's look: a template of its own (here another hero's, renamed and recoloured).
    json look = readFile(content.path() / "templates/heroes/tessa.json");
    look["object"]["name"] = "Fenwick";
    for (auto& child : look["object"]["children"])
      if (child["name"] == "Rig") child["overrides"][""]["MeshRenderer[1]"]["material"]["baseColour"] = "#8f2f5a";
    writeFile(content.path() / "templates/heroes/fenwick.json", look);
    json heroes = readFile(content.path() / "heroes.json");
    heroes["heroes"].push_back({{"name", "Fenwick"},
                                {"price", 2500},
                                {"template", "templates/heroes/fenwick.json"},
                                {"ad", {{"title", "Fenwick rows in"}, {"text", "Yours for {price} coins."}}}});
    writeFile(content.path() / "heroes.json", heroes);

    for (const char* tool : {"shell_scenes.py", "level_pictures.py"}) {
      const std::string command = std::string("python3 '") + ROARSTRIKE_SOURCE_DIR + "/tools/scenes/" + tool +
                                  "' --content '" + content.path().string() + "'";
      generated = generated && std::system(command.c_str()) == 0;
    }
  }
  bool generated = true;
};

TEST(AddedRecords, ANinthLevelAndAFifthHeroAreOneRecordEach) {
  AddedRecords t;
  ASSERT_TRUE(t.generated) << "the generators ran on " << t.content.path();
  auto rt = t.start();
  std::vector<std::string> errors;
  EXPECT_TRUE(rt->content().validateAll(errors)) << errors.front();
  const auto* records = game::gameRecords(*rt);
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records->levels().size(), 9u);
  EXPECT_EQ(records->heroes().size(), 5u);
  EXPECT_TRUE(fs::is_regular_file(t.content.path() / "ui/levels/level9.png"));

  // The menu: a ninth level button, a fifth hero in the shop at its price, and its house ad.
  ASSERT_TRUE(rt->scenes().loadNow("mainMenu"));
  auto* menu = rt->world().findFirst<game::uiManager>(true);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->levelButtons.size(), 9u);
  EXPECT_EQ(menu->levelButtons[8]->object().name(), "Level 9");
  auto* shop = rt->world().findFirst<game::heroManager>(true);
  ASSERT_NE(shop, nullptr);
  ASSERT_EQ(shop->characters.size(), 5u);
  EXPECT_EQ(shop->characters[4].charString, "Fenwick");
  EXPECT_EQ(shop->characters[4].charCost, 2500);
  EXPECT_NE(rt->world().find("Fenwick Preview", true), nullptr);
  auto* ads = rt->service<kits::ads::HouseAds>();
  ASSERT_NE(ads, nullptr);
  bool advertised = false;
  for (int i = 0; i < 8; ++i)
    advertised = advertised || (ads->creative(i).id == "Fenwick" && ads->creative(i).body == "Yours for 2500 coins.");
  EXPECT_TRUE(advertised) << "the house ads quote the new hero's price";

  // The level: the bot takes the ninth level with the fifth hero, as --autoplay 9 --hero 5.
  EXPECT_EQ(game::checkAutoplayLevel(*rt, 9), "");
  EXPECT_NE(game::checkAutoplayLevel(*rt, 10).find("the levels are 1 to 9"), std::string::npos);
  std::string error;
  ASSERT_NE(game::startAutoplay(*rt, 9, 4, error), nullptr) << error;
  for (int f = 0; f < 90; ++f) rt->frame(1.0 / 60);
  auto* objective = rt->world().findFirst<game::objectiveController>(true);
  ASSERT_NE(objective, nullptr);
  EXPECT_EQ(objective->objectiveIndex, 8);
  ASSERT_EQ(objective->objClass.size(), 9u);
  EXPECT_EQ(objective->objClass[8].lvlDisc, "Level 9: Ferry Pier");
  EXPECT_EQ(objective->objClass[8].objectiveDisc, "Soldiers hold the ferry pier. Score 120 points before the boats leave.");
  EXPECT_EQ(objective->objClass[8].levelSprite.path, "ui/levels/level9.png");
  engine::SceneObject* hero = rt->world().find("Fenwick", true);
  engine::SceneObject* start = rt->world().find("Start Point 9", true);
  ASSERT_TRUE(hero && start);
  EXPECT_TRUE(hero->activeInHierarchy());
  EXPECT_NEAR(hero->transform().position().x, -64, 0.5);
  EXPECT_NEAR(hero->transform().position().z, -10, 0.5);
  engine::SceneObject* group = rt->world().find("Group 9", true);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->activeSelf());
  EXPECT_FALSE(rt->world().find("Group 8", true)->activeSelf());
  EXPECT_EQ(group->children().size(), 6u) << "five soldiers and a robot";
}

// The records are the one source: a level or a hero edited there but not built into the
// scenes is named by --validate with the scene, the field and the record. The scene itself
// still loads, so a copy edited for a test plays as edited.
TEST(AddedRecords, ARecordEditedWithoutTheGeneratorIsAFaultValidateNames) {
  ContentCopy t;
  json levels = readFile(t.content.path() / "levels.json");
  levels["levels"][2]["score"] = 120;
  levels["levels"][4]["start"] = {32, 12};
  levels["levels"][6]["soldier"]["damage"] = 0.02;
  writeFile(t.content.path() / "levels.json", levels);
  json heroes = readFile(t.content.path() / "heroes.json");
  heroes["heroes"][3]["price"] = 2000;
  writeFile(t.content.path() / "heroes.json", heroes);
  auto rt = t.start();
  std::vector<std::string> errors;
  EXPECT_FALSE(rt->content().validateAll(errors));
  std::string listed;
  for (auto& e : errors) listed += e + "\n";
  const std::string levelsFile = t.content.path().string() + "/levels.json";
  const std::string heroesFile = t.content.path().string() + "/heroes.json";
  const std::string regenerate = "; run python3 tools/scenes/shell_scenes.py to build the scenes from the records";
  for (const std::string& fault : std::vector<std::string>{
           "scenes/env.json: object 'objectiveController': objectiveController/objClass/2/maxScores: 100, but level "
           "'Old Town' in " + levelsFile + " says 120" + regenerate,
           "scenes/env.json: object 'objectiveController': objectiveController/objClass/2/objectiveDisc: 'New: a robot guards",
           "scenes/env.json: object 'heroManager': heroManager/playerPos/4: start point 'Start Point 5' at (-32, 24), but "
           "level 'Rail Yard' in " + levelsFile + " starts at (32, 12)" + regenerate,
           "scenes/env.json: object 'Soldier 7.1': enemyAI/enemyParameter/damage: 0.028, but level 'Power Station' in " +
               levelsFile + " says 0.02" + regenerate,
           "scenes/mainMenu.json: object 'heroManager': heroManager/characters/3/charCost: 3000, but hero 'Nightreed' in " +
               heroesFile + " costs 2000" + regenerate,
           "scenes/env.json: object 'heroManager': heroManager/characters/3/charCost: 3000",
       })
    EXPECT_NE(listed.find(fault), std::string::npos) << fault << "\nin\n" << listed;
  EXPECT_TRUE(rt->scenes().loadNow("env")) << "a load checks the scene on its own";
}

// The shipped level pictures are drawn by the game and stamped with their records: running
// the picture generator keeps each one whose record is unchanged and paints a stand-in for a
// record it has no street for (the ninth level's); a record edited after its street was
// drawn fails the check until the pictures are made again.
TEST(AddedRecords, ALevelPictureIsKeptWhileItsRecordIsTheOneItWasDrawnFrom) {
  AddedRecords t;
  ASSERT_TRUE(t.generated);
  const auto bytes = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const fs::path shipped = fs::path(ROARSTRIKE_CONTENT_DIR) / "ui/levels", copy = t.content.path() / "ui/levels";
  for (int n = 1; n <= 8; ++n) {
    const std::string name = "level" + std::to_string(n) + ".png";
    EXPECT_EQ(bytes(copy / name), bytes(shipped / name)) << name << " kept";
  }
  EXPECT_FALSE(bytes(copy / "level9.png").empty()) << "a stand-in for the new record";

  const std::string check = std::string("python3 '") + ROARSTRIKE_SOURCE_DIR + "/tools/scenes/level_pictures.py' --content '" +
                            t.content.path().string() + "' --check >/dev/null 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << "as the generator left it";
  json levels = readFile(t.content.path() / "levels.json");
  levels["levels"][1]["seconds"] = 99;
  writeFile(t.content.path() / "levels.json", levels);
  EXPECT_NE(std::system(check.c_str()), 0) << "level 2's record changed after its street was drawn";
}

}  // namespace
