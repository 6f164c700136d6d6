/*
 * Carries the player's options from the settings text to the running engine, and from the options
 * panel back to the settings. The service parses the settings once when it is built, applies them
 * from its frame hook, and afterwards holds the only lasting copy of the options. A panel button
 * takes a copy of that state, alters one value and hands the whole set back, which applies it,
 * saves it and redraws the labels. The consent answer takes its own path through the saved
 * progress and the ad manager.
 */
#include "game/menus/options_menu.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "engine/audio/audio_service.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/render_service.h"
#include "engine/runtime/runtime.h"
#include "engine/settings/settings.h"
#include "game/common/panels.h"
#include "game/common/saved_keys.h"
#include "game/menus/ad_manager.h"
#include "kits/camera/orbit_camera.h"

namespace game {

namespace {

// Both read() and values() use these keys, so what is saved can be read back. Renaming one makes a
// value stored under the old name fall back to its default.
constexpr const char* kMusic = "options.musicVolume";
constexpr const char* kEffects = "options.effectsVolume";
constexpr const char* kShadows = "options.shadows";
constexpr const char* kDrawDistance = "options.drawDistance";
constexpr const char* kParticles = "options.particles";
constexpr const char* kFrameCap = "options.frameCap";
constexpr const char* kTouch = "options.touchControls";
constexpr const char* kShake = "options.cameraShake";
constexpr const char* kRenderScale = "options.renderScale";
constexpr const char* kLook = "options.look";
// The fixed render scales offered besides the automatic one, in percent.
constexpr int kRenderScales[] = {100, 85, 70};

// The position in this list is the number kept in drawDistance and particles, so "low" is 0 and
// "high" is 2. Reordering it would change the meaning of apply() and of the panel's labels.
const char* const kLevels[] = {"low", "medium", "high"};

// The index of `text` in `names`, or -1.
template <std::size_t N>
int indexOf(const std::string& text, const char* const (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (text == names[i]) return static_cast<int>(i);
  // The match is exact: "Low" or "medium " ends up here and is reported as a fault by the caller.
  return -1;
}

}  // namespace

// Starts from the defaults and overwrites a field only when its key exists and its text is valid.
// A missing key is silent, a bad one adds a line to `faults`, and neither stops the remaining
// options from being read.
GameOptions GameOptions::read(const engine::Settings& settings, std::vector<std::string>& faults) {
  GameOptions o;
  auto bad = [&](const char* key, const std::string& value, const char* wanted) {
    faults.push_back(std::string("options: ") + key + " is \"" + value + "\", not " + wanted + "; using the default");
  };
  // `out` is written only after all checks pass, so a rejected value leaves the default in place.
  auto percent = [&](const char* key, int& out) {
    if (!settings.has(key)) return;
    const std::string v = settings.get(key);
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The end pointer must reach the end of the text, or "80%" would pass as 80. Empty text fails
    // through the error code.
    if (ec != std::errc() || end != v.data() + v.size() || n < 0 || n > 100) return bad(key, v, "a whole number 0 to 100");
    // Rounds down to a step of 10 by integer division, so 87 becomes 80 and the panel's steps stay
    // on round tens.
    out = n / 10 * 10;
  };
  auto level = [&](const char* key, int& out) {
    if (!settings.has(key)) return;
    const std::string v = settings.get(key);
    const int i = indexOf(v, kLevels);
    if (i < 0) return bad(key, v, "low, medium or high");
    out = i;
  };
  percent(kMusic, o.musicVolume);
  percent(kEffects, o.effectsVolume);
  level(kDrawDistance, o.drawDistance);
  level(kParticles, o.particles);
  if (settings.has(kShadows)) {
    const std::string v = settings.get(kShadows);
    if (v == "on" || v == "off") o.shadows = v == "on";
    else bad(kShadows, v, "on or off");
  }
  if (settings.has(kFrameCap)) {
    const std::string v = settings.get(kFrameCap);
    if (v == "30" || v == "60") o.frameCap = v == "30" ? 30 : 60;
    else bad(kFrameCap, v, "30 or 60");
  }
  if (settings.has(kRenderScale)) {
    const std::string v = settings.get(kRenderScale);
    // Stays -1 unless the text equals one of the offered scales, so "90" or "085" is refused even
    // though it is a number.
    int fixed = -1;
    for (int pc : kRenderScales)
      if (v == std::to_string(pc)) fixed = pc;
    if (v == "auto") o.renderScale = 0;
    else if (fixed > 0) o.renderScale = fixed;
    else bad(kRenderScale, v, "auto, 100, 85 or 70");
  }
  if (settings.has(kLook)) {
    const std::string v = settings.get(kLook);
    if (v == "full" || v == "low") o.lowLook = v == "low";
    else bad(kLook, v, "full or low");
  }
  if (settings.has(kTouch)) {
    const std::string v = settings.get(kTouch);
    // Three states in one int: "auto" gives -1, while the comparison yields 1 for "on" and 0 for
    // "off".
    if (v == "auto" || v == "on" || v == "off") o.touchControls = v == "auto" ? -1 : v == "on";
    else bad(kTouch, v, "auto, on or off");
  }
  if (settings.has(kShake)) {
    const std::string v = settings.get(kShake);
    if (v == "on" || v == "off") o.cameraShake = v == "on";
    else bad(kShake, v, "on or off");
  }
  return o;
}

// The reverse of read(): each word written here is one that read() accepts. drawDistance and
// particles index kLevels directly and must therefore be 0 to 2.
std::map<std::string, std::string> GameOptions::values() const {
  return {{kMusic, std::to_string(musicVolume)},
          {kEffects, std::to_string(effectsVolume)},
          {kShadows, shadows ? "on" : "off"},
          {kDrawDistance, kLevels[drawDistance]},
          {kParticles, kLevels[particles]},
          {kFrameCap, std::to_string(frameCap)},
          {kRenderScale, renderScale == 0 ? "auto" : std::to_string(renderScale)},
          {kLook, lowLook ? "low" : "full"},
          {kTouch, touchControls < 0 ? "auto" : touchControls ? "on" : "off"},
          {kShake, cameraShake ? "on" : "off"}};
}

// Pushes the whole set into the engine and can be called repeatedly. A service that is absent is
// passed over, so audio settings can take effect before there is a renderer. Camera shake is not
// handled here, since it belongs to the scene's camera.
void GameOptions::apply(engine::Runtime& rt) const {
  if (auto* audio = rt.service<engine::AudioService>()) {
    audio->setMusicVolume(musicVolume / 100.0f);
    audio->setEffectsVolume(effectsVolume / 100.0f);
  }
  if (auto* render = rt.service<engine::RenderService>()) {
    auto& q = render->quality();
    q.shadows = shadows;
    // Turns the three steps into fractions: near is 0.4, middle 0.7 and far 1.0.
    q.drawDistance = drawDistance == 0 ? 0.4f : drawDistance == 1 ? 0.7f : 1.0f;
    q.particles = particles == 0 ? 0.25f : particles == 1 ? 0.5f : 1.0f;
    q.frameCap = frameCap;
    // A scale of 0 hands the choice to dynamic resolution and starts from full size. A fixed 85
    // switches that off and sets 0.85.
    q.dynamicResolution = renderScale == 0;
    q.resolutionScale = renderScale == 0 ? 1.0f : renderScale / 100.0f;
    q.lowLook = lowLook;
  }
  // With -1 the input's touch mode is left as it is, so the device's own choice is not
  // overwritten.
  if (touchControls >= 0) rt.input().setTouchMode(touchControls == 1);
}

// Only reads and reports here; nothing is applied until beginFrame().
OptionsService::OptionsService(engine::Runtime& rt) : runtime_(rt) {
  std::vector<std::string> faults;
  options_ = GameOptions::read(rt.settings(), faults);
  for (auto& f : faults) rt.log().write(f);
}

void OptionsService::beginFrame() {
  // Comes before the early return below, because a camera from a newly loaded scene needs the
  // choice long after the renderer has been seen.
  keepCameraShake();
  // The renderer comes with the window, after the services: apply once it is there.
  if (rendererSeen_) return;
  const bool renderer = runtime_.service<engine::RenderService>() != nullptr;
  // Without a renderer the options are applied on the first frame only. If it turns up on frame 5,
  // they are applied on frames 1 and 5 and not on 2 to 4. From then on only change() applies them.
  if (renderer || !appliedOnce_) options_.apply(runtime_);
  appliedOnce_ = true;
  rendererSeen_ = renderer;
}

// Every scene brings its own camera: each frame's is told the player's choice.
void OptionsService::keepCameraShake() {
  if (auto* cam = runtime_.world().findFirst<kits::OrbitCamera>(true)) cam->shakeEnabled = options_.cameraShake;
}

// The new options are in force before the save is tried, so a failed write costs only their
// persistence.
void OptionsService::change(const GameOptions& next) {
  options_ = next;
  options_.apply(runtime_);
  keepCameraShake();
  if (std::string why = runtime_.settings().saveUserValues(options_.values()); !why.empty())
    runtime_.log().write("options: not saved: " + why);
}

// Scenes refer to these fields and methods by the quoted names, so renaming one here breaks the
// scenes that use it.
void optionsMenu::describe(engine::TypeBuilder<optionsMenu>& t) {
  t.field("optionsPanel", &optionsMenu::optionsPanel)
      .field("mainMenu", &optionsMenu::mainMenu)
      .field("musicFill", &optionsMenu::musicFill)
      .field("effectsFill", &optionsMenu::effectsFill)
      .field("musicText", &optionsMenu::musicText)
      .field("effectsText", &optionsMenu::effectsText)
      .field("shadowsText", &optionsMenu::shadowsText)
      .field("drawDistanceText", &optionsMenu::drawDistanceText)
      .field("particlesText", &optionsMenu::particlesText)
      .field("frameCapText", &optionsMenu::frameCapText)
      .field("renderScaleText", &optionsMenu::renderScaleText)
      .field("lookText", &optionsMenu::lookText)
      .field("touchText", &optionsMenu::touchText)
      .field("consentText", &optionsMenu::consentText)
      .field("shakeText", &optionsMenu::shakeText)
      .method("showOptions", &optionsMenu::showOptions)
      .method("hideOptions", &optionsMenu::hideOptions)
      .method("musicDown", &optionsMenu::musicDown)
      .method("musicUp", &optionsMenu::musicUp)
      .method("effectsDown", &optionsMenu::effectsDown)
      .method("effectsUp", &optionsMenu::effectsUp)
      .method("toggleShadows", &optionsMenu::toggleShadows)
      .method("nextDrawDistance", &optionsMenu::nextDrawDistance)
      .method("nextParticles", &optionsMenu::nextParticles)
      .method("toggleFrameCap", &optionsMenu::toggleFrameCap)
      .method("nextRenderScale", &optionsMenu::nextRenderScale)
      .method("toggleLook", &optionsMenu::toggleLook)
      .method("toggleTouch", &optionsMenu::toggleTouch)
      .method("toggleShake", &optionsMenu::toggleShake)
      .method("toggleConsent", &optionsMenu::toggleConsent);
}

void optionsMenu::showOptions() {
  // Redrawn before the panel appears, because the touch mode and the consent answer can change
  // without passing through this panel.
  refresh();
  show(mainMenu, false);
  show(optionsPanel, true);
}

void optionsMenu::hideOptions() {
  show(optionsPanel, false);
  show(mainMenu, true);
}

// Without an options service the change is dropped, and refresh() then updates only the consent
// label.
void optionsMenu::change(GameOptions next) {
  if (auto* s = runtime().service<OptionsService>()) s->change(next);
  refresh();
}

// The member pointer picks which volume to move, so music and effects share one path. The clamp
// makes the ends firm: 100 plus 10 stays 100, and 0 minus 10 stays 0.
void optionsMenu::step(int GameOptions::*volume, int by) {
  GameOptions next = current();
  next.*volume = std::clamp(next.*volume + by, 0, 100);
  change(next);
}

// Returns a copy, so callers can edit it freely; nothing takes effect until it goes through
// change(). Without the service the copy holds the defaults.
GameOptions optionsMenu::current() {
  auto* s = runtime().service<OptionsService>();
  return s ? s->options() : GameOptions{};
}

void optionsMenu::toggleShadows() {
  GameOptions next = current();
  next.shadows = !next.shadows;
  change(next);
}

void optionsMenu::nextDrawDistance() {
  GameOptions next = current();
  // Wraps from far to near: 2 becomes 3, and 3 % 3 is 0.
  next.drawDistance = (next.drawDistance + 1) % 3;
  change(next);
}

void optionsMenu::nextParticles() {
  GameOptions next = current();
  next.particles = (next.particles + 1) % 3;
  change(next);
}

void optionsMenu::toggleFrameCap() {
  GameOptions next = current();
  next.frameCap = next.frameCap == 60 ? 30 : 60;
  change(next);
}

// Auto, then each fixed scale from the largest, then auto again.
void optionsMenu::nextRenderScale() {
  GameOptions next = current();
  const int* end = std::end(kRenderScales);
  const int* at = std::find(std::begin(kRenderScales), end, next.renderScale);
  // Auto (0) goes to 100, then 85, then 70. At 70 the next position is the end of the list, so it
  // returns to 0. The test for `end` comes first, so a scale not in the list also becomes auto
  // instead of being read past the end.
  next.renderScale = next.renderScale == 0 ? kRenderScales[0] : (at == end || at + 1 == end) ? 0 : *(at + 1);
  change(next);
}

void optionsMenu::toggleLook() {
  GameOptions next = current();
  next.lowLook = !next.lowLook;
  change(next);
}

// While left to the device, the first press turns them the other way from what shows now.
void optionsMenu::toggleTouch() {
  GameOptions next = current();
  // Stores 0 or 1 and not -1, so once pressed, this button no longer leaves the choice to the
  // device.
  next.touchControls = runtime().input().touchMode() ? 0 : 1;
  change(next);
}

void optionsMenu::toggleShake() {
  GameOptions next = current();
  next.cameraShake = !next.cameraShake;
  change(next);
}

void optionsMenu::toggleConsent() {
  auto& prefs = runtime().prefs();
  // Any answer other than accepted counts as off, so the first press from such a state accepts.
  const bool accepted = prefs.getInt(kSavedConsent.key) == kConsentAccepted;
  prefs.setInt(kSavedConsent.key, accepted ? kConsentDeclined : kConsentAccepted);
  if (!prefs.save()) log("options: the personalised-ads answer is not saved; it holds for this run");
  log(std::string("Personalised ads: ") + (accepted ? "off" : "on"));
  // Told after the new answer is stored, and even when saving failed, because the answer still
  // holds for this run.
  if (auto* ads = AdManager::on(world())) ads->applyConsent();
  refresh();
}

void optionsMenu::refresh() {
  // Set ahead of the service check, since the consent answer comes from the saved progress and can
  // be shown without the options.
  if (auto* t = consentText.get()) t->text = runtime().prefs().getInt(kSavedConsent.key) == kConsentAccepted ? "On" : "Off";
  auto* s = runtime().service<OptionsService>();
  if (!s) return;
  const GameOptions& o = s->options();
  auto put = [](const engine::Ref<engine::Text>& t, std::string text) {
    if (auto* p = t.get()) p->text = std::move(text);
  };
  // Display words in the same order as kLevels; the options index this list directly.
  const char* const levels[] = {"Low", "Medium", "High"};
  put(musicText, std::to_string(o.musicVolume) + "%");
  put(effectsText, std::to_string(o.effectsVolume) + "%");
  if (auto* f = musicFill.get()) f->setFillAmount(o.musicVolume / 100.0f);
  if (auto* f = effectsFill.get()) f->setFillAmount(o.effectsVolume / 100.0f);
  put(shadowsText, o.shadows ? "On" : "Off");
  put(drawDistanceText, levels[o.drawDistance]);
  put(particlesText, levels[o.particles]);
  put(frameCapText, std::to_string(o.frameCap) + " fps");
  put(renderScaleText, o.renderScale == 0 ? "Auto" : std::to_string(o.renderScale) + "%");
  put(lookText, o.lowLook ? "Low" : "Full");
  // Shows the mode in force, not the stored option, so "auto" reads as On or Off according to the
  // input's present state.
  put(touchText, runtime().input().touchMode() ? "On" : "Off");
  put(shakeText, o.cameraShake ? "On" : "Off");
}

}  // namespace game
