#include "game/menus/audio_player.h"

#include "engine/core/world.h"

namespace game {

namespace {
engine::Ref<engine::AudioSource>& shared() {
  static engine::Ref<engine::AudioSource> source;
  return source;
}
}  // namespace

engine::AudioSource* audioPlayer::aSource() { return shared().get(); }

void audioPlayer::playMusic(const engine::AssetRef& clip) {
  auto* source = aSource();
  if (!source || clip.empty()) return;
  source->playOneShot(clip);
  source->setClip(clip);
}

void audioPlayer::loopMusic(const engine::AssetRef& clip) {
  auto* source = aSource();
  if (!source || clip.empty()) return;
  if (source->currentClip() == clip && source->clipPlaying()) return;
  source->stop();
  source->setClip(clip);
  source->loop = true;
  source->play();
}

void audioPlayer::onCreate() {
  world().keepAcrossLoads(object());
  // The newest player takes over. The older one's object goes too, or its music would
  // play on under the new one's after every return to the scene that holds them.
  if (auto* old = aSource(); old && &old->object().root() != &object().root()) world().destroy(old->object().root());
  shared() = getComponent<engine::AudioSource>();
}

}  // namespace game
