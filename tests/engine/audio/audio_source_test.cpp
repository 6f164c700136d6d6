// AudioSources on a headless runtime with the null mixer: how long sounds read as
// playing, loops, one-shots over the clip, stopping, and sources that stop being live.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/audio/audio_service.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "tests/support/silent_wav.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::AssetRef;
using engine::AudioService;
using engine::AudioSource;

// Lengths are given in sample frames: 4000 make 0.5 s, so 8000 make a second.
std::string wav(std::uint32_t frames) { return testing_support::silentWav(frames); }

// At this step the half-second clip lasts 30 frames and the quarter-second one 15. The frame
// counts in the tests below are built on these two numbers.
constexpr double kDt = 1.0 / 60;

class AudioSourceTest : public ::testing::Test {
 protected:
  // The sound files are written before the runtime starts. The service is handed over to the
  // runtime, so audio is fetched back from it as a plain pointer.
  void SetUp() override {
    t.content.write("sounds/half.wav", wav(4000));     // 0.5 s
    t.content.write("sounds/quarter.wav", wav(2000));  // 0.25 s
    t.content.write("sounds/broken.wav", "RIFF but not really");
    t.start();
    t.rt->addService(std::make_unique<AudioService>(*t.rt, engine::AudioOutput::Silent));
    audio = t.rt->service<AudioService>();
    speaker = &t.rt->world().create("Speaker");
    src = &speaker->addComponent<AudioSource>();
    src->clip.path = "sounds/half.wav";
  }
  void frames(int n) { t.frames(n, kDt); }
  std::string log() {
    std::string s;
    for (auto& l : t.rt->log().lines()) s += l + "\n";
    return s;
  }

  // The runtime in t owns what the three pointers below refer to, so they are good only while t is
  // running and their objects have not been destroyed.
  testing_support::TempRuntime t;
  AudioService* audio = nullptr;
  engine::SceneObject* speaker = nullptr;
  AudioSource* src = nullptr;
};

TEST_F(AudioSourceTest, PlaysForTheClipDurationOnUnscaledTime) {
  ASSERT_FALSE(audio->deviceOpen());
  // The null mixer follows unscaled time, so a paused game does not hold its sounds.
  for (float scale : {1.0f, 0.0f}) {
    // The second pass reuses the same source, which works because the first pass has played out by
    // its end. At scale 0 the same 30 frames must still finish the sound.
    SCOPED_TRACE(scale);
    t.rt->time().setTimeScale(scale);
    src->play();
    EXPECT_TRUE(src->isPlaying());
    frames(29);  // 0.483 s
    EXPECT_TRUE(src->isPlaying());
    frames(1);  // 0.5 s
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(audio->channelsPlaying(), 0);
  }
}

TEST_F(AudioSourceTest, PlayAgainRestartsFromTheBeginning) {
  src->play();
  frames(20);
  // Had the second play() not restarted the clip, it would end 10 frames later. Still sounding 29
  // frames on, on one channel, shows that the first playback was replaced and not layered.
  src->play();
  frames(29);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(audio->channelsPlaying(), 1);
  frames(1);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, LoopPlaysUntilStopped) {
  src->loop = true;
  src->play();
  // 600 frames are 10 s, or twenty passes of the clip.
  frames(600);
  EXPECT_TRUE(src->isPlaying());
  src->stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(audio->channelsPlaying(), 0);
}

