#include "game/autoplay/auto_player.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_image.h"
#include "game/enemies/char_health.h"
#include "game/enemies/enemy_ai.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"
#include "game/hero/char_combat.h"
#include "game/hero/player_health.h"
#include "game/menus/hero_manager.h"
#include "kits/camera/orbit_camera.h"
#include "kits/minimap/minimap.h"
#include "kits/minimap/minimap_marker.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

namespace {

Vec2 ground(const Vec3& p) { return {p.x, p.z}; }

float yawOf(const engine::Transform& t) {
  const Vec3 f = t.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

bool ready(const engine::Ref<engine::UiImage>& gauge) {
  const engine::UiImage* g = gauge.get();
  return !g || g->fillAmount() >= 0.999f;
}

float level(const engine::Ref<engine::UiImage>& gauge) {
  const engine::UiImage* g = gauge.get();
  return g ? g->fillAmount() : 1.0f;
}

// The red disc a charging super soldier shows under itself, while it shows.
bool dangerDisc(const enemyAI& ai, autoplay::Disc& out) {
  if (ai.enemyType != enemyAI::enemyTypes::superSoldier) return false;
  const engine::SceneObject* fx = ai.superSoldierParameters.effect.get();
  if (!fx || !fx->activeInHierarchy()) return false;
  float radius = 0;
  for (const engine::SceneObject* c : fx->children())
    if (auto* r = c->getComponent<engine::MeshRenderer>(); r && c->activeInHierarchy())
      radius = std::max(radius, 0.5f * std::max(r->size.x, r->size.z) * c->transform().localScale().x);
  out.centre = ground(fx->transform().position());
  out.radius = radius > 0 ? radius : ai.superSoldierParameters.radius;
  return true;
}

// The screen the view is judged on: the game is laid out for 16:9.
constexpr float kAspect = 16.0f / 9.0f;
// Without a minimap, the radius its rim would stand for.
constexpr float kMapRadius = 60;
// Seconds of a search turn while nothing is known: a slow look round.
constexpr float kSearchDegreesPerSecond = 60;
// Three full looks round before setting off to search: the enemy may be on its way.
constexpr float kLookRoundSeconds = 3 * 360 / kSearchDegreesPerSecond;

}  // namespace

void AutoPlayer::describe(engine::TypeBuilder<AutoPlayer>& t) {
  t.field("startDelay", &AutoPlayer::startDelay, {.min = 0, .max = 60, .unit = "s"})
      .field("reach", &AutoPlayer::reach, {.min = 0, .max = 20, .unit = "m"})
      .field("fireReach", &AutoPlayer::fireReach, {.min = 0, .max = 20, .unit = "m"})
      .field("lionRange", &AutoPlayer::lionRange, {.min = 0, .max = 200, .unit = "m"})
      .field("dangerMargin", &AutoPlayer::dangerMargin, {.min = 0, .max = 20, .unit = "m"})
      .field("civilianRoom", &AutoPlayer::civilianRoom, {.min = 0, .max = 20, .unit = "m"})
      .field("civilianPatience", &AutoPlayer::civilianPatience, {.min = 0, .max = 60, .unit = "s"});
}

void AutoPlayer::press(int key) {
  runtime().input().setKey(key, true);
  pressed_.push_back(key);
}

void AutoPlayer::release() {
  engine::Input& in = runtime().input();
  for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) in.setAxis(axis, 0);
  in.setButton("Sprint", false);
  in.setButton("Jump", false);
  for (int k : pressed_) in.setKey(k, false);
  pressed_.clear();
  if (roaring_) in.setKey(roarKey_, false);
  roaring_ = false;
}

void AutoPlayer::onDisable() {
  if (world().runtime()) release();
}

