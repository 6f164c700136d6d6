// The options panel: values read from the settings (bad ones fall back), a change applied
// at once and saved beside the keys the file already held, and read back on the next run.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/audio/audio_service.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/settings/settings.h"
#include "game/menus/options_menu.h"
#include "kits/camera/orbit_camera.h"
#include "tests/game/support/game_runtime.h"

namespace {

// Returns the whole file as text; a file that cannot be opened gives an empty string.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Five good values are mixed with five bad ones, so a bad value must not disturb its neighbours.
// Each bad one keeps its default and adds one message that quotes the setting's name.
TEST(GameOptions, ReadsGoodValuesAndNamesEachBadOneKeepingItsDefault) {
  game_test::GameRuntime t;
  t.start();
  auto& settings = t.rt->settings();
  settings.set("options.musicVolume", "30");
  settings.set("options.effectsVolume", "loud");   // bad
  settings.set("options.shadows", "off");
  settings.set("options.drawDistance", "ultra");   // bad
  settings.set("options.particles", "low");
  settings.set("options.frameCap", "144");         // bad
  settings.set("options.touchControls", "on");
  settings.set("options.renderScale", "85");
  settings.set("options.look", "dim");             // bad
  settings.set("options.cameraShake", "maybe");    // bad
  std::vector<std::string> faults;
  const game::GameOptions o = game::GameOptions::read(settings, faults);
  EXPECT_EQ(o.musicVolume, 30);
  EXPECT_EQ(o.effectsVolume, game::GameOptions{}.effectsVolume);
  EXPECT_FALSE(o.shadows);
  // The fallbacks are the defaults, 2 here and 60 for the frame cap. The words that are accepted
  // become numbers: "low" particles read as 0 and touch controls "on" as 1.
  EXPECT_EQ(o.drawDistance, 2);
  EXPECT_EQ(o.particles, 0);
  EXPECT_EQ(o.frameCap, 60);
  EXPECT_EQ(o.touchControls, 1);
  EXPECT_EQ(o.renderScale, 85);
  EXPECT_FALSE(o.lowLook);
  EXPECT_TRUE(o.cameraShake);
  ASSERT_EQ(faults.size(), 5u);
  // The faults are expected in a fixed order: effects volume, draw distance, frame cap, look,
  // camera shake. The indexes below rely on it.
  EXPECT_NE(faults[0].find("options.effectsVolume is \"loud\""), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("options.drawDistance"), std::string::npos) << faults[1];
  EXPECT_NE(faults[2].find("options.frameCap"), std::string::npos) << faults[2];
  EXPECT_NE(faults[3].find("options.look is \"dim\", not full or low"), std::string::npos) << faults[3];
  EXPECT_NE(faults[4].find("options.cameraShake is \"maybe\", not on or off"), std::string::npos) << faults[4];

  // A render scale other than the offered ones is a fault too.
  settings.set("options.renderScale", "50");
  // Emptied so that the count covers the second read alone. The five bad values are still set, so
  // the render scale makes six, and its message lands at index 3, between the frame cap and the
  // look.
  faults.clear();
  EXPECT_EQ(game::GameOptions::read(settings, faults).renderScale, 0);
  ASSERT_EQ(faults.size(), 6u);
  EXPECT_NE(faults[3].find("options.renderScale is \"50\", not auto, 100, 85 or 70"), std::string::npos) << faults[3];
}

// Shaking off: the camera in the scene now, and the one a later scene brings, stay still
// whatever shakes them; the choice is saved.
TEST(OptionsMenu, CameraShakeOffKeepsEveryCameraStill) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& menu = w.create("optionsMenu").addComponent<game::optionsMenu>();
  auto& first = w.create("Main Camera").addComponent<kits::OrbitCamera>();
  t.frames(1);
  // Shaken before the option changes, so there is trauma under way for the switch to clear.
  first.shake(0.5f);
  EXPECT_GT(first.trauma(), 0) << "on by default";
  menu.toggleShake();
  t.frames(1);
  EXPECT_EQ(first.trauma(), 0) << "switched off, a shake under way stops";
  // A new shake must be refused too, not just the old one cleared.
  first.shake(1);
  EXPECT_EQ(first.trauma(), 0);
  w.destroy(first.object());
  t.frames(1);
  auto& later = w.create("Main Camera 2").addComponent<kits::OrbitCamera>();
  // The new camera gets one frame before it is shaken, in which the saved choice has to reach it.
  // The menu is not touched again in between.
  t.frames(1);
  later.shake(1);
  EXPECT_EQ(later.trauma(), 0) << "a camera that comes later is told too";
  const auto saved = nlohmann::json::parse(slurp(t.data.path() / "no-user-config.json"));
  EXPECT_EQ(saved["values"]["options.cameraShake"], "off");
  // No frame runs between this and the next shake, so switching back on has to reach the camera
  // within the call itself.
  menu.toggleShake();
  later.shake(1);
  EXPECT_GT(later.trauma(), 0) << "and on again at once";
}

