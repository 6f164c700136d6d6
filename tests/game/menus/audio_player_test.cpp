// The music player that survives scene loads.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "game/menus/audio_player.h"
#include "tests/game/support/game_runtime.h"

namespace {

// The newest player wins: activating a second one moves aSource() to its AudioSource and removes
// the first object, although that object is persistent.
TEST(AudioPlayer, TheNewestPlayerTakesOverTheMusic) {
  game_test::GameRuntime t;
  t.start();
  auto& w = t.rt->world();
  game::audioPlayer::playMusic({"sounds/none.wav"});  // no player yet: nothing happens

  auto& first = w.create("Music");
  // The object stays inactive until both components are on it, so activation finds the player and
  // its AudioSource together.
  first.setActive(false);
  first.addComponent<engine::AudioSource>();
  first.addComponent<game::audioPlayer>();
  first.setActive(true);
  EXPECT_TRUE(first.persistent());
  EXPECT_EQ(game::audioPlayer::aSource(), first.getComponent<engine::AudioSource>());
  auto& second = w.create("Music 2");
  second.setActive(false);
  second.addComponent<engine::AudioSource>();
  second.addComponent<game::audioPlayer>();
  second.setActive(true);
  // The checks wait one frame, by which time the older object must be gone from the world.
  t.frames(1);
  EXPECT_EQ(game::audioPlayer::aSource(), second.getComponent<engine::AudioSource>()) << "the newest takes over";
  EXPECT_EQ(w.find("Music"), nullptr) << "and the older one's music stops with its object";
}

}  // namespace