void AutoPlayer::onUpdate() {
  if (!world().runtime() || finished_) return;
  engine::Input& in = runtime().input();
  // A key goes down for one frame, as a tap.
  for (int k : pressed_) in.setKey(k, false);
  pressed_.clear();
  in.setButton("Jump", false);
  const float dt = world().time().deltaTime();
  sinceLoad_ += dt;

  if (!ui_) ui_ = world().findFirst<uiController>();
  if (!objective_) objective_ = world().findFirst<objectiveController>();
  uiController* ui = ui_.get();
  objectiveController* objective = objective_.get();
  if (!ui || !objective) return;
  if (const auto* rec = objective->current(); rec && rec->objectiveCompleted) {
    finished_ = won_ = true;
    release();
    log("autoplay: the level is won");
    return;
  }
  if (ui->lost) {
    finished_ = true;
    release();
    log("autoplay: the level is lost");
    return;
  }
  if (!started_) {
    // Joined a level the player has started already (a script walked in on the pad).
    if (ui->playing && !ui->paused) {
      started_ = true;
      log("autoplay: the level was started; playing on");
      return;
    }
    // The objective dialogue: read it, then press its Start button where a finger would.
    if (sinceLoad_ < startDelay) return;
    engine::SceneObject* start = world().find("showObjectiveDialogue");
    auto* button = start ? start->getComponent<engine::Button>() : nullptr;
    if (button && button->press()) {
      started_ = true;
      log("autoplay: started the level");
    }
    return;
  }
  if (!ui->playing || ui->paused || ui->win) {
    release();
    return;
  }
  if (!findLevel() || !findHero()) {
    release();
    return;
  }
  clock_ += dt;
  sinceBlow_ += dt;
  sinceDisc_ += dt;
  const Percept now = perceive();
  history_.push_back(now);
  while (history_.size() > 1 && history_[1].time <= clock_ - skill_->reactionSeconds) history_.pop_front();
  const Intent intent = decide(now, seenReactionAgo(), dt);
  act(intent, now, dt);
}

// The level's pieces that stay for the whole level, looked up once it has begun (the
// enemy group is live by then; the super soldier's waits inactive and is kept too).
bool AutoPlayer::findLevel() {
  if (levelFound_) return roster_ && camera_;
  levelFound_ = true;
  dice_ = world().random().fork("bot");
  roster_ = world().findFirst<heroManager>();
  camera_ = world().findFirst<kits::OrbitCamera>();
  lens_ = camera_ ? camera_->object().getComponentInChildren<engine::Camera>() : nullptr;
  if (!lens_) lens_ = world().findFirst<engine::Camera>();
  minimap_ = world().findFirst<kits::Minimap>();
  for (kits::MinimapMarker* m : world().findAll<kits::MinimapMarker>(true)) {
    if (m->kind != kits::MarkerKind::Enemy && m->kind != kits::MarkerKind::Robot) continue;
    Enemy e;
    e.marker = m;
    e.ai = m->object().getComponent<enemyAI>();
    e.super = e.ai && e.ai->enemyType == enemyAI::enemyTypes::superSoldier;
    enemies_.push_back(e);
  }
  for (CharHealth* h : world().findAll<CharHealth>(true))
    if (h->object().tag() == "Civilian") civilians_.push_back(h);
  physics_ = runtime().service<engine::Physics>();
  // The walls, cars and lamp posts the hero would run into, as the player sees them.
  const auto& project = runtime().content().project();
  solid_ = engine::kAllLayers;
  for (const char* l : {"Player", "NPC", "Ragdoll", "UI", "IgnoreRaycast", "invisible"})
    if (const int i = project.layer(l); i >= 0 && i < 32) solid_ &= ~(1u << i);
  return roster_ && camera_;
}

// The placed hero and its parts; looked up again only when the roster places another.
bool AutoPlayer::findHero() {
  engine::SceneObject* hero = roster_->selectedCharacter.get();
  if (!hero) return false;
  if (hero_.get() != hero) {
    hero_ = hero;
    combat_ = hero->getComponent<charCombat>();
    health_ = hero->getComponent<playerHealth>();
  }
  const playerHealth* health = health_.get();
  return combat_ && !(health && health->dead);
}

