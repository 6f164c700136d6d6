/*
 * Runs the hero roster in two modes: a selection screen where heroes are browsed, bought and
 * chosen, and a level start that places the chosen one. The saved preferences link the two:
 * purchase and selectCharacter write the selection there, and playedIndex reads it when a level
 * begins. charIndex is the hero on view, which browsing moves without touching the saved
 * selection. onStart has to come first on the selection screen, since it reads the coins and fills
 * the purchased flags that purchase and selectCharacter test; the preview buttons follow the store
 * instead, through owned().
 */
#include "game/menus/hero_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "game/common/saved_progress.h"
#include "game/menus/ui_manager.h"
#include "kits/camera/orbit_camera.h"
#include "kits/minimap/minimap.h"

namespace game {

void heroManager::describe(engine::TypeBuilder<heroManager>& t) {
  t.field("managerType", &heroManager::managerType)
      .field("charIndex", &heroManager::charIndex)
      .field("selectedCharacter", &heroManager::selectedCharacter)
      .field("charSelectionString", &heroManager::charSelectionString)
      .field("characters", &heroManager::characters)
      .field("levelString", &heroManager::levelString)
      .field("totalCoins", &heroManager::totalCoins)
      .field("coinsString", &heroManager::coinsString)
      .field("coinsText", &heroManager::coinsText)
      .field("charNameText", &heroManager::charNameText)
      .field("costText", &heroManager::costText)
      .field("buyButton", &heroManager::buyButton)
      .field("selectButton", &heroManager::selectButton)
      .field("selectText", &heroManager::selectText)
      .field("clearPreferences", &heroManager::clearPreferences)
      .field("playerPos", &heroManager::playerPos)
      .field("mapCanvas", &heroManager::mapCanvas)
      .method("next", &heroManager::next)
      .method("prev", &heroManager::prev)
      .method("purchase", &heroManager::purchase)
      .method("selectCharacter", &heroManager::selectCharacter)
      .method("previewCharacter", &heroManager::previewCharacter)
      .method("setActiveFalse", &heroManager::setActiveFalse);
}

// Gives a pointer into `characters`, or null for an index outside it, so callers may pass an
// unchecked index. The pointer holds only until the vector changes size.
heroManager::character* heroManager::at(int index) {
  if (index < 0 || index >= static_cast<int>(characters.size())) return nullptr;
  return &characters[static_cast<std::size_t>(index)];
}

heroManager::character* heroManager::placedRecord() { return at(charIndex); }

void heroManager::showHero(int index, bool on) {
  if (auto* c = at(index))
    if (auto* o = c->characters.get()) o->setActive(on);
}

void heroManager::setActiveFalse() {
  for (auto& c : characters)
    if (auto* o = c.characters.get()) o->setActive(false);
}

bool heroManager::ownedIn(const engine::Prefs& prefs, const std::string& charString) {
  return prefs.getString(charString) == "purchased";
}

bool heroManager::owned(const character& c) const { return ownedIn(runtime().prefs(), c.charString); }

engine::SceneObject* heroManager::startPoint(int index) const {
  if (index < 0 || index >= static_cast<int>(playerPos.size())) return nullptr;
  return playerPos[static_cast<std::size_t>(index)].get();
}

engine::Vec3 heroManager::playerPosition(int index) const {
  auto* p = startPoint(index);
  return p ? p->transform().position() : engine::Vec3{0, 0, 0};
}

// Wipes the whole store, not just the heroes' entries, then clears the flag so that enabling the
// component again leaves new progress alone.
void heroManager::onEnable() {
  if (!clearPreferences) return;
  runtime().prefs().deleteAll();
  clearPreferences = false;
}

void heroManager::onStart() {
  auto& prefs = runtime().prefs();
  const int n = static_cast<int>(characters.size());
  // A selection outside the roster would show and place no hero: back to the first, the
  // one every player owns.
  if (n > 0)
    if (std::string note = clampSaved(prefs, charSelectionString, 0, n - 1, 0); !note.empty()) {
      log(note);
      prefs.save();
    }
  if (managerType == type::selection) {
    if (std::string note = clampSaved(prefs, coinsString, 0, std::numeric_limits<std::int32_t>::max()); !note.empty()) {
      log(note);
      prefs.save();
    }
    totalCoins = prefs.getInt(coinsString);
    if (auto* t = coinsText.get()) t->text = std::to_string(totalCoins);
    readOrSeed(prefs, charSelectionString, charIndex);
    // An owned hero is shown and then hidden again below unless he is the selected one, so the
    // loop leaves one hero at most on view. On a fresh store every hero is seeded "false" and
    // nobody is selected here; the step after the branches makes hero 0 owned.
    for (int k = 0; k < n; ++k) {
      character& c = characters[static_cast<std::size_t>(k)];
      if (!prefs.hasKey(c.charString)) {
        prefs.setString(c.charString, "false");
        log("Character String for " + c.charString + " has been generated.");
        prefs.save();
      }
      if (owned(c)) {
        log("Character " + c.charString + " found to be purchased.");
        c.purchased = true;
        showHero(k, true);
      }
      if (k == prefs.getInt(charSelectionString) && owned(c)) {
        charIndex = k;
        showHero(k, true);
        selectedCharacter = c.characters.get();
        if (auto* b = selectButton.get()) b->interactable = false;
        if (auto* b = buyButton.get()) b->interactable = false;
        if (auto* t = charNameText.get()) t->text = c.charString;
        if (auto* t = costText.get()) t->text = "Purchased.";
        c.purchased = true;
      } else {
        showHero(k, false);
      }
    }
  } else {
    auto* camera = world().findWithTag("MainCamera");
    auto* orbit = camera ? camera->getComponent<kits::OrbitCamera>() : nullptr;
    // An empty roster gives -1, which matches no k, so the loop picks no hero.
    const int selected = playedIndex();
    for (int k = 0; k < n; ++k) {
      character& c = characters[static_cast<std::size_t>(k)];
      if (k == selected) {
        charIndex = k;
        showHero(k, true);
        selectedCharacter = c.characters.get();
        c.purchased = true;
        if (orbit && c.characters) orbit->setFollowTarget(c.characters.get());
      } else {
        showHero(k, false);
      }
    }
    engine::SceneObject* hero = selectedCharacter.get();
    if (!hero) {
      log("Selected player is null.");
      return;
    }
    const int level = prefs.getInt(levelString);
    if (engine::SceneObject* start = startPoint(level)) {
      // Facing the level's group, as the start point does.
      hero->transform().setPosition(start->transform().position());
      hero->transform().setRotation(start->transform().rotation());
    } else {  // a scene without start points (a test ground) keeps the hero where it put him
      warnOnce("no start point for level " + std::to_string(level) + "; the hero stays where the scene placed him");
    }
    // The camera looks the way the hero faces from the first frame.
    if (orbit) {
      // Read after the hero has been turned, or the camera would take his old facing. A forward of
      // (0, 0, 1) gives atan2(0, 1) = 0 degrees, and (1, 0, 0) gives 90.
      const engine::Vec3 f = hero->transform().forward();
      orbit->setHorizontalAngle(glm::degrees(std::atan2(f.x, f.z)));
      orbit->snap();
    }
    if (auto* map = mapCanvas.get()) map->setPlayer(hero);
  }
  // Has to come before the preview, which reads ownership from the store and would otherwise offer
  // this hero for sale.
  if (auto* first = at(0); first && prefs.getString(first->charString) == "false") {
    prefs.setString(first->charString, "purchased");
    // Owned from now on, so it can be selected on this same visit.
    first->purchased = true;
  }
  showHero(charIndex, true);
  previewCharacter(charIndex);  // the selected hero, not the first
}

// The first hero is free: a level started on a fresh store, or with a saved choice that
// is not owned (an edited file), plays him.
int heroManager::playedIndex() const {
  const auto& prefs = runtime().prefs();
  const int saved = prefs.getInt(charSelectionString);
  // Hero 0 is not tested for ownership; a saved index above 0 has to pass. With three heroes, a
  // saved 2 whose entry is not "purchased" fails here and gives 0, as does a saved 5.
  if (saved > 0 && saved < static_cast<int>(characters.size()) &&
      owned(characters[static_cast<std::size_t>(saved)]))
    return saved;
  if (saved != 0) log("The saved hero " + std::to_string(saved) + " is not owned; playing the free one.");
  return characters.empty() ? -1 : 0;
}

// Brings the view back to the saved choice after browsing; a saved index outside the roster
// previews hero 0.
void heroManager::previewSelected() {
  if (managerType != type::selection) return;
  const int saved = runtime().prefs().getInt(charSelectionString);
  previewCharacter(at(saved) ? saved : 0);
}

// An index outside the roster is stored all the same: every hero ends up hidden and the texts and
// buttons keep their old state, because showHero and refreshPreview find no record.
void heroManager::previewCharacter(int index) {
  if (managerType == type::gameplay) {
    log("Not executing preview because it has been called from gameplay.");
    return;
  }
  setActiveFalse();
  charIndex = index;
  showHero(charIndex, true);
  refreshPreview();
}

// An owned hero who is the current choice leaves both buttons off, another owned one enables only
// selectButton, and an unowned one enables only buyButton and shows his price.
void heroManager::refreshPreview() {
  character* c = at(charIndex);
  if (!c) return;
  const bool isOwned = owned(*c);
  if (auto* b = buyButton.get()) b->interactable = !isOwned;
  if (auto* t = costText.get()) t->text = isOwned ? "Purchased." : std::to_string(c->charCost);
  // Only an owned hero other than the current one can be chosen; the current one says so.
  const bool current = runtime().prefs().getInt(charSelectionString) == charIndex;
  if (auto* b = selectButton.get()) b->interactable = isOwned && !current;
  if (auto* t = selectText.get()) t->text = current && isOwned ? "Selected" : "Select";
  if (auto* t = charNameText.get()) t->text = c->charString;
}

// Wraps at the end: with three heroes, 2 goes to 0. Only the view moves; the saved selection waits
// for selectCharacter or purchase.
void heroManager::next() {
  const int n = static_cast<int>(characters.size());
  if (n == 0) return;
  setActiveFalse();
  charIndex = charIndex + 1 < n ? charIndex + 1 : 0;
  showHero(charIndex, true);
  refreshPreview();
}

void heroManager::prev() {
  const int n = static_cast<int>(characters.size());
  if (n == 0) return;
  setActiveFalse();
  charIndex = charIndex - 1 < 0 ? n - 1 : charIndex - 1;
  showHero(charIndex, true);
  refreshPreview();
}

void heroManager::purchase() {
  character* c = at(charIndex);
  if (!c) return;
  if (c->purchased) {
    // Owned already: nothing to buy, and no claim that coins are missing.
    log(c->charString + " is already purchased.");
    refreshPreview();
    return;
  }
  auto& prefs = runtime().prefs();
  // Spending from a balance the game cannot read would write a smaller number over it.
  if (std::string why = unreadableBalance(prefs, coinsString); !why.empty()) {
    log("Cannot buy " + c->charString + ": " + why + ".");
    return;
  }
  // Worked out in 64 bits so that the subtraction cannot overflow at the 32-bit limits. With 500
  // coins a price of 300 leaves 200 and one of 500 leaves 0, both allowed; 600 gives -100, which
  // opens the video panel and leaves the store untouched.
  const std::int64_t remainder = static_cast<std::int64_t>(totalCoins) - c->charCost;
  if (remainder < 0) {
    if (auto* menu = world().findFirst<uiManager>()) menu->showWatchVideoPanel(0);
    log("Not enough coins, watch video to earn free coins.");
    return;
  }
  // The cap matters only for a negative price, which would raise the balance past the 32-bit
  // maximum.
  totalCoins = static_cast<std::int32_t>(std::min<std::int64_t>(remainder, std::numeric_limits<std::int32_t>::max()));
  prefs.setInt(coinsString, totalCoins);
  log(c->charString + " has been purchased.");
  prefs.setString(c->charString, "purchased");
  c->purchased = true;
  // Buying also selects the hero. Balance, ownership and selection are all set before save(), so
  // one save covers the whole purchase.
  prefs.setInt(charSelectionString, charIndex);
  prefs.save();
  selectedCharacter = c->characters.get();
  if (auto* t = coinsText.get()) t->text = std::to_string(totalCoins);
  refreshPreview();
}

void heroManager::selectCharacter() {
  character* c = at(charIndex);
  // Relies on the flag set by onStart or purchase, so an unowned hero on view cannot become the
  // saved choice.
  if (!c || !c->purchased) return;
  selectedCharacter = c->characters.get();
  runtime().prefs().setInt(charSelectionString, charIndex);
  runtime().prefs().save();
  refreshPreview();
}

}  // namespace game
