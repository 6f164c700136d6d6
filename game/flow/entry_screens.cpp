/*
 * Leads from the entry scene to the main menu and keeps a single coin-label holder across scene
 * loads. Accepting stores a 1 in the preferences, which the chooser reads at its creation;
 * declining stores nothing, so it does not bring up the splash later.
 */
#include "game/flow/entry_screens.h"

#include <string>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "game/flow/device_calls.h"

namespace game {

void ConsentScreen::ConsentAccept() {
  // This key has to match the chooser's `consentString`, or the acceptance goes unnoticed.
  runtime().prefs().setInt("ConsentDialouge", 1);
  runtime().scenes().load("mainMenu");
}

void ConsentScreen::ConsentDecline() { runtime().scenes().load("mainMenu"); }

void ConsentScreen::pirvacypolicy() { openLink(*this, setting(*this, "privacyPolicyUrl")); }

void loading_Main::onStart() { startSequence("MainMenu", MainMenu()); }

engine::Sequence loading_Main::MainMenu() {
  co_await engine::wait(4.0);
  log("Call the MainMenu in Loading");
  runtime().scenes().load("mainMenu");
}

void entryChooser::onCreate() {
  // Only a stored 1 counts as accepted; without a runtime the consent screen is shown.
  const bool accepted = world().runtime() && runtime().prefs().getInt(consentString) == 1;
  if (auto* c = consentScreen.get()) c->setActive(!accepted);
  if (auto* s = splash.get()) s->setActive(accepted);
}

namespace {
// Built on first use, so it does not depend on the initialization order of other statics.
engine::Ref<ManagerScript>& instanceRef() {
  static engine::Ref<ManagerScript> instance;
  return instance;
}
}  // namespace

ManagerScript* ManagerScript::Instance() { return instanceRef().get(); }
void ManagerScript::setInstance(ManagerScript* m) { instanceRef() = m; }

void ManagerScript::setCoins(std::int32_t value) {
  coins = value;
  if (auto* label = CoinsTxt.get()) label->text = std::to_string(value);
}

void ManagerScript::onCreate() {
  if (!Instance()) {
    setInstance(this);
    world().keepAcrossLoads(object());
  } else if (Instance() != this) {
    // The duplicate's whole object goes, along with its other components.
    world().destroy(object());
  }
}

}  // namespace game