AutoPlayer::Percept AutoPlayer::perceive() {
  const engine::SceneObject& hero = *hero_.get();
  const charCombat& combat = *combat_.get();
  const kits::OrbitCamera& camera = *camera_.get();
  Percept p;
  p.time = clock_;
  p.me = ground(hero.transform().position());
  eye_ = hero.transform().position() + Vec3(0, 0.6f, 0);
  const engine::SceneObject* followed = camera.followTarget();
  p.lionRunning = followed && followed != &hero;
  p.viewFrom = followed ? ground(followed->transform().position()) : p.me;
  p.camYaw = yawOf(camera.transform());
  p.facing = ground(hero.transform().forward());
  if (glm::length(p.facing) > 1e-4f) p.facing = glm::normalize(p.facing);
  p.jumpReady = ready(combat.jumpAttackFill);
  p.punchReady = ready(combat.punchAttackFill);
  p.lionReady = ready(combat.lionAttackFill);
  p.fuel = level(combat.fireBreathingFill);
  roarKey_ = combat.roarAttackKey;

  const autoplay::SkillProfile& s = *skill_;
  const float ring = (minimap_ ? minimap_->worldRadius : kMapRadius) * s.nearRingFraction;
  auto shows = [&](Vec2 at) {
    return s.seesEverything || glm::distance(at, p.me) <= ring || inView(p, at, glm::distance(at, p.viewFrom));
  };
  for (Enemy& e : enemies_) {
    const kits::MinimapMarker* m = e.marker.get();
    if (!m || !m->isLive()) {  // off the map: fallen, or not come yet
      e.seenAt = -1e9f;
      e.discShown = false;
      continue;
    }
    const Vec2 at = ground(m->object().transform().position());
    if (shows(at)) {
      e.seenAt = clock_;
      e.lastSeen = at;
    }
    if (clock_ - e.seenAt <= s.memorySeconds) p.enemies.push_back({e.lastSeen, e.super});
    autoplay::Disc disc;
    if (e.ai && dangerDisc(*e.ai, disc)) {
      if (!e.discShown) e.discMissed = chance(s.discMissChance);
      e.discShown = true;
      if (!e.discMissed && shows(disc.centre)) p.discs.push_back(disc);
    } else {
      e.discShown = false;
    }
  }
  for (const auto& c : civilians_) {
    const CharHealth* h = c.get();
    if (!h || h->dead || !h->object().activeInHierarchy()) continue;
    const Vec2 at = ground(h->object().transform().position());
    if (!p.civilian || glm::distance(at, p.me) < glm::distance(*p.civilian, p.me)) p.civilian = at;
  }
  return p;
}

// On screen: inside the camera's view across, near enough to make out, and not behind a
// building.
bool AutoPlayer::inView(const Percept& p, Vec2 at, float distance) const {
  if (distance > skill_->viewDistance) return false;
  const float vertical = lens_ ? lens_->fieldOfView : 60.0f;
  const float across = glm::degrees(std::atan(std::tan(glm::radians(vertical * 0.5f)) * kAspect));
  if (std::abs(autoplay::yawDifference(p.camYaw, autoplay::yawTowards(p.viewFrom, at))) > across) return false;
  if (!physics_) return true;
  const Vec3 from = camera_->transform().position();
  const Vec3 to(at.x, from.y < 1.2f ? from.y : 1.2f, at.y);
  const Vec3 ray = to - from;
  const float len = glm::length(ray);
  if (len < 1e-3f) return true;
  engine::RaycastHit hit;
  return !physics_->raycast(from, ray / len, len, solid_, hit, engine::QueryTriggers::Ignore);
}

// Box and Muller's way from two even draws to one spread normally.
float AutoPlayer::normal(float deviation) {
  const float u = 1.0f - dice_.nextFloat(), v = dice_.nextFloat();
  return deviation * std::sqrt(-2.0f * std::log(u)) * std::cos(glm::two_pi<float>() * v);
}

// What the bot answers is what it saw a reaction time ago (the expert: this frame).
const AutoPlayer::Percept& AutoPlayer::seenReactionAgo() const { return history_.front(); }

float AutoPlayer::clearance(Vec2 d) const {
  engine::RaycastHit hit;
  constexpr float kLook = 12;
  if (!physics_ || !physics_->raycast(eye_, Vec3(d.x, 0, d.y), kLook, solid_, hit, engine::QueryTriggers::Ignore))
    return kLook;
  return std::max(0.0f, hit.distance - 0.5f);
}

