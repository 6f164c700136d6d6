/*
 * Keeps a table of voices whose index is also the channel number handed to SDL_mixer. start()
 * fills a free voice or takes one over, beginFrame() clears those that have ended, and endFrame()
 * passes on changed volumes. A serial of 0 marks a voice as free, and serials are not reused,
 * which lets old handles be told from the sound now on a channel. `device_` decides whether the
 * end of a sound is asked of the mixer or worked out from the clock. Sources and service point at
 * each other, so whichever goes first has to detach from the other.
 */
#include "engine/audio/audio_service.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

namespace engine {

namespace {
constexpr int kFrequency = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kChunkSize = 1024;  // ~23 ms at 44.1 kHz: short enough for hits and clicks
constexpr double kEndSlack = 1e-6;  // frame steps summed in floating point fall a hair short

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

bool tryOpen(std::string& fault) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    fault = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kDeviceChannels, kChunkSize) != 0) {
    fault = Mix_GetError();
    // Undoes the init above, so that a second attempt starts the audio subsystem afresh and picks
    // its driver again.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}
}  // namespace

AudioService::AudioService(Runtime& runtime, AudioOutput output) : runtime_(runtime), voices_(kChannels) {
  if (output == AudioOutput::Device) device_ = openDevice();
}

bool AudioService::openDevice() {
  std::string fault;
  if (tryOpen(fault)) return true;
  // Machines without sound hardware (servers, containers) still get a working mixer.
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  std::string dummyFault;
  if (tryOpen(dummyFault)) {
    runtime_.log().write("audio: no sound device (" + fault + "); sounds go to SDL's dummy driver, unheard");
  } else {
    runtime_.log().write("audio: no sound device (" + fault + "; dummy driver: " + dummyFault +
                         "); sounds are silent");
    return false;
  }
  return true;
}

AudioService::~AudioService() {
  // Clears the sources' back pointers, so a source destroyed later does not call remove() on a
  // service that no longer exists.
  for (AudioSource* s : sources_) s->service_ = nullptr;
  sources_.clear();
  voices_.clear();
  clips_.clear();  // chunks go back before the mixer closes
  if (device_) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

double AudioService::now() const { return runtime_.time().unscaledTime(); }

std::shared_ptr<const AudioClip> AudioService::clip(const std::string& relative) {
  if (auto it = clips_.find(relative); it != clips_.end()) return it->second;
  std::shared_ptr<const AudioClip> loaded;
  const auto file = runtime_.content().resolve(relative);
  if (file.empty()) {
    runtime_.log().write(runtime_.content().shown(relative) +
                         ": no such sound file (looked in content/ and the generated folder)");
  } else {
    std::string error;
    // `device_` is fixed once the constructor has run, so a cached clip has a chunk exactly when
    // start() is going to need one.
    loaded = loadAudioClip(file, relative, device_, error);
    if (!loaded) runtime_.log().write(error);
  }
  // A failure is stored too, as null. Later requests for the path find it and return at once,
  // without another load or log line, even if the file has appeared since.
  clips_.emplace(relative, loaded);
  return loaded;
}

void AudioService::setMasterVolume(float v) { master_ = clamp01(v); }
void AudioService::setMusicVolume(float v) { music_ = clamp01(v); }
void AudioService::setEffectsVolume(float v) { effects_ = clamp01(v); }

void AudioService::setPaused(bool p) {
  // A repeated pause must not move `pausedAt_`, or the time already held would be lost on resume.
  if (p == paused_) return;
  paused_ = p;
  if (p) {
    pausedAt_ = now();
    if (device_) Mix_Pause(-1);
    return;
  }
  // The null mixer's sounds resume where they were held.
  const double held = now() - pausedAt_;
  // Shifts start times by the length of the pause. A sound started at 10, paused at 12 and resumed
  // at 20 gets 10 + 8 = 18, so at 20 it has played 2 s, as it had when paused.
  for (auto& v : voices_)
    if (v.serial) v.startedAt += held;
  if (device_) Mix_Resume(-1);
}

int AudioService::channelsPlaying() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.serial != 0; }));
}

void AudioService::stopAll() {
  for (int c = 0; c < kChannels; ++c) release(c);
}

void AudioService::release(int channel) {
  Voice& v = voices_[channel];
  if (!v.serial) return;
  if (device_) Mix_HaltChannel(channel);
  // Resetting the voice sets its serial to 0 and drops its share in the clip, so handles to the
  // sound stop matching at once.
  v = Voice{};
}

