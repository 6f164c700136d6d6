#pragma once
// Plays sounds from its object: its own clip (play/stop, optionally looping) and any
// number of one-shots over it. Sounds go through the runtime's AudioService; a source
// plays only while it is live, and stops everything it plays when it stops being live
// (disabled, its object deactivated or destroyed).
//
// isPlaying() is true while anything of this source sounds: its own clip (from play()
// until it has played out, a looping one until stop()) or a one-shot, for the one-shot's
// length. So "play it unless the source is playing" never stacks a sound per frame.
// One-shots never replace the clip; clipPlaying() asks about the clip alone and
// oneShotsPlaying() counts the one-shots.
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_service.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Component {
 public:
  AssetRef clip;              // what play() plays: content path of a .wav or .ogg
  bool loop = false;          // taken when play() starts the clip
  float volume = 1;           // 0..1; follows while playing, one-shots included
  bool playOnEnable = false;  // music and ambience start by themselves
  bool music = false;         // follows the music volume instead of the effects volume

  static void describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("volume", &AudioSource::volume, {.min = 0, .max = 1})
        .field("playOnEnable", &AudioSource::playOnEnable)
        .field("music", &AudioSource::music)
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop);
  }

  ~AudioSource() override;

  // Starts the clip from its beginning (again, when it is already playing).
  void play();
  // Plays `sound` once over whatever is playing; `volumeScale` times this source's volume.
  void playOneShot(const AssetRef& sound, float volumeScale = 1);
  // Stops the clip and every one-shot.
  void stop();
  bool isPlaying() const;
  bool clipPlaying() const;
  int oneShotsPlaying() const;

  const AssetRef& currentClip() const { return clip; }
  // A different clip stops the one playing; play() starts the new one.
  void setClip(const AssetRef& c);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioService;
  bool ready(const char* call);
  std::shared_ptr<const AudioClip> load(const AssetRef& ref);
  std::string who() const;

  AudioService* service_ = nullptr;  // set while live, when the runtime has one
  AudioService::Handle main_;
};

}  // namespace engine
