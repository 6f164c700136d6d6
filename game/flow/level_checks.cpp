#include "game/flow/level_checks.h"

#include <cmath>

#include "engine/scene/content.h"
#include "engine/scene/quoted.h"
#include "game/flow/enemy_groups.h"
#include "game/flow/objective_controller.h"
#include "game/menus/hero_manager.h"
#include "kits/city/city_generator.h"

namespace game {

namespace {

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

}  // namespace

void checkLevelScene(const std::vector<engine::SceneObject*>& roots, const std::string& shownFile,
                     std::vector<std::string>& errors) {
  const auto objectives = allIn<objectiveController>(roots);
  const auto heroes = allIn<heroManager>(roots);
  const auto cities = allIn<kits::CityGenerator>(roots);
  auto fault = [&](const engine::SceneObject& o, const std::string& what) {
    errors.push_back(shownFile + ": object '" + o.name() + "': " + what);
  };
  for (const objectiveController* c : objectives) {
    const std::size_t records = c->objClass.size();
    const enemyContainer* holder = c->enemyHolder.get();
    // A test arena scores without records; a level (enemy groups to play) needs them.
    if (records == 0 && holder && !holder->object().children().empty()) {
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
  if (cities.size() != 1) return;  // start points are checked against the one city
  const kits::CityGenerator& city = *cities.front();
  const engine::Vec2 size = city.citySize();
  for (const heroManager* h : heroes)
    for (std::size_t i = 0; i < h->playerPos.size(); ++i) {
      const engine::SceneObject* p = h->playerPos[i].get();
      if (!p) continue;
      // In the city's own frame: its ground plate spans the grid and the margin around it.
      const engine::Vec3 at = city.transform().inverseTransformPoint(p->transform().position());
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

void addLevelChecks(engine::Content& content) { content.addObjectCheck(checkLevelScene); }

}  // namespace game
