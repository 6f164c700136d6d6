// The sounds soundgen makes at build time: each loads through the runtime's generated
// folder with the duration the game counts on, is audible, unclipped, loops without a
// seam where it is meant to loop, and comes out the same on every run. Also the device
// path, on SDL's dummy driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/audio/audio_service.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/standard/engine_types.h"
#include "tests/support/temp_runtime.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioOutput;
using engine::AudioService;

const fs::path kGenerated = ROARSTRIKE_GENERATED_DIR;

struct Expected {
  const char* name;
  double seconds;
  bool loops;  // played as a loop: the end must run into the start
};
const Expected kSounds[] = {
    {"gunshot", 0.45, false},         {"punch", 0.25, false},
    {"slam", 0.7, false},             {"roar", 1.6, false},
    {"fire", 2.0, true},              {"lion", 1.3, false},
    {"explosion", 2.2, false},        {"footstep_road_1", 0.18, false},
    {"footstep_road_2", 0.18, false}, {"footstep_road_3", 0.18, false},
    {"ui_click", 0.06, false},        {"win", 1.8, false},
    {"lose", 2.0, false},             {"music_menu", 8.0, true},
    {"music_level_select", 6.4, true}, {"hit", 0.2, false},
    {"hurt", 0.32, false},            {"music_level", 16 * 60.0 / 132, true},
};

struct Samples {
  SDL_AudioSpec layout{};
  std::vector<Sint16> s;
};

Samples read(const fs::path& file) {
  Samples out;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(file.c_str(), &out.layout, &buf, &len)) {
    ADD_FAILURE() << file << ": " << SDL_GetError();
    return out;
  }
  out.s.assign(reinterpret_cast<Sint16*>(buf), reinterpret_cast<Sint16*>(buf + len));
  SDL_FreeWAV(buf);
  return out;
}

// A runtime whose generated folder is the build's.
struct GeneratedRuntime {
  explicit GeneratedRuntime(AudioOutput output) {
    engine::registerEngineTypes(registry);
    content.write("project.json", R"({"scenes": []})");
    engine::RuntimeOptions o;
    o.contentDir = content.path();
    o.dataDir = data.path();
    o.userConfig = data.path() / "none.json";
    o.generatedDir = kGenerated;
    o.echoLog = false;
    rt = std::make_unique<engine::Runtime>(registry, o);
    rt->addService(std::make_unique<AudioService>(*rt, output));
    audio = rt->service<AudioService>();
  }
  testing_support::TempDir content, data;
  engine::Registry registry;
  std::unique_ptr<engine::Runtime> rt;
  AudioService* audio = nullptr;
};

TEST(GeneratedSounds, LoadWithTheirDurationsAndAreCleanAudio) {
  GeneratedRuntime g(AudioOutput::Silent);
  for (const auto& e : kSounds) {
    SCOPED_TRACE(e.name);
    const std::string rel = std::string("sounds/") + e.name + ".wav";
    auto clip = g.audio->clip(rel);
    ASSERT_NE(clip, nullptr) << g.rt->log().lines().back();
    EXPECT_NEAR(clip->duration(), e.seconds, 0.5 / 44100);

    const Samples w = read(kGenerated / rel);
    EXPECT_EQ(w.layout.freq, 44100);
    EXPECT_EQ(w.layout.channels, 1);
    EXPECT_EQ(w.layout.format, AUDIO_S16LSB);
    ASSERT_FALSE(w.s.empty());
    int peak = 0;
    double energy = 0, stepEnergy = 0;
    for (std::size_t i = 0; i < w.s.size(); ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(w.s[i])));
      energy += static_cast<double>(w.s[i]) * w.s[i];
      const double step = i ? static_cast<double>(w.s[i]) - w.s[i - 1] : 0;
      stepEnergy += step * step;
    }
    const double typicalStep = std::sqrt(stepEnergy / w.s.size());
    const double rms = std::sqrt(energy / w.s.size());
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_GT(peak, 8000) << "too quiet";
    EXPECT_GT(rms, 300) << "near silent";
    // Sounds start from silence and end in it; loops instead run from end to start like
    // any other pair of neighbouring samples.
    const double seam = std::abs(static_cast<double>(w.s.back()) - w.s.front());
    if (e.loops) EXPECT_LE(seam, 4 * typicalStep);
    else EXPECT_LE(std::abs(w.s.front()) + std::abs(w.s.back()), 200);
  }
}

TEST(GeneratedSounds, GeneratorGivesTheSameBytesEachRun) {
  testing_support::TempDir out;
  auto soundgen = [&](const std::string& names) {
    const std::string cmd = std::string("\"") + ROARSTRIKE_SOUNDGEN + "\" \"" + out.path().string() + "\" " + names;
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(soundgen("roar fire"), 0);
  auto bytes = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  for (const char* name : {"roar", "fire"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(name) + ".wav";
    EXPECT_EQ(bytes(out.path() / file), bytes(kGenerated / "sounds" / file));
  }
  // Only the named sounds, and an unknown name is an error.
  EXPECT_FALSE(fs::exists(out.path() / "gunshot.wav"));
  EXPECT_NE(soundgen("nope 2>/dev/null"), 0);
}

// The SDL2_mixer path, on the dummy driver so it runs on machines without sound.
TEST(DeviceMixer, DecodesTheSameLengthAndPlaysOutInRealTime) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  GeneratedRuntime dev(AudioOutput::Device);
  ASSERT_TRUE(dev.audio->deviceOpen()) << dev.rt->log().lines().back();
  GeneratedRuntime null(AudioOutput::Silent);
  for (const char* rel : {"sounds/ui_click.wav", "sounds/music_level_select.wav"}) {
    SCOPED_TRACE(rel);
    auto a = dev.audio->clip(rel), b = null.audio->clip(rel);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->chunk(), nullptr);
    EXPECT_NEAR(a->duration(), b->duration(), 1e-3);
  }

  auto& obj = dev.rt->world().create("Speaker");
  auto& click = obj.addComponent<engine::AudioSource>();
  auto& music = obj.addComponent<engine::AudioSource>();
  click.clip.path = "sounds/ui_click.wav";
  music.clip.path = "sounds/ui_click.wav";
  music.loop = true;
  click.play();
  music.play();
  EXPECT_TRUE(click.isPlaying());
  // The device decides when a sound has played out; wait for it, with a generous limit.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (click.isPlaying() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dev.rt->frame(0.01);
  }
  EXPECT_FALSE(click.isPlaying());
  EXPECT_TRUE(music.isPlaying());
  obj.setActive(false);
  EXPECT_FALSE(music.isPlaying());
}

}  // namespace