float AudioService::volumeOf(const Voice& v) const {
  const float source = v.owner ? clamp01(v.owner->volume) : 1.0f;
  const float group = v.music ? music_ : effects_;
  // The source's part is clamped before the sliders apply: volume 0.5 with scale 3 gives 1.5, cut
  // to 1, and a master volume of 0.5 then still halves it.
  return clamp01(source * v.scale) * master_ * group;
}

AudioService::Handle AudioService::start(AudioSource& owner, std::shared_ptr<const AudioClip> clip, bool loop,
                                         float scale, bool oneShot) {
  int channel = -1;
  for (int c = 0; c < kChannels && channel < 0; ++c)
    if (!voices_[c].serial) channel = c;
  if (channel < 0) {
    // All busy: the oldest sound that would end anyway makes room.
    std::uint64_t oldest = 0;
    // Serials only grow, so the smallest belongs to the oldest sound; `oldest` at 0 means no
    // candidate yet. Loops are passed over because they would not end by themselves.
    for (int c = 0; c < kChannels; ++c)
      if (!voices_[c].loop && (!oldest || voices_[c].serial < oldest)) oldest = voices_[c].serial, channel = c;
    if (channel < 0) {
      runtime_.log().write("audio: all " + std::to_string(kChannels) + " channels are playing loops; " +
                           runtime_.content().shown(clip->path()) + " not played");
      return {};
    }
    release(channel);
  }
  Voice& v = voices_[channel];
  v.clip = std::move(clip);
  v.owner = &owner;
  v.loop = loop;
  v.oneShot = oneShot;
  v.music = owner.music;
  v.scale = scale < 0 ? 0 : scale;
  // A sound started during a pause counts from the start of that pause, since resuming adds the
  // whole pause. Paused at 12, started at 15, resumed at 20: 12 + 8 = 20, so it begins at the
  // resume.
  v.startedAt = paused_ ? pausedAt_ : now();
  if (device_) {
    v.applied = volumeOf(v);
    // Set before playback begins, so the sound does not start at the volume left by the channel's
    // previous one. Adding 0.5 rounds to the nearest step instead of down.
    Mix_Volume(channel, static_cast<int>(v.applied * MIX_MAX_VOLUME + 0.5f));
    if (Mix_PlayChannel(channel, v.clip->chunk(), loop ? -1 : 0) < 0) {
      runtime_.log().write("audio: cannot play " + runtime_.content().shown(v.clip->path()) + ": " + Mix_GetError());
      v = Voice{};
      return {};
    }
    if (paused_) Mix_Pause(channel);
  }
  // Given last, so a sound the mixer refused leaves its voice free and uses up no serial.
  v.serial = nextSerial_++;
  return {channel, v.serial};
}

bool AudioService::playing(Handle h) const {
  // The test against 0 is needed because a default handle and a free voice both carry serial 0 and
  // would otherwise match.
  return h.channel >= 0 && h.channel < kChannels && voices_[h.channel].serial == h.serial && h.serial != 0;
}

void AudioService::stop(Handle h) {
  if (playing(h)) release(h.channel);
}

void AudioService::stopOwned(const AudioSource& owner) {
  for (int c = 0; c < kChannels; ++c)
    if (voices_[c].owner == &owner) release(c);
}

int AudioService::oneShotsOf(const AudioSource& owner) const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
    return v.serial && v.oneShot && v.owner == &owner;
  }));
}

void AudioService::add(AudioSource& s) {
  if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
}

void AudioService::remove(AudioSource& s) {
  // The voices hold a raw pointer to the source, so they are released before it leaves the list.
  stopOwned(s);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end());
}

void AudioService::beginFrame() {
  // The clock goes on during a pause while `startedAt` is corrected only on resume, so checking
  // now would end null-mixer sounds too early.
  if (paused_) return;
  const double t = now();
  for (int c = 0; c < kChannels; ++c) {
    const Voice& v = voices_[c];
    // A loop on the null mixer has no end to reach; it stays until it is stopped.
    if (!v.serial || (v.loop && !device_)) continue;
    const bool done = device_ ? Mix_Playing(c) == 0 : t - v.startedAt + kEndSlack >= v.clip->duration();
    if (done) voices_[c] = Voice{};
  }
}

void AudioService::endFrame() {
  if (!device_) return;
  for (int c = 0; c < kChannels; ++c) {
    Voice& v = voices_[c];
    if (!v.serial) continue;
    const float want = volumeOf(v);
    // `applied` remembers what the channel was last given, so the mixer is called only when the
    // source, group or master volume has changed the result.
    if (want != v.applied) {
      v.applied = want;
      Mix_Volume(c, static_cast<int>(want * MIX_MAX_VOLUME + 0.5f));
    }
  }
}

}  // namespace engine
