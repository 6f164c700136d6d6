#pragma once
// A bot that plays the level through the player's own controls. It reads only what the
// player sees — the hero and the camera, the minimap's enemy marks, the danger discs of
// a charging super soldier, the civilians on the street, the HUD's health and attack
// gauges — and answers with the named axes, the attack keys, the camera's look axis and
// a press of the objective dialogue's Start button. It never writes the game's state.
//
// Each frame: leave any danger disc first (sprinting); else turn the camera to the
// nearest enemy outside the discs, walk up to it and use whichever attack is ready: the
// lion from range once the camera looks at the enemy, the slam and the punch within
// their reach, the roar's fire while fuel lasts. A hero that stops making headway
// sidesteps and jumps.
//
// The app adds it to the level for --autoplay; the outcome is read from `finished`.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/types.h"

namespace game {

class AutoPlayer : public engine::Component {
 public:
  float startDelay = 1.5f;   // seconds of reading the objective before pressing Start
  float reach = 2.1f;        // the slam and punch hit around the hero within this
  float fireReach = 4.5f;    // the roar's fire reaches this far ahead
  float lionRange = 30;      // the lion is sent at enemies nearer than this
  float dangerMargin = 1.6f; // kept between the hero and a danger disc's rim
  float civilianRoom = 3.4f; // no blow while a civilian stands this close...
  float civilianPatience = 2.5f;  // ...for longer than this, while the bot works round them

  static void describe(engine::TypeBuilder<AutoPlayer>& t);

  // The level's outcome once it is decided.
  bool finished() const { return finished_; }
  bool won() const { return won_; }

  void onUpdate() override;
  void onDisable() override;

 private:
  void release();
  void press(int key);
  void fight(float dt);

  bool finished_ = false, won_ = false, started_ = false;
  float sinceLoad_ = 0;
  std::vector<int> pressed_;  // keys to let go of in the next frame
  bool roaring_ = false;
  int roarKey_ = 0;
  float sinceBlow_ = 10;
  float civilianWait_ = 0;
  float sinceDisc_ = 100;  // since a danger disc was last seen
  // Headway: where the hero was when last checked, and for how long it wanted to move.
  engine::Vec2 checkedAt_{0, 0};
  float checkTimer_ = 0;
  float sidestep_ = 0;
  float sidestepSign_ = 1;
};

}  // namespace game
