// Saved progress read back by the shipped game: coins that cannot wrap or be written over
// when unreadable, saved state pulled back to the shipped levels and heroes, and a save
// that fails told on screen once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/common/saved_keys.h"
#include "game/common/saved_progress.h"
#include "game/menus/hero_manager.h"
#include "game/menus/ui_manager.h"
#include "tests/game/flow/shipped_game.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

int linesWith(const engine::Log& log, std::string_view needle) {
  int n = 0;
  for (const auto& line : log.lines()) n += line.find(needle) != std::string::npos;
  return n;
}

std::string fileText(const fs::path& path) {
  std::stringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

TEST(SavedProgress, CoinsAreAddedWithoutWrappingAndNeverOverWhatCannotBeRead) {
  struct Case {
    const char* name;
    std::string coins;  // the value's text in prefs.json ("" : no key)
    std::int64_t amount;
    std::string after;  // the value's text once credited
    bool refused;
  };
  const Case cases[] = {
      {"plain", "100", 60, "160", false},
      {"no balance yet", "", 60, "60", false},
      {"near the top", "2147483600", 60, "2147483647", false},
      {"at the top", "2147483647", kMax, "2147483647", false},
      {"a loss of score stops at 0", "30", -100, "0", false},
      {"beyond int32", "9999999999", 60, "9999999999", true},
      {"beyond a double", "1e400", 60, "1e400", true},
      {"fraction", "1.5", 60, "1.5", true},
      {"null", "null", 60, "null", true},
      {"object", R"({"gold": 1})", 60, R"({"gold": 1})", true},
      {"text", R"("lots")", 60, R"("lots")", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_test::ShippedGame g;
    g.data.write("prefs.json",
                 "{\"format\": 1, \"values\": {" + (c.coins.empty() ? "" : "\"coins\": " + c.coins + ", ") + "\"level\": 1}}");
    auto rt = g.start();
    auto& prefs = rt->prefs();
    const std::string why = game::creditCoins(prefs, "coins", c.amount);
    EXPECT_EQ(why.empty(), !c.refused) << why;
    if (c.refused) EXPECT_NE(why.find("'coins' in " + prefs.file().string()), std::string::npos) << why;
    ASSERT_TRUE(prefs.save());
    EXPECT_NE(fileText(prefs.file()).find("\"coins\": " + c.after), std::string::npos) << fileText(prefs.file());
    EXPECT_EQ(prefs.getInt("level"), 1);
  }
  EXPECT_EQ(game::addSaturated(std::numeric_limits<std::int32_t>::min(), -1), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(game::addSaturated(kMax, -kMax), 0);
}

// A missing key is seeded and saved at once; a present one, even a value the store could
// not read, is read and left as it is.
TEST(SavedProgress, ReadOrSeedWritesOnlyAMissingKey) {
  game_test::ShippedGame g;
  g.data.write("prefs.json", R"({"format": 1, "values": {"level": 3, "coins": "lots"}})");
  auto rt = g.start();
  auto& prefs = rt->prefs();
  bool seeded = true;
  EXPECT_EQ(game::readOrSeed(prefs, game::kSavedLevel.key, 5, &seeded), 3);
  EXPECT_FALSE(seeded);
  EXPECT_EQ(game::readOrSeed(prefs, game::kSavedTotalLevel.key, 2, &seeded), 2);
  EXPECT_TRUE(seeded);
  game::readOrSeed(prefs, game::kSavedCoins.key, 7);
  EXPECT_EQ(prefs.getString(game::kSavedCoins.key), "lots");
  engine::Log quiet;
  quiet.setEcho(false);
  const engine::Prefs onDisk(quiet, g.data.path());
  EXPECT_EQ(onDisk.getInt(game::kSavedTotalLevel.key), 2) << "the seed is saved at once";
}

// The shop's two writers of the balance, in the shipped menu: the video reward adds with
// saturation, and neither it nor a purchase writes over a balance that cannot be read.
TEST(SavedProgress, TheShopsRewardAndPurchaseKeepTheBalanceWhole) {
  struct Case {
    const char* name;
    std::string coins;        // in prefs.json
    std::string afterReward;  // 1000 coins credited
    std::string afterBuying;  // Tessa Vale, 500 coins, bought after the reward
  };
  const Case cases[] = {
      {"plain", "100", "1100", "600"},
      {"near the top", "2147483000", "2147483647", "2147483147"},
      {"beyond int32", "9999999999", "9999999999", "9999999999"},
      {"text", R"("lots")", R"("lots")", R"("lots")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_test::ShippedGame g;
    g.data.write("prefs.json", "{\"format\": 1, \"values\": {\"coins\": " + c.coins + "}}");
    auto rt = g.start();
    ASSERT_TRUE(rt->scenes().loadNow("mainMenu"));
    for (int i = 0; i < 3; ++i) rt->frame(1.0 / 60);
    auto saved = [&] {
      rt->prefs().save();
      const std::string text = fileText(rt->prefs().file());
      const auto at = text.find("\"coins\": ");
      return at == std::string::npos ? text : text.substr(at + 9, text.find_first_of(",\n", at) - at - 9);
    };
    rt->world().findFirst<game::uiManager>()->creditVideoReward();
    EXPECT_EQ(saved(), c.afterReward);
    auto* roster = rt->world().findFirst<game::heroManager>();
    roster->previewCharacter(1);
    roster->purchase();
    EXPECT_EQ(saved(), c.afterBuying);
    EXPECT_EQ(rt->prefs().getString("Tessa Vale"), c.coins == c.afterBuying ? "false" : "purchased");
  }
}

// The main menu and the level scene read saved numbers that an edit or an old bug may
// have left anywhere; each is pulled back to what the game ships and the log says so.
TEST(SavedProgress, SavedStateOutsideTheShippedLevelsAndHeroesIsClampedAndSaid) {
  struct Case {
    const char* name;
    const char* scene;
    std::string values;  // prefs.json's members
    int level, totallevel, selectedHero, coins;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"level at int max unlocks nothing more", "mainMenu", R"("level": 2147483647, "totallevel": 0)", 7, 7, 0, 0,
       {"Saved 'level' was 2147483647, outside 0 to 7; set it to 7."}},
      {"both below 0 and beyond", "mainMenu", R"("level": -3, "totallevel": 2147483647)", 0, 7, 0, 0,
       {"Saved 'level' was -3, outside 0 to 7; set it to 0.", "Saved 'totallevel' was 2147483647, outside 0 to 7; set it to 7."}},
      // Back to the first hero, the one every player owns, not to a hero they may not have.
      {"a hero past the roster", "mainMenu", R"("level": 0, "totallevel": 0, "selectedHero": 99)", 0, 0, 0, 0,
       {"Saved 'selectedHero' was 99, outside 0 to 3; set it to 0."}},
      {"a hero below 0", "env", R"("level": 2, "selectedHero": -1, "Grimhold": "purchased")", 2, -1, 0, 0,
       {"Saved 'selectedHero' was -1, outside 0 to 3; set it to 0."}},
      {"negative coins from the old overflow", "mainMenu", R"("coins": -2147483616)", 0, 0, 0, 0,
       {"Saved 'coins' was -2147483616, outside 0 to 2147483647; set it to 0."}},
      {"negative coins in the level", "env", R"("level": 0, "coins": -5)", 0, -1, 0, 0,
       {"Saved 'coins' was -5, outside 0 to 2147483647; set it to 0."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_test::ShippedGame g;
    g.data.write("prefs.json", "{\"format\": 1, \"values\": {" + c.values + "}}");
    auto rt = g.start();
    ASSERT_TRUE(rt->scenes().loadNow(c.scene));
    for (int i = 0; i < 3; ++i) rt->frame(1.0 / 60);
    auto& prefs = rt->prefs();
    EXPECT_EQ(prefs.getInt("level"), c.level);
    if (c.totallevel >= 0) EXPECT_EQ(prefs.getInt("totallevel"), c.totallevel);
    EXPECT_EQ(prefs.getInt("selectedHero"), c.selectedHero);
    EXPECT_EQ(prefs.getInt("coins", 0), c.coins);
    for (const std::string& line : c.said) EXPECT_EQ(linesWith(rt->log(), line), 1) << line;
    if (std::string(c.scene) == "mainMenu") {
      // Only the levels up to the unlocked one can be chosen.
      for (int i = 0; i < 8; ++i) {
        auto* b = rt->world().find("Level " + std::to_string(i + 1), true)->getComponent<engine::Button>();
        EXPECT_EQ(b->interactable, i <= c.totallevel) << "level button " << i + 1;
      }
    }
    engine::Log quiet;
    quiet.setEcho(false);
    const engine::Prefs onDisk(quiet, g.data.path());
    EXPECT_EQ(onDisk.getInt("level"), c.level) << "the clamped values are saved";
    EXPECT_EQ(onDisk.getInt("selectedHero"), c.selectedHero);
  }
}

TEST(SavedProgress, AFailedSaveIsToldOnScreenOnceWithItsReason) {
  game_test::ShippedGame g;
  fs::create_directories(g.data.path() / "prefs.json.tmp");  // where the save writes first
  auto rt = g.start();
  ASSERT_TRUE(rt->scenes().loadNow("mainMenu"));
  for (int i = 0; i < 3; ++i) rt->frame(1.0 / 60);
  auto* strip = rt->world().find("saveWarningText", true);
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->activeInHierarchy()) << "the menu's first save failed";
  const std::string shown = strip->getComponent<engine::Text>()->text;
  EXPECT_NE(shown.find("could not be saved"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Is a directory"), std::string::npos) << shown;
  for (int i = 0; i < 9 * 60; ++i) rt->frame(1.0 / 60);
  EXPECT_FALSE(strip->activeInHierarchy()) << "the strip goes after a few seconds";

  // The level's own saves fail too: the player has been told already.
  ASSERT_TRUE(rt->scenes().loadNow("env"));
  for (int i = 0; i < 120; ++i) rt->frame(1.0 / 60);
  EXPECT_GT(linesWith(rt->log(), "prefs: cannot save"), 1) << "every save tries again";
  EXPECT_FALSE(rt->world().find("saveWarningText", true)->activeInHierarchy());
  EXPECT_EQ(linesWith(rt->log(), "Told the player: "), 1);

  // Saving works again, then fails again: that is told afresh.
  fs::remove(g.data.path() / "prefs.json.tmp");
  rt->prefs().setInt("coins", 5);
  ASSERT_TRUE(rt->prefs().save());
  fs::create_directories(g.data.path() / "prefs.json.tmp");
  rt->prefs().setInt("coins", 6);
  EXPECT_FALSE(rt->prefs().save());
  rt->frame(1.0 / 60);
  EXPECT_TRUE(rt->world().find("saveWarningText", true)->activeInHierarchy());
  EXPECT_EQ(linesWith(rt->log(), "Told the player: "), 2);
}

}  // namespace
