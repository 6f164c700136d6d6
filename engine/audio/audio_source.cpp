#include "engine/audio/audio_source.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/runtime/runtime.h"

namespace engine {

std::string AudioSource::who() const {
  return "AudioSource on '" + (attached() ? object().name() : std::string("?")) + "'";
}

AudioSource::~AudioSource() {
  // `service_` is already null when the source was disabled or the service was destroyed first,
  // and then there is nothing to withdraw from.
  if (service_) service_->remove(*this);
}

void AudioSource::onEnable() {
  if (!world().runtime()) return;
  service_ = runtime().service<AudioService>();
  if (!service_) {
    warnOnce("the runtime has no AudioService; it stays silent");
    return;
  }
  service_->add(*this);
  if (!clip.empty()) load(clip);  // a missing file shows up when the scene starts, not at the first play
  if (playOnEnable) play();
}

void AudioSource::onDisable() {
  if (service_) service_->remove(*this);
  service_ = nullptr;
  // The sound was stopped by remove(), so the handle is dropped with it; the next enable starts
  // with none.
  main_ = {};
}

bool AudioSource::ready(const char* call) {
  if (!isLive()) {
    // Once: scripts may call play() every frame on a hidden object.
    warnOnce(std::string(call) + "() while not live (disabled or its object inactive); ignored");
    return false;
  }
  return service_ != nullptr;  // without a service the enable hook has said so already
}

std::shared_ptr<const AudioClip> AudioSource::load(const AssetRef& ref) { return service_->clip(ref.path); }

void AudioSource::play() {
  if (!ready("play")) return;
  // The old sound is stopped before the new one starts, so its channel is free again when start()
  // looks for one. With no clip set or a broken file, the old sound still ends.
  service_->stop(main_);
  main_ = {};
  if (clip.empty()) {
    log(who() + ": play() with no clip set");
    return;
  }
  if (auto c = load(clip)) main_ = service_->start(*this, std::move(c), loop, 1, false);
}

void AudioSource::playOneShot(const AssetRef& sound, float volumeScale) {
  if (!ready("playOneShot")) return;
  if (sound.empty()) {
    log(who() + ": playOneShot() with no clip");
    return;
  }
  // The handle is dropped on purpose of the one-shot flag: stop() and oneShotsPlaying() find these
  // sounds by owner.
  if (auto c = load(sound)) service_->start(*this, std::move(c), false, volumeScale, true);
}

void AudioSource::stop() {
  if (service_) service_->stopOwned(*this);
  main_ = {};
}

bool AudioSource::isPlaying() const { return clipPlaying() || oneShotsPlaying() > 0; }

bool AudioSource::clipPlaying() const { return service_ && service_->playing(main_); }

int AudioSource::oneShotsPlaying() const { return service_ ? service_->oneShotsOf(*this) : 0; }

void AudioSource::setClip(const AssetRef& c) {
  // Setting the same clip again returns early, so a sound already playing is not cut off.
  if (c == clip) return;
  if (service_) service_->stop(main_);
  main_ = {};
  clip = c;
}

}  // namespace engine