TEST_F(AudioSourceTest, OneShotPlaysOverTheClipWithoutReplacingIt) {
  src->play();
  src->playOneShot(AssetRef{"sounds/quarter.wav"}, 0.5f);
  EXPECT_EQ(src->currentClip().path, "sounds/half.wav");
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->oneShotsPlaying(), 1);
  frames(15);  // the one-shot has played out, the clip has not
  EXPECT_EQ(src->oneShotsPlaying(), 0);
  EXPECT_TRUE(src->clipPlaying());
  EXPECT_TRUE(src->isPlaying());

  // A one-shot alone sounds for its length without being the clip.
  frames(15);
  src->playOneShot(AssetRef{"sounds/quarter.wav"});
  // clipPlaying() covers the clip alone, while isPlaying() is also true for a one-shot. The clip
  // ended with the 30th frame just before this shot.
  EXPECT_FALSE(src->clipPlaying());
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->oneShotsPlaying(), 1);
  frames(15);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, PlayingOneShotUnlessPlayingDoesNotStack) {
  // A gunshot fired "if the source is not playing" every frame: one at a time, again
  // each time the last has played out.
  int started = 0, most = 0;
  // Shots start at i = 0, 15, 30 and 45, which makes four. The count is sampled before the frame
  // advances, so a shot started in this pass is included.
  for (int i = 0; i < 60; ++i) {
    if (!src->isPlaying()) {
      src->playOneShot(AssetRef{"sounds/quarter.wav"});
      ++started;
    }
    most = std::max(most, src->oneShotsPlaying());
    frames(1);
  }
  EXPECT_EQ(most, 1);
  EXPECT_EQ(started, 4);  // a second of 0.25 s shots
}

TEST_F(AudioSourceTest, StopEndsTheClipAndItsOneShots) {
  // The loop would never end by itself and no frame runs before the checks, so silence here can
  // come only from stop().
  src->loop = true;
  src->play();
  src->playOneShot(AssetRef{"sounds/quarter.wav"});
  src->stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->oneShotsPlaying(), 0);
  EXPECT_EQ(audio->channelsPlaying(), 0);
}

TEST_F(AudioSourceTest, SetClipStopsTheOldOneAndPlayTakesTheNew) {
  src->loop = true;
  src->play();
  src->setClip(AssetRef{"sounds/quarter.wav"});
  EXPECT_FALSE(src->isPlaying());
  // With looping off the new clip can end. Being silent after 15 frames shows that the
  // quarter-second sound was played, since the old one would need 30.
  src->loop = false;
  src->play();
  frames(15);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, StopsWhenItStopsBeingLive) {
  enum class Off { DeactivateObject, DeactivateParent, DisableComponent, Destroy };
  for (Off how : {Off::DeactivateObject, Off::DeactivateParent, Off::DisableComponent, Off::Destroy}) {
    SCOPED_TRACE(static_cast<int>(how));
    auto& parent = t.rt->world().create("Parent");
    auto& child = t.rt->world().create("Child", &parent);
    auto& s = child.addComponent<AudioSource>();
    s.clip.path = "sounds/half.wav";
    s.loop = true;
    s.play();
    s.playOneShot(AssetRef{"sounds/quarter.wav"});
    // One channel for the looping clip and one for the one-shot. Both must be gone after the
    // switch below.
    ASSERT_EQ(audio->channelsPlaying(), 2);
    switch (how) {
      case Off::DeactivateObject: child.setActive(false); break;
      case Off::DeactivateParent: parent.setActive(false); break;
      case Off::DisableComponent: s.setEnabled(false); break;
      case Off::Destroy: t.rt->world().destroy(parent); break;
    }
    // After Destroy the reference s may no longer refer to a live component, so it must not be
    // touched.
    if (how != Off::Destroy) {
      EXPECT_FALSE(s.isPlaying());
      s.play();  // refused while not live
      EXPECT_FALSE(s.isPlaying());
    }
    frames(1);
    EXPECT_EQ(audio->channelsPlaying(), 0);
    // Removing the remaining objects lets the next pass start without leftovers from this one.
    if (how != Off::Destroy) t.rt->world().destroy(parent);
    frames(1);
  }
  // The refused play() calls are not silent: the log names the component and its object.
  EXPECT_NE(log().find("AudioSource on 'Child': play() while not live"), std::string::npos) << log();
}

