#pragma once
// The levels and the heroes, each written once as a named record in content: levels.json
// ({"levels": [...]}, in play order) and heroes.json ({"heroes": [...]}, in roster order).
// The scene generator (tools/scenes) builds the menu and level scenes from them; the game
// reads them for what no scene says (how many levels there are, what the house ads quote)
// and refuses a scene that no longer agrees with them, so a record edited without running
// the generator is a fault, not a level played from stale numbers. A content folder
// without the files has no levels and no heroes (test folders).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/service.h"

namespace engine {
class Content;
class Runtime;
}

namespace game {

// One of our own house ads. In its text "{price}" is the hero's price, "{number}" the
// level's number and "{levels}" how many levels there are.
struct AdRecord {
  std::string title, text;
};

struct LevelRecord {
  std::string name;         // distinct; the caption is "Level <number>: <name>"
  std::string description;  // the objective; "{score}" in it is the score to reach
  std::string winMessage;
  std::int32_t score = 0;  // to reach
  float seconds = 0;       // the countdown
  float startX = 0, startZ = 0;  // the hero's start point on the city's roads, m
  struct Group {                 // met down the road from the start point
    std::int32_t soldiers = 0, robots = 0, rear = 0;  // rear: of the soldiers, a second squad further on
    float firstRow = 0, rowGap = 0, across = 0, robotGap = 0, squadGap = 0;  // m
    float spacing = 0;  // m: the soldiers in single file this far apart; 0: in pairs
    // The second squad on another street instead ("far": [x, z] on a road), walking in at
    // farPace m/s (0: the soldier's own pace).
    bool far = false;
    float farX = 0, farZ = 0, farPace = 0;
  } group;
  float soldierHealth = 0;  // each soldier's full health
  float soldierDamage = 0;  // what a soldier's hit costs the hero per 1/60 s of fire
  std::string boss;         // the super soldier's name, brought in at the score; "" for none
  float bossHealth = 0;     // its full health; 0: its template's
  float bossReach = 0;      // m: the reach of its charged blow, shown by its danger disc; 0: its template's
  std::string skyTop, skyBottom;  // "#rrggbb": the sky of the level's picture
  std::optional<AdRecord> ad;

  // `index` counts from 0.
  std::string caption(std::size_t index) const;
  std::string objective() const;  // the description with the score filled in
};

struct HeroRecord {
  std::string name;         // distinct; also the hero's own key in the saved progress
  std::int32_t price = 0;   // coins; the first hero is every player's own and costs 0
  std::string look;         // "template": the hero's template, whose "Rig" child the shop shows
  std::optional<AdRecord> ad;
};

// The most levels the level selection's grid lays out.
inline constexpr std::size_t kMaxLevels = 24;

class GameRecords {
 public:
  static constexpr const char* kLevelsFile = "levels.json";
  static constexpr const char* kHeroesFile = "heroes.json";

  // Reads both files; their faults are kept, and a file with any fault gives no records.
  explicit GameRecords(const engine::Content& content);

  const std::vector<LevelRecord>& levels() const { return levels_; }
  const std::vector<HeroRecord>& heroes() const { return heroes_; }
  // "content/levels.json: level 'Old Town' (/levels/2/score): must be …", one per fault.
  const std::vector<std::string>& levelFaults() const { return levelFaults_; }
  const std::vector<std::string>& heroFaults() const { return heroFaults_; }
  // Whether the file is there (faults or not).
  bool hasLevelsFile() const { return hasLevels_; }
  bool hasHeroesFile() const { return hasHeroes_; }
  // How messages name the two files ("content/levels.json").
  const std::string& levelsShown() const { return levelsShown_; }
  const std::string& heroesShown() const { return heroesShown_; }

 private:
  std::vector<LevelRecord> levels_;
  std::vector<HeroRecord> heroes_;
  std::vector<std::string> levelFaults_, heroFaults_;
  bool hasLevels_ = false, hasHeroes_ = false;
  std::string levelsShown_, heroesShown_;
};

// The records as the runtime holds them. Shared: a scene prepared in the background is
// checked against them and may finish after the services are gone.
class RecordsService : public engine::Service {
 public:
  explicit RecordsService(std::shared_ptr<const GameRecords> records) : records_(std::move(records)) {}
  const std::shared_ptr<const GameRecords>& records() const { return records_; }

 private:
  std::shared_ptr<const GameRecords> records_;
};

// The runtime's records, or null when the game's services were not added.
const GameRecords* gameRecords(const engine::Runtime& rt);

// One file each; false (and nothing in `out`) when it is missing. Faults go to `faults`.
bool readLevelRecords(const engine::Content& content, std::vector<LevelRecord>& out, std::vector<std::string>& faults);
bool readHeroRecords(const engine::Content& content, std::vector<HeroRecord>& out, std::vector<std::string>& faults);

// `text` with each "{key}" of `values` replaced by its value.
std::string filledIn(std::string text, const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace game
