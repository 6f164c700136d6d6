#pragma once
// The bot's decisions that are worth getting right on their own: which enemy to go for,
// how to leave a danger disc, and how a wanted direction becomes the player's axes.
// Ground positions are (x, z); yaw is degrees about +Y, 0 looking along +Z.
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/types.h"

namespace game::autoplay {

struct Disc {
  engine::Vec2 centre{0, 0};
  float radius = 0;
};

// The nearest target whose position lies outside every disc (with `margin`); when all of
// them stand inside one, the nearest of all. -1 for none.
int chooseTarget(engine::Vec2 hero, const std::vector<engine::Vec2>& targets, const std::vector<Disc>& discs,
                 float margin);

// The unit direction that leaves every disc the hero is in (closer than radius + margin)
// by the shortest way, or nothing when the hero is outside them all. Standing on a centre,
// any way out will do: the one `fallback` points (if it is not zero), else +X.
std::optional<engine::Vec2> stepOutOf(engine::Vec2 hero, const std::vector<Disc>& discs, float margin,
                                      engine::Vec2 fallback = {0, 0});

// How far the hero can go along a unit direction before something stands in the way.
using Clearance = std::function<float(engine::Vec2 dir)>;

// The way out of every disc the hero is in (closer than radius + margin) that needs the
// shortest run among the ways `clear` leaves open (of 24 around), or, when every way is
// blocked short of the rim, the one that gets furthest out. Nothing when the hero is
// outside them all.
std::optional<engine::Vec2> escapeRoute(engine::Vec2 hero, const std::vector<Disc>& discs, float margin,
                                        const Clearance& clear);

// The way to walk toward `want` (a unit direction): `want` itself when `clear` leaves
// `need` metres open along it, else the open way (of 24 around) nearest to it; `want`
// when every way is shut.
engine::Vec2 openWay(engine::Vec2 want, float need, const Clearance& clear);

// Yaw that looks from `from` toward `to`.
float yawTowards(engine::Vec2 from, engine::Vec2 to);
// `to - from` wrapped into (-180, 180].
float yawDifference(float from, float to);

// The Horizontal and Vertical axis values that walk along `dir` with the camera at
// `cameraYaw` (movement is relative to the camera); zero for a zero direction.
engine::Vec2 moveAxes(engine::Vec2 dir, float cameraYaw);

// The look axis value that turns a camera at `yaw` toward `want`, when one unit of the
// axis turns it `degreesPerUnit` this frame; at most `maxUnits` either way.
float lookAxis(float yaw, float want, float degreesPerUnit, float maxUnits);

}  // namespace game::autoplay
