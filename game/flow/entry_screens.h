#pragma once
// The entry scene's screens: the consent screen and the loading splash, each leading to
// the main menu; and the coin-label holder that survives scene loads.
#include <cstdint>

#include "engine/core/scene_object.h"
#include "engine/ui/text.h"
#include "game/common/saved_keys.h"

namespace game {

class ConsentScreen : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<ConsentScreen>& t) {
    t.method("ConsentAccept", &ConsentScreen::ConsentAccept)
        .method("ConsentDecline", &ConsentScreen::ConsentDecline)
        .method("pirvacypolicy", &ConsentScreen::pirvacypolicy);
  }

  void ConsentAccept();
  void ConsentDecline();
  void pirvacypolicy();

 private:
  void answer(int value);
};

// Waits four game seconds, then goes on to the main menu; input cannot cut it short.
class loading_Main : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<loading_Main>& t) { t.method("MainMenu", &loading_Main::MainMenu); }

  engine::Sequence MainMenu();
  void onStart() override;
};

// Which of the two entry screens a start shows: the consent screen until it has been
// answered (accepted or declined), the splash afterwards.
class entryChooser : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> consentScreen;
  engine::Ref<engine::SceneObject> splash;
  std::string consentString{kSavedConsent.key};

  static void describe(engine::TypeBuilder<entryChooser>& t) {
    t.field("consentScreen", &entryChooser::consentScreen)
        .field("splash", &entryChooser::splash)
        .field("consentString", &entryChooser::consentString);
  }
  void onCreate() override;
};

// The first instance wins and survives scene loads; later copies remove themselves.
class ManagerScript : public engine::Component {
 public:
  static ManagerScript* Instance();
  static void setInstance(ManagerScript* m);

  engine::Ref<engine::Text> CoinsTxt;
  std::int32_t coins = 0;

  std::int32_t Coins() const { return coins; }
  void setCoins(std::int32_t value);

  static void describe(engine::TypeBuilder<ManagerScript>& t) {
    t.field("CoinsTxt", &ManagerScript::CoinsTxt).field("coins", &ManagerScript::coins);
  }
  void onCreate() override;
};

}  // namespace game
