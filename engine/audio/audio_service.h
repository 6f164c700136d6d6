#pragma once
// Plays sounds for AudioSources on a fixed set of channels, through the sound device or
// through a null mixer that keeps the same observable state without one.
//
// Device: SDL audio + SDL2_mixer at 44.1 kHz stereo. When no device opens, it tries SDL's
// dummy driver, then falls back to the null mixer, logging one line that says why.
// Silent (headless runs, tests): the null mixer from the start, never touching SDL audio.
//
// Clocks: on a device a sound plays until the mixer has played it out (real time). The
// null mixer has no device to ask, so it uses the runtime's unscaled time: a sound started
// at unscaled time t reads as playing until t + its duration. Neither depends on the time
// scale, so a paused game (time scale 0) keeps its music going. setPaused holds both.
//
// Finished sounds are retired in beginFrame; volumes changed on sources during the frame
// reach the channels in endFrame.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/runtime/service.h"

namespace engine {

class AudioSource;
class Runtime;

enum class AudioOutput { Device, Silent };

class AudioService : public Service {
 public:
  static constexpr int kChannels = 32;

  explicit AudioService(Runtime& runtime, AudioOutput output = AudioOutput::Device);
  ~AudioService() override;
  AudioService(const AudioService&) = delete;
  AudioService& operator=(const AudioService&) = delete;

  // False when sounds go to the null mixer.
  bool deviceOpen() const { return device_; }

  // A clip by content path (under content/, else the generated folder), loaded at the
  // first request. A missing or broken file is logged once and reads as null after.
  std::shared_ptr<const AudioClip> clip(const std::string& relative);

  // Scales every channel, 0..1.
  void setMasterVolume(float v);
  float masterVolume() const { return master_; }
  // The player's two sliders, 0..1, under the master volume: sources marked as music
  // follow the first, every other sound the second.
  void setMusicVolume(float v);
  void setEffectsVolume(float v);
  float musicVolume() const { return music_; }
  float effectsVolume() const { return effects_; }

  // Holds every sound where it is (focus lost), and lets them go on.
  void setPaused(bool paused);
  bool paused() const { return paused_; }

  // Channels sounding now, looping ones included.
  int channelsPlaying() const;
  void stopAll();

  void beginFrame() override;
  void endFrame() override;
  void appPaused(bool paused) override { setPaused(paused); }

 private:
  friend class AudioSource;
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    AudioSource* owner = nullptr;  // null once the source let go (the sound plays out)
    std::uint64_t serial = 0;      // 0: free
    bool loop = false;
    bool oneShot = false;
    bool music = false;    // the owner's group, kept once the owner lets go
    float scale = 1;       // one-shot volume relative to the source's
    float applied = -1;    // volume last given to the device channel
    double startedAt = 0;  // null mixer: unscaled runtime time
  };
  // A handle to a sound: the channel and the serial it was started under, so a handle to
  // a sound that ended never reaches the channel's next sound.
  struct Handle {
    int channel = -1;
    std::uint64_t serial = 0;
  };

  Handle start(AudioSource& owner, std::shared_ptr<const AudioClip> clip, bool loop, float scale, bool oneShot);
  bool playing(Handle h) const;
  void stop(Handle h);
  void stopOwned(const AudioSource& owner);  // its own clip and its one-shots
  int oneShotsOf(const AudioSource& owner) const;
  void add(AudioSource& s);
  void remove(AudioSource& s);  // stops what it plays
  void release(int channel);
  float volumeOf(const Voice& v) const;
  double now() const;
  bool openDevice();

  Runtime& runtime_;
  bool device_ = false;
  bool paused_ = false;
  double pausedAt_ = 0;
  float master_ = 1;
  float music_ = 1;
  float effects_ = 1;
  std::uint64_t nextSerial_ = 1;
  std::vector<Voice> voices_;
  std::vector<AudioSource*> sources_;  // live sources, so none outlives the service unawares
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
};

}  // namespace engine
