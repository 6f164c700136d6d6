/*
 * Finds disagreements in a level scene and adds each as a line of text to the caller's error list,
 * without changing the scene. One check compares the scene with itself: level records, enemy
 * groups, start points and the city's ground. The other compares it with the game records. Both
 * collect components from the whole object tree and report through a small callback that puts the
 * scene file and object name in front. The level index joins everything: record i, group i and
 * start point i belong together.
 */
#include "game/flow/level_checks.h"

#include <cmath>
#include <functional>

#include "engine/scene/content.h"
#include "engine/scene/quoted.h"
#include "game/enemies/char_health.h"
#include "game/enemies/enemy_ai.h"
#include "game/flow/enemy_groups.h"
#include "game/flow/objective_controller.h"
#include "game/menus/hero_manager.h"
#include "game/records/game_records.h"
#include "kits/city/city_generator.h"

namespace game {

namespace {

// Walks the trees with an explicit stack. The last root and the last child come off first, so
// results are not in scene order; the callers here only loop over them or take the front of a list
// of one. Roots and children must not be null.
template <class T>
std::vector<const T*> allIn(const std::vector<engine::SceneObject*>& roots) {
  std::vector<const T*> out;
  std::vector<const engine::SceneObject*> todo(roots.begin(), roots.end());
  while (!todo.empty()) {
    const engine::SceneObject* o = todo.back();
    todo.pop_back();
    for (auto* c : o->getComponents<T>()) out.push_back(c);
    for (auto* ch : o->children()) todo.push_back(ch);
  }
  return out;
}

std::string n(double v) { return engine::shortNumber(v); }

constexpr const char* kRegenerate = "; run python3 tools/scenes/shell_scenes.py to build the scenes from the records";

using Fault = std::function<void(const engine::SceneObject&, const std::string&)>;

// The scene's level records, start points and groups as content/levels.json says.
void compareLevels(const objectiveController& c, const std::vector<const heroManager*>& heroes,
                   const GameRecords& records, const std::string& levelsFile, const Fault& fault) {
  const auto& levels = records.levels();
  const std::size_t count = c.objClass.size();
  // An empty list has two causes, no file or a file with faults, and the message tells them apart.
  // Either way there is nothing to compare, so one fault stands for all levels.
  if (levels.empty()) {
    fault(c.object(), "objectiveController/objClass: " + std::to_string(count) + " level records, but " +
                          (records.hasLevelsFile() ? levelsFile + " has faults (./play --validate lists them)"
                                                   : "there is no " + levelsFile + " to say what they are"));
    return;
  }
  // Stopping here lets the loop below index objClass and levels with the same i. With 9 records
  // against 10 levels, comparing by position could also blame the levels after the missing one.
  if (count != levels.size()) {
    fault(c.object(), "objectiveController/objClass: " + std::to_string(count) + " level records, but " + levelsFile +
                          " holds " + std::to_string(levels.size()) + kRegenerate);
    return;
  }
  const enemyContainer* holder = c.enemyHolder.get();
  for (std::size_t i = 0; i < count; ++i) {
    const auto& scene = c.objClass[i];
    const LevelRecord& level = levels[i];
    const std::string where = "objectiveController/objClass/" + std::to_string(i) + "/";
    auto differs = [&](const std::string& field, const std::string& has, const std::string& record) {
      fault(c.object(), where + field + ": " + has + ", but level '" + level.name + "' in " + levelsFile + " says " +
                            record + kRegenerate);
    };
    auto q = [](const std::string& s) { return engine::shortQuote(s); };
    if (scene.lvlDisc != level.caption(i)) differs("lvlDisc", q(scene.lvlDisc), q(level.caption(i)));
    if (scene.objectiveDisc != level.objective()) differs("objectiveDisc", q(scene.objectiveDisc), q(level.objective()));
    if (scene.winMessage != level.winMessage) differs("winMessage", q(scene.winMessage), q(level.winMessage));
    if (scene.maxScores != level.score) differs("maxScores", n(scene.maxScores), n(level.score));
    if (scene.maxTime != level.seconds) differs("maxTime", n(scene.maxTime) + " s", n(level.seconds) + " s");
    const engine::SceneObject* boss = scene.superSoldier.get();
    // Both the flag and the reference must be set for a boss to count, so a flag with an empty
    // reference compares as no boss.
    const std::string bossName = scene.hasSuperSoldier && boss ? boss->name() : "";
    if (bossName != level.boss)
      differs("superSoldier", bossName.empty() ? "none" : q(bossName), level.boss.empty() ? "none" : q(level.boss));
    // A holder with fewer groups than records is passed over here; checkLevelScene reports the
    // unequal counts.
    if (holder && i < holder->object().children().size()) {
      const engine::SceneObject& group = *holder->object().children()[i];
      // The boss is one more child of the group, and the bool adds as 0 or 1: 6 soldiers, 2 robots
      // and a named boss make 9.
      const std::size_t want = static_cast<std::size_t>(level.group.soldiers + level.group.robots) + !level.boss.empty();
      if (group.children().size() != want)
        fault(group, std::to_string(group.children().size()) + " in the group, but level '" + level.name + "' in " +
                         levelsFile + " has " + std::to_string(want) + kRegenerate);
      // The soldiers' numbers, the first one that differs (they are all made alike).
      for (const engine::SceneObject* m : group.children()) {
        const auto* ai = m->getComponent<enemyAI>();
        const auto* health = m->getComponent<CharHealth>();
        if (!ai || !health || ai->enemyType != enemyAI::enemyTypes::humanoid) continue;
        // Damage is tested before health, so a soldier that differs in both is reported for damage
        // alone, and for health once the damage agrees. An empty string means that both match.
        const std::string was = ai->enemyParameter.damage != level.soldierDamage
                                    ? "enemyAI/enemyParameter/damage: " + n(ai->enemyParameter.damage) + ", but level '" +
                                          level.name + "' in " + levelsFile + " says " + n(level.soldierDamage)
                                : health->maxHealth != level.soldierHealth
                                    ? "CharHealth/maxHealth: " + n(health->maxHealth) + ", but level '" + level.name +
                                          "' in " + levelsFile + " says " + n(level.soldierHealth)
                                    : "";
        if (!was.empty()) {
          fault(*m, was + kRegenerate);
          break;
        }
      }
    }
    for (const heroManager* h : heroes) {
      // A roster may have fewer start points than levels, or an empty slot; both give null and are
      // skipped.
      const engine::SceneObject* start = i < h->playerPos.size() ? h->playerPos[i].get() : nullptr;
      if (!start) continue;
      const engine::Vec3 at = start->transform().position();
      // Only x and z are compared, so height does not matter here. The tolerance of 0.001 lets
      // float rounding through: 12.0004 matches a record of 12, 12.002 does not.
      if (std::abs(at.x - level.startX) > 1e-3f || std::abs(at.z - level.startZ) > 1e-3f)
        fault(h->object(), "heroManager/playerPos/" + std::to_string(i) + ": start point '" + start->name() + "' at (" +
                               n(at.x) + ", " + n(at.z) + "), but level '" + level.name + "' in " + levelsFile +
                               " starts at (" + n(level.startX) + ", " + n(level.startZ) + ")" + kRegenerate);
    }
  }
}

// A roster's heroes, names and prices as content/heroes.json says.
void compareHeroes(const heroManager& h, const GameRecords& records, const std::string& heroesFile, const Fault& fault) {
  const auto& heroes = records.heroes();
  if (heroes.empty()) {
    fault(h.object(), "heroManager/characters: " + std::to_string(h.characters.size()) + " heroes, but " +
                          (records.hasHeroesFile() ? heroesFile + " has faults (./play --validate lists them)"
                                                   : "there is no " + heroesFile + " to say who they are"));
    return;
  }
  if (h.characters.size() != heroes.size()) {
    fault(h.object(), "heroManager/characters: " + std::to_string(h.characters.size()) + " heroes, but " + heroesFile +
                          " holds " + std::to_string(heroes.size()) + kRegenerate);
    return;
  }
  for (std::size_t i = 0; i < heroes.size(); ++i) {
    const auto& scene = h.characters[i];
    const std::string where = "heroManager/characters/" + std::to_string(i) + "/";
    // Heroes are matched by position, so swapping two names gives two faults. The price is
    // compared only when the name agrees, since otherwise it could belong to a different hero. The
    // path counts from 0 and the hero from 1: the first entry reads characters/0 and hero 1.
    if (scene.charString != heroes[i].name)
      fault(h.object(), where + "charString: " + engine::shortQuote(scene.charString) + ", but hero " + std::to_string(i + 1) +
                            " in " + heroesFile + " is " + engine::shortQuote(heroes[i].name) + kRegenerate);
    else if (scene.charCost != heroes[i].price)
      fault(h.object(), where + "charCost: " + n(scene.charCost) + ", but hero '" + heroes[i].name + "' in " + heroesFile +
                            " costs " + n(heroes[i].price) + kRegenerate);
  }
}

}  // namespace

// Components with an empty list are left out, so a scene without levels or without a roster gets
// no faults from that half. Faults are appended to errors, and what is already there stays.
void checkSceneAgainstRecords(const std::vector<engine::SceneObject*>& roots, const std::string& shownFile,
                              std::vector<std::string>& errors, const GameRecords& records) {
  const auto heroes = allIn<heroManager>(roots);
  const Fault fault = [&](const engine::SceneObject& o, const std::string& what) {
    errors.push_back(shownFile + ": object '" + o.name() + "': " + what);
  };
  for (const objectiveController* c : allIn<objectiveController>(roots))
    if (!c->objClass.empty()) compareLevels(*c, heroes, records, records.levelsShown(), fault);
  for (const heroManager* h : heroes)
    if (!h->characters.empty()) compareHeroes(*h, records, records.heroesShown(), fault);
}

// Works from the scene alone, without the records in content. The first loop compares counts for
// each objectiveController; the second measures start points against the city's ground, and runs
// even when there is no objectiveController.
void checkLevelScene(const std::vector<engine::SceneObject*>& roots, const std::string& shownFile,
                     std::vector<std::string>& errors) {
  const auto objectives = allIn<objectiveController>(roots);
  const auto heroes = allIn<heroManager>(roots);
  const auto cities = allIn<kits::CityGenerator>(roots);
  const Fault fault = [&](const engine::SceneObject& o, const std::string& what) {
    errors.push_back(shownFile + ": object '" + o.name() + "': " + what);
  };
  for (const objectiveController* c : objectives) {
    const std::size_t records = c->objClass.size();
    const enemyContainer* holder = c->enemyHolder.get();
    // A test arena scores without records; a level (enemy groups to play) needs them.
    if (records == 0 && holder && !holder->object().children().empty()) {
      // With no records the group and start point counts could not match either, so this one fault
      // stands in for those comparisons.
      fault(c->object(), "objectiveController/objClass: no level records; the bot and the player would have nothing to play");
      continue;
    }
    if (records == 0) continue;
    if (holder && holder->object().children().size() != records)
      fault(c->object(), "objectiveController/objClass: " + std::to_string(records) + " level records, but '" +
                             holder->object().name() + "' holds " + std::to_string(holder->object().children().size()) +
                             " enemy groups (one record per level and group)");
    for (const heroManager* h : heroes)
      if (!h->playerPos.empty() && h->playerPos.size() != records)
        fault(h->object(), "heroManager/playerPos: " + std::to_string(h->playerPos.size()) + " start points, but " +
                               std::to_string(records) + " level records (one start point per level)");
  }
  // No city means no ground to measure against, and with two there is no telling which one a start
  // point belongs to.
  if (cities.size() != 1) return;  // start points are checked against the one city
  const kits::CityGenerator& city = *cities.front();
  const engine::Vec2 size = city.citySize();
  for (const heroManager* h : heroes)
    for (std::size_t i = 0; i < h->playerPos.size(); ++i) {
      const engine::SceneObject* p = h->playerPos[i].get();
      if (!p) continue;
      // In the city's own frame: its ground plate spans the grid and the margin around it.
      const engine::Vec3 at = city.transform().inverseTransformPoint(p->transform().position());
      // The plate is taken as centred on the city's origin, so half the size plus the margin is
      // the reach to each side: 200 m with a margin of 10 gives 110. The y of the size is the
      // depth along z.
      const float halfX = size.x * 0.5f + city.groundMargin, halfZ = size.y * 0.5f + city.groundMargin;
      const bool on = std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && std::abs(at.x) <= halfX &&
                      std::abs(at.z) <= halfZ && std::abs(at.y) <= kStartPointHeight;
      if (!on)
        fault(h->object(), "heroManager/playerPos/" + std::to_string(i) + ": start point '" + p->name() + "' at (" +
                               n(at.x) + ", " + n(at.y) + ", " + n(at.z) + ") in the city's frame is off its ground (" +
                               n(halfX) + " m by " + n(halfZ) + " m either side of its centre, within " +
                               n(kStartPointHeight) + " m of its height)");
    }
}

void addLevelChecks(engine::Content& content, std::shared_ptr<const GameRecords> records) {
  content.addObjectCheck(checkLevelScene);
  // The lambda copies the shared pointer, so the records live as long as the check does. It is
  // dereferenced on every run without a test, so records must not be null.
  content.addValidateCheck([records](const std::vector<engine::SceneObject*>& roots, const std::string& shownFile,
                                     std::vector<std::string>& errors) {
    checkSceneAgainstRecords(roots, shownFile, errors, *records);
  });
}

}  // namespace game
