#pragma once
// A bot that plays the level through the player's own controls. It reads only what the
// player sees — the hero and the camera, the minimap's enemy marks, the danger discs of
// a charging super soldier, the civilians on the street, the HUD's health and attack
// gauges — and answers with the named axes, the attack keys, the camera's look axis and
// a press of the objective dialogue's Start button. It never writes the game's state.
//
// Each frame it perceives (what is on screen and on the map, from the scene's pieces it
// found once), decides (leave any danger disc first, sprinting; else turn the camera to
// the nearest enemy outside the discs, walk up to it and use whichever attack is ready:
// the lion from range once the camera looks at the enemy, the slam and the punch within
// their reach, the roar's fire while fuel lasts; a hero that stops making headway
// sidesteps and jumps) and acts on the inputs. Its skill (bot_skill.h) sets how late it
// sees, how fast it turns, how well it aims and how much it knows.
//
// The app adds it to the level for --autoplay; the outcome is read from `finished`.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/core/random.h"
#include "game/autoplay/bot_rules.h"
#include "game/autoplay/bot_skill.h"

namespace engine {
class Camera;
class Physics;
class SceneObject;
class UiImage;
}  // namespace engine
namespace kits {
class MinimapMarker;
class Minimap;
class OrbitCamera;
}  // namespace kits

namespace game {

class CharHealth;
class charCombat;
class enemyAI;
class heroManager;
class objectiveController;
class playerHealth;
class uiController;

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

  // How it plays; set before the level starts. Its chances come from a stream of the
  // run's seed of its own, so one seed plays one game.
  void setSkill(autoplay::Skill skill) { skill_ = &autoplay::skillProfile(skill); }
  autoplay::Skill skill() const { return skill_->skill; }

  // The level's outcome once it is decided.
  bool finished() const { return finished_; }
  bool won() const { return won_; }

  void onUpdate() override;
  void onDisable() override;

 private:
  // What the player has in view this frame.
  struct Sighting {
    engine::Vec2 at{0, 0};
    bool super = false;  // the big one with the charged blow, plain to see
  };
  struct Percept {
    float time = 0;
    engine::Vec2 me{0, 0}, facing{0, 1}, viewFrom{0, 0};
    float camYaw = 0;
    bool lionRunning = false;
    std::vector<Sighting> enemies;
    std::vector<autoplay::Disc> discs;
    std::optional<engine::Vec2> civilian;  // the nearest one still standing
    bool jumpReady = false, punchReady = false, lionReady = false;
    float fuel = 0;
  };
  // What the bot means to do with the controls this frame.
  struct Intent {
    engine::Vec2 move{0, 0};
    bool sprint = false, jump = false, roar = false;
    float wantYaw = 0;
    int attackKey = 0;  // 0: none
  };
  // The scene's pieces, found once.
  struct Enemy {
    engine::Ref<kits::MinimapMarker> marker;
    engine::Ref<enemyAI> ai;
    bool super = false;
    float seenAt = -1e9f;  // game time last seen
    engine::Vec2 lastSeen{0, 0};
    bool discShown = false, discMissed = false;
  };

  bool findLevel();
  bool findHero();
  Percept perceive();
  bool inView(const Percept& p, engine::Vec2 at, float distance) const;
  const Percept& seenReactionAgo() const;
  Intent decide(const Percept& now, const Percept& seen, float dt);
  void act(const Intent& intent, const Percept& now, float dt);
  float clearance(engine::Vec2 dir) const;
  void release();
  void press(int key);

  const autoplay::SkillProfile* skill_ = &autoplay::skillProfile(autoplay::Skill::expert);
  engine::Random dice_;  // forked from the world's stream when play begins
  bool chance(float p) { return p > 0 && dice_.nextFloat() < p; }
  float normal(float deviation);

  engine::Ref<uiController> ui_;
  engine::Ref<objectiveController> objective_;
  engine::Ref<heroManager> roster_;
  engine::Ref<kits::OrbitCamera> camera_;
  engine::Ref<engine::Camera> lens_;
  engine::Ref<kits::Minimap> minimap_;
  engine::Ref<engine::SceneObject> hero_;
  engine::Ref<charCombat> combat_;
  engine::Ref<playerHealth> health_;
  std::vector<Enemy> enemies_;
  std::vector<engine::Ref<CharHealth>> civilians_;
  engine::Physics* physics_ = nullptr;
  std::uint32_t solid_ = 0;
  engine::Vec3 eye_{0, 0, 0};
  bool levelFound_ = false;

  std::deque<Percept> history_;  // the last reaction time's worth, oldest first

  bool finished_ = false, won_ = false, started_ = false;
  float sinceLoad_ = 0, clock_ = 0;
  std::vector<int> pressed_;  // keys to let go of in the next frame
  bool roaring_ = false;
  int roarKey_ = 0;
  float sinceBlow_ = 10;
  float civilianWait_ = 0;
  float sinceDisc_ = 100;  // since a danger disc was last seen
  // The lesser skills' aim and timing, drawn afresh now and then.
  float aimError_ = 0, aimAge_ = 100;
  int aimTarget_ = -1;
  float earlyBy_ = 0, lateBy_ = 0, dueFor_ = 0;
  float searchSign_ = 1;
  float searching_ = 0;  // seconds with no enemy known
  engine::Vec2 goingFor_{0, 0};  // where the enemy gone for was last known
  bool hasGoal_ = false;
  float choosing_ = 0;
  float pausing_ = 0;  // seconds left of a pause to look
  // Headway: where the hero was when last checked, and for how long it wanted to move.
  engine::Vec2 checkedAt_{0, 0};
  float checkTimer_ = 0;
  float sidestep_ = 0;
  float sidestepSign_ = 1;
};

}  // namespace game
