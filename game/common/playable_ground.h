#pragma once
// Where play happens: the scene's city from the outer roads' edges in, on its walkable
// mesh. The open ground around the city is walkable but not playable: a lion run or a
// landing ends inside the streets. A scene without a city (a test ground) is playable
// everywhere.
#include "engine/core/types.h"

namespace engine {
class World;
}

namespace game {

// Whether `p` lies inside the city's outer road edges (horizontally), `inset` m in.
bool insideCity(engine::World& world, const engine::Vec3& p, float inset = 0);
// The walkable point nearest `p` inside the city. False when there is none within reach
// (or no mesh): `out` is then `p` brought inside the city's edge.
bool nearestPlayable(engine::World& world, const engine::Vec3& p, engine::Vec3& out);
// Whether `p` is this far below the city's road surface: fallen through it.
bool belowCity(engine::World& world, const engine::Vec3& p, float depth);

}  // namespace game
