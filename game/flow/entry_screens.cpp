/*
 * Runs the screens that lead into the main menu and keeps one coin label holder across scene
 * loads. The chooser reads the saved consent answer and shows one screen; answering, or waiting
 * out the splash, loads the menu.
 */
#include "game/flow/entry_screens.h"

#include <string>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "game/common/device_calls.h"
#include "game/common/saved_keys.h"

namespace game {

// Either answer is kept, and saved at once: the screen is asked once, not on every start.
void ConsentScreen::ConsentAccept() { answer(kConsentAccepted); }

void ConsentScreen::ConsentDecline() { answer(kConsentDeclined); }

// The answer is stored and saved before the menu load is requested, so it does not depend on
// anything after the scene change.
void ConsentScreen::answer(int value) {
  runtime().prefs().setInt(kSavedConsent.key, value);
  runtime().prefs().save();
  runtime().scenes().load("mainMenu");
}

void ConsentScreen::pirvacypolicy() { openLink(*this, setting(*this, "privacyPolicyUrl")); }

void loading_Main::onStart() { startSequence("MainMenu", MainMenu()); }

engine::Sequence loading_Main::MainMenu() {
  co_await engine::wait(4.0);
  log("Call the MainMenu in Loading");
  runtime().scenes().load("mainMenu");
}

void entryChooser::onCreate() {
  // Without a runtime there is no saved answer to read, so the consent screen is shown.
  const bool answered = world().runtime() && runtime().prefs().getInt(consentString) != kConsentUnanswered;
  if (auto* c = consentScreen.get()) c->setActive(!answered);
  if (auto* s = splash.get()) s->setActive(answered);
}

namespace {
// Once the held instance is destroyed the reference reads as empty, so a later ManagerScript can
// take its place.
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
    // Removes the whole object, not just this component, so anything else on the duplicate goes
    // with it.
    world().destroy(object());
  }
}

}  // namespace game
