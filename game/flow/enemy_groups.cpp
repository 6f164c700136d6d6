/*
 * Switches parts of a level on and off. One component activates a single child group by index when
 * asked; the other snapshots its children at start and then, each frame, compares their distances
 * with the placed hero's position. Its two lists run in parallel, so they must be filled and
 * shortened together.
 */
#include "game/flow/enemy_groups.h"

#include <glm/geometric.hpp>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "game/common/device_calls.h"
#include "game/common/saved_progress.h"
#include "game/enemies/char_health.h"
#include "game/menus/hero_manager.h"

namespace game {

void enemyContainer::onCreate() {
  if (!world().runtime()) return;
  auto& prefs = runtime().prefs();
  readOrSeed(prefs, levelString, lvlIndex);
}

void enemyContainer::onStart() { requestAd(*this, &AdRequests::HideBannerAd); }

// The list is rebuilt from the children on each call. The chosen group is also switched off first,
// then on again, even if it was already active. A negative index matches no child.
void enemyContainer::enableEnemies(int index) {
  const auto& kids = object().children();
  enemyGroups.resize(kids.size());
  for (std::size_t i = 0; i < kids.size(); ++i) {
    engine::SceneObject* group = kids[i];
    enemyGroups[i] = group;
    group->setActive(false);
    if (static_cast<int>(i) == index) {
      group->setActive(true);
      log("Enemy Groups: " + std::to_string(i) + " is been activated.");
    }
  }
}

void cullChilds::describe(engine::TypeBuilder<cullChilds>& t) {
  t.field("children", &cullChilds::children)
      .field("rb", &cullChilds::rb)
      .field("playerTransform", &cullChilds::playerTransform)
      .field("cullDistance", &cullChilds::cullDistance, {.min = 0, .max = 10000, .unit = "m"})
      .field("heroManager", &cullChilds::heroManager);
}

void cullChilds::onStart() {
  children.clear();
  rb.clear();
  for (engine::SceneObject* child : object().children()) {
    children.emplace_back(child);
    // A child without a body still gets an entry, an empty one, so that index i means the same
    // child in both lists.
    rb.emplace_back(child->getComponent<engine::RigidBody>());
  }
  heroManager = world().findFirst<game::heroManager>();
}

void cullChilds::dropAt(std::size_t i) {
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
  if (i < rb.size()) rb.erase(rb.begin() + static_cast<std::ptrdiff_t>(i));
}

void cullChilds::onUpdate() {
  engine::SceneObject* player = playerTransform.get();
  // A hero who is gone or inactive is looked up again through the roster, so culling follows a
  // change of hero.
  if (!player || !player->activeInHierarchy()) {
    player = nullptr;
    if (auto* roster = heroManager.get()) {
      if (auto* record = roster->placedRecord()) player = record->characters.get();
    }
    playerTransform = player;
  }
  if (!player) return;
  const engine::Vec3 from = player->transform().position();
  for (std::size_t i = 0; i < children.size();) {
    engine::SceneObject* o = children[i].get();
    if (!o) {
      dropAt(i);
      continue;
    }
    // Dead children leave the lists for good, so culling no longer switches them on or off.
    if (auto* health = o->getComponent<CharHealth>(); health && health->dead) {
      dropAt(i);
      continue;
    }
    const float d = glm::length(o->transform().position() - from);
    // With the default 50, a child at 49.9 is switched on. At exactly 50 it is switched off,
    // unless its body moves at 10 or more.
    if (d < cullDistance) {
      o->setActive(true);
    } else {
      engine::RigidBody* body = i < rb.size() ? rb[i].get() : nullptr;
      if (!(body && glm::length(body->velocity()) >= kStillMovingSpeed)) o->setActive(false);
    }
    ++i;
  }
}

}  // namespace game
