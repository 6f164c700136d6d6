/*
 * Turns ground positions, danger discs and a clearance probe into steering choices, keeping no
 * state between calls. escapeRoute uses stepOutOf to learn whether the hero is in a disc, then
 * tries evenly spaced directions; openWay makes the same kind of search for ordinary walking. The
 * yaw functions turn the chosen directions into camera and movement input. They share one
 * convention, sine for x and cosine for z, so a change to one must be carried into the others.
 */
#include "game/autoplay/bot_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

namespace game::autoplay {

using engine::Vec2;

namespace {

// The comparison is strict, so a point exactly on the widened rim is already outside.
bool inside(Vec2 p, const Disc& d, float margin) { return glm::distance(p, d.centre) < d.radius + margin; }

}  // namespace

int chooseTarget(Vec2 hero, const std::vector<Vec2>& targets, const std::vector<Disc>& discs, float margin) {
  // Both candidates are tracked in one pass: the nearest overall and the nearest outside the
  // discs. Strict comparisons let the earlier index win a tie.
  int best = -1, bestSafe = -1;
  float bestD = std::numeric_limits<float>::max(), bestSafeD = bestD;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const float d = glm::distance(hero, targets[i]);
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
    const bool safe = std::none_of(discs.begin(), discs.end(), [&](const Disc& c) { return inside(targets[i], c, margin); });
    if (safe && d < bestSafeD) {
      bestSafeD = d;
      bestSafe = static_cast<int>(i);
    }
  }
  return bestSafe >= 0 ? bestSafe : best;
}

std::optional<Vec2> stepOutOf(Vec2 hero, const std::vector<Disc>& discs, float margin, Vec2 fallback) {
  // Each disc pushes outward by how deep the hero stands in it; overlapping discs add up.
  Vec2 push(0, 0);
  bool in = false;
  for (const Disc& d : discs) {
    if (!inside(hero, d, margin)) continue;
    in = true;
    Vec2 away = hero - d.centre;
    const float len = glm::length(away);
    // Too close to the centre to divide by the length, so a stand-by direction is used instead.
    if (len < 1e-3f) away = glm::length(fallback) > 1e-6f ? glm::normalize(fallback) : Vec2(1, 0);
    else away /= len;
    // With radius 3 and margin 1, standing 1 m from the centre pushes with 3 and standing 3.5 m
    // away with 0.5, so the deeper disc dominates the sum.
    push += away * (d.radius + margin - len);
  }
  if (!in) return std::nullopt;
  if (glm::length(push) < 1e-6f) {  // pushed equally both ways: along the line between them
    push = glm::length(fallback) > 1e-6f ? fallback : Vec2(1, 0);
  }
  return glm::normalize(push);
}

std::optional<Vec2> escapeRoute(Vec2 hero, const std::vector<Disc>& discs, float margin, const Clearance& clear) {
  // Only the yes or no matters here; the direction is thrown away because it ignores walls.
  if (!stepOutOf(hero, discs, margin)) return std::nullopt;
  constexpr int kWays = 24;
  std::optional<Vec2> best;
  float bestRun = std::numeric_limits<float>::max();
  std::optional<Vec2> furthest;
  float furthestShort = std::numeric_limits<float>::max();
  for (int k = 0; k < kWays; ++k) {
    const float a = glm::two_pi<float>() * static_cast<float>(k) / kWays;
    const Vec2 d(std::cos(a), std::sin(a));
    // The run along d until outside every disc it starts in or crosses.
    float run = 0;
    for (int pass = 0; pass < 3; ++pass)  // leaving one disc may land in the next
      for (const Disc& c : discs) {
        const Vec2 p = hero + d * run - c.centre;
        const float r = c.radius + margin;
        const float b = glm::dot(p, d), q = glm::dot(p, p) - r * r;
        if (q >= 0) continue;  // outside this one
        // This is the positive root of |p + s*d| = r, the distance left to the rim. q is negative
        // here, so the root is real and s is above zero. With r = 4, p = (1, 0) and d = (1, 0), b
        // is 1 and q is -15, giving -1 + 4 = 3.
        run += -b + std::sqrt(b * b - q);
      }
    const float room = clear ? clear(d) : std::numeric_limits<float>::max();
    if (room >= run) {
      if (run < bestRun) {
        bestRun = run;
        best = d;
      }
    } else if (run - room < furthestShort) {
      // Blocked ways are ranked by how far short they fall: run 4 with room 3 misses by 1 and
      // beats run 5 with room 2, which misses by 3.
      furthestShort = run - room;
      furthest = d;
    }
  }
  return best ? best : furthest;
}

Vec2 openWay(Vec2 want, float need, const Clearance& clear) {
  // An empty `clear` means nothing is known to be in the way.
  if (!clear || clear(want) >= need) return want;
  constexpr int kWays = 24;
  Vec2 best = want;
  // Below any dot product of two unit vectors, so the first open way is accepted even if it points
  // backwards.
  float bestDot = -2;
  for (int k = 0; k < kWays; ++k) {
    const float a = glm::two_pi<float>() * static_cast<float>(k) / kWays;
    const Vec2 d(std::cos(a), std::sin(a));
    const float along = glm::dot(d, want);
    if (along > bestDot && clear(d) >= need) {
      bestDot = along;
      best = d;
    }
  }
  return best;
}

float yawTowards(Vec2 from, Vec2 to) {
  const Vec2 d = to - from;
  // x comes first so that 0 looks along +Z; a target straight along +X gives 90.
  return glm::degrees(std::atan2(d.x, d.y));
}

float yawDifference(float from, float to) {
  // fmod leaves a value strictly between -360 and 360, so one correction is enough. From 350 to 10
  // gives -340, then 20.
  float d = std::fmod(to - from, 360.0f);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

Vec2 moveAxes(Vec2 dir, float cameraYaw) {
  const float len = glm::length(dir);
  if (len < 1e-6f) return {0, 0};
  dir /= len;
  const float y = glm::radians(cameraYaw);
  const Vec2 forward(std::sin(y), std::cos(y));
  const Vec2 right(std::cos(y), -std::sin(y));  // up × forward
  // At camera yaw 90, forward is (1, 0), so walking along +X gives Horizontal 0 and Vertical 1.
  return {glm::dot(dir, right), glm::dot(dir, forward)};
}

float lookAxis(float yaw, float want, float degreesPerUnit, float maxUnits) {
  if (std::abs(degreesPerUnit) < 1e-6f) return 0;
  // A 30 degree turn at 5 degrees per unit asks for 6 units; with `maxUnits` 3 it yields 3, and
  // the rest is left to later frames.
  return std::clamp(yawDifference(yaw, want) / degreesPerUnit, -maxUnits, maxUnits);
}

}  // namespace game::autoplay