// Starting from automatic, held as 0, four presses give 100, 85, 70 and then automatic again.
TEST(OptionsMenu, TheRenderScaleGoesFromAutoThroughTheFixedOnesAndBack) {
  game_test::GameRuntime t;
  t.start();
  auto& menu = t.rt->world().create("optionsMenu").addComponent<game::optionsMenu>();
  t.frames(1);
  auto* options = t.rt->service<game::OptionsService>();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->options().renderScale, 0) << "automatic by default";
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    menu.nextRenderScale();
    // Read through values(), the text form of the options, where a render scale of 0 is written as
    // "auto".
    seen.push_back(options->options().values().at("options.renderScale"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"100", "85", "70", "auto"}));
  menu.toggleLook();
  EXPECT_EQ(options->options().values().at("options.look"), "low");
}

TEST(OptionsMenu, AChangeAppliesAtOnceIsSavedBesideOtherKeysAndReadBack) {
  game_test::GameRuntime t;
  const auto file = t.data.path() / "no-user-config.json";  // the user config the test runtime names
  // Both files are written before start(), so the run begins with them in place. The user file
  // holds a key that is not an option and a note outside "values", and saving must keep both.
  t.data.write("no-user-config.json", R"({"values": {"storePageUrl": "mine"}, "note": "kept"})");
  t.content.write("settings.json", R"({"values": {"options.musicVolume": "80"}})");
  t.start();
  auto& menu = t.rt->world().create("optionsMenu").addComponent<game::optionsMenu>();
  t.frames(1);
  // One step is 10: the content file's 80 becomes 70, which the audio service holds as 0.7.
  menu.musicDown();
  menu.toggleTouch();
  auto* audio = t.rt->service<engine::AudioService>();
  ASSERT_NE(audio, nullptr);
  EXPECT_FLOAT_EQ(audio->musicVolume(), 0.7f);
  EXPECT_TRUE(t.rt->input().touchMode());

  const auto saved = nlohmann::json::parse(slurp(file));
  EXPECT_EQ(saved["note"], "kept");
  EXPECT_EQ(saved["values"]["storePageUrl"], "mine");
  EXPECT_EQ(saved["values"]["options.musicVolume"], "70");
  EXPECT_EQ(saved["values"]["options.touchControls"], "on");
  // No temporary file may be left beside the saved one.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

  // The next run reads them back.
  engine::Settings next(t.rt->log());
  // A fresh Settings object takes nothing from the running game's memory. The content file still
  // says 80, so reading 70 shows that the user file overrides it.
  next.load(t.content.path() / "settings.json", file);
  std::vector<std::string> faults;
  EXPECT_EQ(game::GameOptions::read(next, faults).musicVolume, 70);
  EXPECT_TRUE(faults.empty());
}

// With a user file that is not valid JSON, a change still works for this run but is not saved, so
// the broken text stays byte for byte as it was.
TEST(OptionsMenu, AUserFileThatDoesNotParseIsLeftAsItIs) {
  game_test::GameRuntime t;
  const auto file = t.data.path() / "no-user-config.json";
  t.data.write("no-user-config.json", "{ broken");
  t.start();
  auto& menu = t.rt->world().create("optionsMenu").addComponent<game::optionsMenu>();
  t.frames(1);
  menu.effectsDown();
  EXPECT_FLOAT_EQ(t.rt->service<engine::AudioService>()->effectsVolume(), 0.9f);  // applied all the same
  EXPECT_EQ(slurp(file), "{ broken");
}

}  // namespace
