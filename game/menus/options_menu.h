#pragma once
// The player's options: music and effects volume, shadows, draw distance, particles, the
// frame cap, the render scale, the look, touch controls and camera shake. Kept in the user's
// config file under options.*, applied on the first frame of a run (once a renderer exists)
// and at once on every change. The panel also changes the consent answer, which lives with
// the saved progress instead.
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/service.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"

namespace engine {
class Runtime;
class Settings;
}  // namespace engine

namespace game {

struct GameOptions {
  int musicVolume = 80;    // percent, in steps of 10
  int effectsVolume = 100;
  bool shadows = true;
  int drawDistance = 2;    // 0 near, 1 middle, 2 far
  int particles = 2;       // 0 few, 1 half, 2 all
  int frameCap = 60;       // 30 or 60
  int renderScale = 0;     // of the 3D scene: 0 picked each frame (70 to 100 %), else 100, 85 or 70 percent
  bool lowLook = false;    // the renderer's low look, for weak devices
  int touchControls = -1;  // -1: left to the device (the first finger turns them on), 0 off, 1 on
  bool cameraShake = true;  // the camera jolts on slams, blasts and the lion's strike

  // options.* from `settings`; a value that does not fit keeps the default and adds a
  // line naming the key and the value.
  static GameOptions read(const engine::Settings& settings, std::vector<std::string>& faults);
  std::map<std::string, std::string> values() const;
  void apply(engine::Runtime& runtime) const;
};

// Holds the options for the whole run; added by addGameServices.
class OptionsService : public engine::Service {
 public:
  explicit OptionsService(engine::Runtime& runtime);
  const GameOptions& options() const { return options_; }
  // Applies `next` and saves it; a file that cannot be written is logged, the change stays.
  void change(const GameOptions& next);
  void beginFrame() override;

 private:
  engine::Runtime& runtime_;
  GameOptions options_;
  bool appliedOnce_ = false;
  bool rendererSeen_ = false;
  void keepCameraShake();
};

class optionsMenu : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> optionsPanel;
  engine::Ref<engine::SceneObject> mainMenu;  // hidden while the panel shows
  engine::Ref<engine::UiImage> musicFill, effectsFill;
  engine::Ref<engine::Text> musicText, effectsText, shadowsText, drawDistanceText, particlesText, frameCapText,
      renderScaleText, lookText, touchText, consentText, shakeText;

  static void describe(engine::TypeBuilder<optionsMenu>& t);

  void showOptions();
  void hideOptions();
  void musicDown() { step(&GameOptions::musicVolume, -10); }
  void musicUp() { step(&GameOptions::musicVolume, 10); }
  void effectsDown() { step(&GameOptions::effectsVolume, -10); }
  void effectsUp() { step(&GameOptions::effectsVolume, 10); }
  void toggleShadows();
  void nextDrawDistance();
  void nextParticles();
  void toggleFrameCap();
  void nextRenderScale();
  void toggleLook();
  void toggleTouch();
  void toggleShake();
  // Personalised ads: the consent answer, saved at once and told to the ad SDK.
  void toggleConsent();

  void onStart() override { refresh(); }

 private:
  GameOptions current();
  void step(int GameOptions::*volume, int by);
  void change(GameOptions next);
  void refresh();
};

}  // namespace game