AutoPlayer::Intent AutoPlayer::decide(const Percept& now, const Percept& seen, float dt) {
  const autoplay::SkillProfile& s = *skill_;
  const Vec2 me = now.me;
  if (!seen.discs.empty()) sinceDisc_ = 0;  // as it was seen, not as it is
  Intent out;
  out.wantYaw = now.camYaw;
  std::optional<Vec2> civilian = seen.civilian;
  bool civilianNear = civilian && glm::distance(*civilian, me) < civilianRoom;

  std::vector<Vec2> known;
  known.reserve(seen.enemies.size());
  for (const Sighting& e : seen.enemies) known.push_back(e.at);
  int target = autoplay::chooseTarget(now.viewFrom, known, seen.discs, dangerMargin);
  // A person settles on the next enemy a moment after the last one is dealt with; until
  // then they keep to the one they had, while it is still there.
  if (target < 0) {
    hasGoal_ = false;
    choosing_ += dt;
  } else if (s.retargetSeconds > 0) {
    const bool same = glm::distance(seen.enemies[target].at, goingFor_) < 2.5f;
    if (same || !hasGoal_) {
      goingFor_ = seen.enemies[target].at;
      hasGoal_ = true;
      choosing_ = 0;
    } else {
      int kept = -1;
      for (std::size_t i = 0; i < known.size(); ++i)
        if (glm::distance(known[i], goingFor_) < 2.5f) kept = static_cast<int>(i);
      choosing_ += dt;
      if (kept >= 0 && choosing_ < s.retargetSeconds) {
        target = kept;
        goingFor_ = known[static_cast<std::size_t>(kept)];
      } else if (kept < 0 && choosing_ < s.retargetSeconds) {
        target = -1;  // looking for the next one
      } else {
        goingFor_ = seen.enemies[target].at;
        choosing_ = 0;
      }
    }
  }
  const Vec2 targetAt = target >= 0 ? seen.enemies[target].at : Vec2(0, 0);
  const bool super = target >= 0 && seen.enemies[target].super;
  const float dist = target >= 0 ? glm::distance(me, targetAt) : 0;
  // A person's aim wanders round the target and settles on a new error now and then.
  aimAge_ += dt;
  if (s.aimErrorDegrees > 0 && (aimAge_ > s.aimRedrawSeconds || target != aimTarget_)) {
    aimError_ = normal(s.aimErrorDegrees);
    aimAge_ = 0;
    aimTarget_ = target;
  }
  if (target >= 0) searching_ = 0;
  if (target >= 0) {
    out.wantYaw = autoplay::yawTowards(now.viewFrom, targetAt) + aimError_;
  } else if (!s.seesEverything && !now.lionRunning && choosing_ >= s.retargetSeconds) {
    // Nothing in view: look round slowly, then walk on the way the camera looks.
    out.wantYaw = now.camYaw + searchSign_ * kSearchDegreesPerSecond * dt;
    searching_ += dt;
    const float y = glm::radians(now.camYaw);
    if (searching_ > kLookRoundSeconds)
      out.move = autoplay::openWay(Vec2(std::sin(y), std::cos(y)), 2.0f, [this](Vec2 d) { return clearance(d); });
  }

  const autoplay::Clearance clear = [this](Vec2 d) { return clearance(d); };
  if (auto away = autoplay::escapeRoute(me, seen.discs, dangerMargin, clear)) {
    out.move = *away;  // nothing matters more than leaving the disc: anyone runs for it
    out.sprint = true;
  } else if (target >= 0 && !now.lionRunning) {
    Vec2 spot = targetAt;
    // A civilian beside the enemy: come at it from the far side, where a blow spares
    // them. Under fire that does not last for ever; after a while the blow lands anyway.
    if (civilianNear && dist < reach * 2) {
      civilianWait_ += dt;
      const Vec2 from = spot - *civilian;
      if (glm::length(from) > 1e-3f) spot += glm::normalize(from) * (reach * 0.6f);
      if (civilianWait_ > civilianPatience) civilianNear = false;
    } else {
      civilianWait_ = 0;
    }
    const Vec2 to = spot - me;
    const float len = glm::length(to);
    // Round a car or a corner rather than into it.
    if (len > reach * 0.5f) out.move = autoplay::openWay(to / len, std::min(len, 2.0f), clear);
    // A super soldier is met at a run: it can be hurt only between its blows.
    out.sprint = s.sprints && (dist > 8 || (super && dist > reach));
  }

  // Headway: a hero that wants to move but stays put is caught on something.
  if (sidestep_ > 0) {
    sidestep_ -= dt;
    if (glm::length(out.move) > 0) out.move = Vec2(-out.move.y, out.move.x) * sidestepSign_ + out.move * 0.3f;
  } else if (glm::length(out.move) > 0 && !now.lionRunning) {
    checkTimer_ += dt;
    if (checkTimer_ > 1.5f) {
      if (glm::distance(me, checkedAt_) < 0.6f) {
        sidestep_ = 0.9f;
        sidestepSign_ = -sidestepSign_;
        searchSign_ = -searchSign_;
        out.jump = true;
      }
      checkTimer_ = 0;
      checkedAt_ = me;
    }
  } else {
    checkTimer_ = 0;
    checkedAt_ = me;
  }

  // A person stops now and then to take in the screen; a disc they have seen wakes them.
  if (clock_ < s.firstLookSeconds && seen.discs.empty()) return Intent{.wantYaw = now.camYaw};
  if (pausing_ > 0) pausing_ -= dt;
  else if (chance(s.pausesPerMinute / 60.0f * dt))
    pausing_ = dice_.range(0.5f, 1.5f) * s.pauseSeconds;
  if (pausing_ > 0 && seen.discs.empty()) return Intent{.wantYaw = now.camYaw};

  // The attacks, each when its gauge is full.
  const bool inDisc = autoplay::stepOutOf(me, seen.discs, dangerMargin).has_value();
  if (target >= 0 && !now.lionRunning && !inDisc) {
    // The lion leaves ahead of the hero and runs where the camera looks: both on the enemy.
    const Vec2 toTarget = targetAt - me;
    const bool facingIt = dist < 1e-3f || glm::dot(now.facing, toTarget / dist) > 0.9f;
    const bool aimed = std::abs(autoplay::yawDifference(now.camYaw, out.wantYaw)) < 6 && facingIt;
    // Not at a super soldier: the hero comes back where the lion stops, beside it, and
    // cannot move while the lion runs, too late to leave a blow that is already charging.
    // At a super soldier only just after its blow, when the next is furthest off.
    const bool lionSafe = !super || (seen.discs.empty() && sinceDisc_ < 1.5f);
    const float lionWithin = s.lionRange > 0 ? std::min(s.lionRange, lionRange) : lionRange;
    // A blow is due within reach; a person presses a little early (too far out) or late.
    const bool due = dist < reach + earlyBy_ && !civilianNear && sinceBlow_ > s.blowSpacingSeconds;
    dueFor_ = due ? dueFor_ + dt : 0;
    if (now.lionReady && aimed && dist < lionWithin && lionSafe) {
      out.attackKey = combat_->lionAttackKey;
    } else if (due && dueFor_ >= lateBy_ && (now.jumpReady || now.punchReady)) {
      out.attackKey = now.jumpReady ? combat_->jumpAttackKey : combat_->punchAttackKey;
      sinceBlow_ = 0;
      dueFor_ = 0;
      const bool early = chance(s.earlyChance);
      earlyBy_ = early ? dice_.range(0.0f, s.earlyMetres) : 0;
      lateBy_ = early ? 0 : dice_.range(0.0f, s.lateSeconds);
    }
  }
  // The fire: held while an enemy is near ahead and there is fuel.
  const Vec2 ahead = target >= 0 ? targetAt - me : Vec2(0, 0);
  const bool inFront =
      target >= 0 && dist < fireReach && glm::dot(glm::normalize(ahead + Vec2(1e-4f)), now.facing) > 0.5f;
  out.roar = !now.lionRunning && !inDisc && !civilianNear && inFront && (roaring_ ? now.fuel > 0.05f : now.fuel > 0.4f);
  return out;
}

void AutoPlayer::act(const Intent& intent, const Percept& now, float dt) {
  engine::Input& in = runtime().input();
  const kits::OrbitCamera& camera = *camera_.get();
  const Vec2 axes = autoplay::moveAxes(intent.move, now.camYaw);
  in.setAxis("Horizontal", axes.x);
  in.setAxis("Vertical", axes.y);
  in.setButton("Sprint", intent.sprint);
  if (intent.jump) in.setButton("Jump", true);
  // The look axis moves the camera by so many degrees a frame; a person turns only so fast.
  float most = 3.0f;
  if (skill_->turnDegreesPerSecond > 0 && std::abs(camera.horizontalSpeed) > 1e-6f)
    most = std::min(most, skill_->turnDegreesPerSecond * dt / std::abs(camera.horizontalSpeed));
  in.setAxis("Mouse X", autoplay::lookAxis(now.camYaw, intent.wantYaw, camera.horizontalSpeed, most));
  if (intent.attackKey) press(intent.attackKey);
  if (intent.roar != roaring_) in.setKey(roarKey_, intent.roar);
  roaring_ = intent.roar;
}

}  // namespace game
