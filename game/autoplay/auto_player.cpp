#include "game/autoplay/auto_player.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_image.h"
#include "game/autoplay/bot_rules.h"
#include "game/enemies/char_health.h"
#include "game/enemies/enemy_ai.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"
#include "game/hero/char_combat.h"
#include "game/hero/player_health.h"
#include "game/menus/hero_manager.h"
#include "kits/camera/orbit_camera.h"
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

  auto* ui = world().findFirst<uiController>();
  auto* objective = world().findFirst<objectiveController>();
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
  fight(dt);
}

void AutoPlayer::fight(float dt) {
  engine::Input& in = runtime().input();
  auto* roster = world().findFirst<heroManager>();
  engine::SceneObject* hero = roster ? roster->selectedCharacter.get() : nullptr;
  auto* combat = hero ? hero->getComponent<charCombat>() : nullptr;
  auto* health = hero ? hero->getComponent<playerHealth>() : nullptr;
  auto* camera = world().findFirst<kits::OrbitCamera>();
  if (!hero || !combat || !camera || (health && health->dead)) {
    release();
    return;
  }
  sinceBlow_ += dt;
  sinceDisc_ += dt;
  roarKey_ = combat->roarAttackKey;

  // What the player sees.
  const Vec2 me = ground(hero->transform().position());
  engine::SceneObject* followed = camera->followTarget();
  const bool lionRunning = followed && followed != hero;
  const Vec2 viewFrom = followed ? ground(followed->transform().position()) : me;
  const float camYaw = yawOf(camera->transform());

  std::vector<Vec2> enemies;
  std::vector<bool> supers;  // the big one with the charged blow, plain to see
  for (const kits::MinimapMarker* m : kits::MinimapMarker::live(world())) {
    if (&m->world() != &world() || !m->isLive()) continue;
    if (m->kind != kits::MarkerKind::Enemy && m->kind != kits::MarkerKind::Robot) continue;
    enemies.push_back(ground(m->object().transform().position()));
    const auto* ai = m->object().getComponent<enemyAI>();
    supers.push_back(ai && ai->enemyType == enemyAI::enemyTypes::superSoldier);
  }
  std::vector<autoplay::Disc> discs;
  for (const enemyAI* ai : world().findAll<enemyAI>()) {
    autoplay::Disc d;
    if (dangerDisc(*ai, d)) discs.push_back(d);
  }
  if (!discs.empty()) sinceDisc_ = 0;
  // The nearest civilian still standing.
  std::optional<Vec2> civilian;
  for (const engine::SceneObject* c : world().findAllWithTag("Civilian")) {
    const auto* h = c->getComponent<CharHealth>();
    const Vec2 at = ground(c->transform().position());
    if (h && !h->dead && (!civilian || glm::distance(at, me) < glm::distance(*civilian, me))) civilian = at;
  }
  bool civilianNear = civilian && glm::distance(*civilian, me) < civilianRoom;

  Vec2 move(0, 0);
  bool sprint = false;
  float wantYaw = camYaw;
  const int target = autoplay::chooseTarget(viewFrom, enemies, discs, dangerMargin);
  const float dist = target >= 0 ? glm::distance(me, enemies[target]) : 0;
  if (target >= 0) wantYaw = autoplay::yawTowards(viewFrom, enemies[target]);

  Vec2 facing = ground(hero->transform().forward());
  if (glm::length(facing) > 1e-4f) facing = glm::normalize(facing);
  // The walls, cars and lamp posts the hero would run into, as the player sees them.
  auto* physics = runtime().service<engine::Physics>();
  const auto& project = runtime().content().project();
  std::uint32_t solid = engine::kAllLayers;
  for (const char* l : {"Player", "NPC", "Ragdoll", "UI", "IgnoreRaycast", "invisible"})
    if (const int i = project.layer(l); i >= 0 && i < 32) solid &= ~(1u << i);
  const Vec3 eye = hero->transform().position() + Vec3(0, 0.6f, 0);
  const autoplay::Clearance clear = [&](Vec2 d) {
    engine::RaycastHit hit;
    constexpr float kLook = 12;
    if (!physics || !physics->raycast(eye, Vec3(d.x, 0, d.y), kLook, solid, hit, engine::QueryTriggers::Ignore))
      return kLook;
    return std::max(0.0f, hit.distance - 0.5f);
  };
  if (auto out = autoplay::escapeRoute(me, discs, dangerMargin, clear)) {
    move = *out;  // nothing matters more than leaving the disc
    sprint = true;
  } else if (target >= 0 && !lionRunning) {
    Vec2 spot = enemies[target];
    // A civilian beside the enemy: come at it from the far side, where a blow spares
    // them. Under fire that does not last for ever; after a while the blow lands anyway.
    if (civilianNear && dist < reach * 2) {
      civilianWait_ += dt;
      const Vec2 away = spot - *civilian;
      if (glm::length(away) > 1e-3f) spot += glm::normalize(away) * (reach * 0.6f);
      if (civilianWait_ > civilianPatience) civilianNear = false;
    } else {
      civilianWait_ = 0;
    }
    const Vec2 to = spot - me;
    const float len = glm::length(to);
    // Round a car or a corner rather than into it.
    if (len > reach * 0.5f) move = autoplay::openWay(to / len, std::min(len, 2.0f), clear);
    // A super soldier is met at a run: it can be hurt only between its blows.
    sprint = dist > 8 || (supers[target] && dist > reach);
  }

  // Headway: a hero that wants to move but stays put is caught on something.
  if (sidestep_ > 0) {
    sidestep_ -= dt;
    if (glm::length(move) > 0) move = Vec2(-move.y, move.x) * sidestepSign_ + move * 0.3f;
  } else if (glm::length(move) > 0 && !lionRunning) {
    checkTimer_ += dt;
    if (checkTimer_ > 1.5f) {
      if (glm::distance(me, checkedAt_) < 0.6f) {
        sidestep_ = 0.9f;
        sidestepSign_ = -sidestepSign_;
        in.setButton("Jump", true);
      }
      checkTimer_ = 0;
      checkedAt_ = me;
    }
  } else {
    checkTimer_ = 0;
    checkedAt_ = me;
  }

  const Vec2 axes = autoplay::moveAxes(move, camYaw);
  in.setAxis("Horizontal", axes.x);
  in.setAxis("Vertical", axes.y);
  in.setButton("Sprint", sprint);
  in.setAxis("Mouse X", autoplay::lookAxis(camYaw, wantYaw, camera->horizontalSpeed, 3.0f));

  // The attacks, each when its gauge is full.
  const bool inDisc = autoplay::stepOutOf(me, discs, dangerMargin).has_value();
  if (target >= 0 && !lionRunning && !inDisc) {
    // The lion leaves ahead of the hero and runs where the camera looks: both on the enemy.
    const Vec2 toTarget = enemies[target] - me;
    const bool facingIt = dist < 1e-3f || glm::dot(facing, toTarget / dist) > 0.9f;
    const bool aimed = std::abs(autoplay::yawDifference(camYaw, wantYaw)) < 6 && facingIt;
    // Not at a super soldier: the hero comes back where the lion stops, beside it, and
    // cannot move while the lion runs, too late to leave a blow that is already charging.
    // At a super soldier only just after its blow, when the next is furthest off.
    const bool lionSafe = !supers[target] || (discs.empty() && sinceDisc_ < 1.5f);
    if (ready(combat->lionAttackFill) && aimed && dist < lionRange && lionSafe) {
      press(combat->lionAttackKey);
    } else if (dist < reach && !civilianNear && sinceBlow_ > 1.0f) {
      if (ready(combat->jumpAttackFill)) {
        press(combat->jumpAttackKey);
        sinceBlow_ = 0;
      } else if (ready(combat->punchAttackFill)) {
        press(combat->punchAttackKey);
        sinceBlow_ = 0;
      }
    }
  }
  // The fire: held while an enemy is near ahead and there is fuel.
  const Vec2 ahead = target >= 0 ? enemies[target] - me : Vec2(0, 0);
  const bool inFront = target >= 0 && dist < fireReach && glm::dot(glm::normalize(ahead + Vec2(1e-4f)), facing) > 0.5f;
  const float fuel = level(combat->fireBreathingFill);
  const bool roar = !lionRunning && !inDisc && !civilianNear && inFront && (roaring_ ? fuel > 0.05f : fuel > 0.4f);
  if (roar != roaring_) in.setKey(roarKey_, roar);
  roaring_ = roar;
}

}  // namespace game
