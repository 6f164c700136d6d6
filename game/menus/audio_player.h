#pragma once
// The game's music source, kept across scene loads. playMusic is class-wide so the menu
// and the level reach it without a reference.
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"

namespace game {

class audioPlayer : public engine::Component {
 public:
  static engine::AudioSource* aSource();

  // Plays `clip` once over whatever plays, then makes it the source's clip. Nothing
  // happens while no player exists.
  static void playMusic(const engine::AssetRef& clip);
  // A level's own music: `clip` becomes the source's clip and plays on as a loop, in
  // place of whatever played (the menu's loop would otherwise go on under the fight).
  static void loopMusic(const engine::AssetRef& clip);

  void onCreate() override;
};

}  // namespace game
