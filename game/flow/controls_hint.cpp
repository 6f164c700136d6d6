#include "game/flow/controls_hint.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/registry.h"
#include "game/menus/hero_manager.h"

namespace game {

bool controlsHint::has(const engine::SceneObject& hero, const move& m) const {
  if (m.needs.empty()) return true;
  for (const auto& c : hero.components())
    if (c->type().displayName() == m.needs) return true;
  return false;
}

void controlsHint::onUpdate() {
  if (!world().runtime()) return;
  // The roster places the hero in its own start; a new pick is read when it lands.
  if (!roster_) roster_ = world().findFirst<heroManager>();
  engine::SceneObject* hero = roster_ ? roster_->selectedCharacter.get() : nullptr;
  const bool pad = runtime().input().lastDevice() == engine::InputDevice::Gamepad;
  if (hero != hero_.get() || dirty_ || pad != pad_) apply(hero);
  if (engine::SceneObject* bar = hintBar.get()) {
    const bool show = !runtime().input().touchMode();
    if (bar->activeSelf() != show) bar->setActive(show);
  }
}

void controlsHint::apply(engine::SceneObject* hero) {
  hero_ = hero;
  dirty_ = false;
  pad_ = runtime().input().lastDevice() == engine::InputDevice::Gamepad;
  const auto& types = runtime().content().registry();
  std::string hint, help;
  std::vector<std::string> touch;
  for (const move& m : moves) {
    if (!m.needs.empty() && !types.find(m.needs) &&
        std::find(unknown_.begin(), unknown_.end(), m.needs) == unknown_.end()) {
      unknown_.push_back(m.needs);
      log("controlsHint on '" + object().name() + "': moves: no component type '" + m.needs + "'");
    }
    // Before a hero is placed, what every hero can do.
    if (hero ? !has(*hero, m) : !m.needs.empty()) continue;
    const std::string& words = pad_ ? m.padHint : m.hint;
    const std::string& helpWords = pad_ ? m.padHelp : m.help;
    if (!words.empty()) hint += (hint.empty() ? "" : hintSeparator) + words;
    if (!helpWords.empty()) help += (help.empty() ? "" : helpSeparator) + helpWords;
    touch.insert(touch.end(), m.touch.begin(), m.touch.end());
  }
  if (auto* t = hintText.get()) t->text = hint;
  const std::string& before = pad_ && !padHelpBefore.empty() ? padHelpBefore : helpBefore;
  if (auto* t = helpText.get()) t->text = before + help + helpAfter;
  // While the controls are put away (a dialogue) the layout is empty; they come back
  // with the buttons shown here.
  auto& tc = runtime().input().touchControls();
  if (tc.layout().buttons.empty()) {
    dirty_ = true;
    return;
  }
  for (const auto& id : tc.setShownButtons(touch))
    log("controlsHint on '" + object().name() + "': moves: no touch button '" + id + "' in content/input.json");
}

void controlsHint::onDisable() {
  // Scenes after this one offer their own buttons.
  if (world().runtime() && !runtime().input().touchControls().layout().buttons.empty())
    runtime().input().touchControls().showDefaultButtons();
}

}  // namespace game