TEST_F(AudioSourceTest, SceneSourceWithPlayOnEnableStartsItself) {
  t.content.write("scenes/music.json", R"({"objects": [{"name": "Music", "components": [
      {"type": "AudioSource", "fields": {"clip": "sounds/quarter.wav", "loop": true, "volume": 0.4,
                                         "playOnEnable": true}}]}]})");
  ASSERT_TRUE(t.rt->scenes().loadNow("music")) << log();
  frames(1);
  // The fixture's speaker carries an AudioSource too. The volume of 0.4 checked below is what ties
  // the result to the scene's source. The fixture's src is not used once the scene is loaded.
  auto* music = t.rt->world().findFirst<AudioSource>();
  ASSERT_NE(music, nullptr);
  EXPECT_FLOAT_EQ(music->volume, 0.4f);
  // 120 frames are 2 s, eight passes of the quarter-second clip, so the loop field must have been
  // read from the scene.
  frames(120);
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioSourceTest, UnreadableClipsAreReportedOnceAndStaySilent) {
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"sounds/missing.wav", "sounds/missing.wav: no such sound file"},
      {"sounds/broken.wav", "sounds/broken.wav: cannot load sound"},
      {"sounds/notes.txt", "sounds/notes.txt: unsupported sound format '.txt'"},
      {"sounds/broken.ogg", "sounds/broken.ogg: cannot load sound: not a readable Ogg Vorbis file"},
  };
  // missing.wav is deliberately never written, and broken.wav comes from SetUp. The text file
  // fails on its extension, the Ogg file on its content.
  t.content.write("sounds/notes.txt", "la la");
  t.content.write("sounds/broken.ogg", "OggS, supposedly");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Remembering the log size lets each case look at its own new lines. Two play() calls must add
    // exactly one, which is the "once" of the test's name.
    const std::size_t before = t.rt->log().size();
    src->setClip(AssetRef{c.path});
    src->play();
    src->play();
    EXPECT_FALSE(src->isPlaying());
    const auto lines = t.rt->log().lines(before);
    ASSERT_EQ(lines.size(), 1u) << log();
    EXPECT_NE(lines[0].find(t.rt->content().shown("") + c.message), std::string::npos) << lines[0];
  }
}

TEST_F(AudioSourceTest, PausingHoldsSoundsWhereTheyAre) {
  src->play();
  frames(20);
  audio->setPaused(true);
  // The paused stretch is longer than the whole clip. Only 20 + 9 + 1 unpaused frames count, which
  // adds up to the clip's 30.
  frames(100);
  EXPECT_TRUE(src->isPlaying());
  audio->setPaused(false);
  frames(9);
  EXPECT_TRUE(src->isPlaying());
  frames(1);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, OnlyLoopsHoldChannelsWhenAllAreBusy) {
  std::vector<AudioSource*> loops;
  // The loops take every channel but one, and src's clip then takes the last. The one-shot finds
  // none free, and that clip is the one sound that is not a loop.
  for (int i = 0; i < AudioService::kChannels - 1; ++i) {
    auto& s = t.rt->world().create("Loop").addComponent<AudioSource>();
    s.clip.path = "sounds/half.wav";
    s.loop = true;
    s.play();
    loops.push_back(&s);
  }
  src->play();
  // The oldest sound that would end anyway (the clip) gives way; the loops keep on.
  src->playOneShot(AssetRef{"sounds/quarter.wav"});
  EXPECT_FALSE(src->clipPlaying());
  EXPECT_EQ(src->oneShotsPlaying(), 1);
  for (auto* s : loops) EXPECT_TRUE(s->isPlaying());
  loops.back()->stop();
  frames(1);
  // One loop has stopped and the one-shot has sounded for a single frame out of 15, so it still
  // counts: the other loops plus the shot fill all channels but one.
  EXPECT_EQ(audio->channelsPlaying(), AudioService::kChannels - 1);
}

}  // namespace
