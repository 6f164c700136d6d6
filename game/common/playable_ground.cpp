/*
 * Tests and corrects positions in the city's own space, so a moved or turned city needs no special
 * handling. Each query first looks up the built city and has its own answer when there is none:
 * inside is true, below is false, and the nearest point is searched from the position as given.
 */
#include "game/common/playable_ground.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/navigation/navigation_service.h"
#include "engine/runtime/runtime.h"
#include "kits/city/city_generator.h"

namespace game {

namespace {

kits::CityGenerator* cityOf(engine::World& world) {
  auto* city = world.findOnly<kits::CityGenerator>();
  // A city that is not built yet counts as no city.
  return city && city->built() ? city : nullptr;
}

}  // namespace

bool insideCity(engine::World& world, const engine::Vec3& p, float inset) {
  kits::CityGenerator* city = cityOf(world);
  if (!city) return true;
  const engine::Vec3 local = city->transform().inverseTransformPoint(p);
  // `half.y` holds the extent along z. A 200 m wide city with an inset of 1 gives 99, so a local x
  // of 99.5 is outside.
  const engine::Vec2 half = city->citySize() * 0.5f - engine::Vec2(inset);
  return std::abs(local.x) <= half.x && std::abs(local.z) <= half.y;
}

bool nearestPlayable(engine::World& world, const engine::Vec3& p, engine::Vec3& out) {
  constexpr float kSearch = 40;
  constexpr float kInset = 1;  // clear of the outer kerb
  engine::Vec3 target = p;
  if (kits::CityGenerator* city = cityOf(world)) {
    engine::Vec3 local = city->transform().inverseTransformPoint(p);
    const engine::Vec2 half = city->citySize() * 0.5f - engine::Vec2(kInset);
    local.x = std::clamp(local.x, -half.x, half.x);
    local.z = std::clamp(local.z, -half.y, half.y);
    local.y = std::max(local.y, 0.0f);  // from below the city, search from its surface
    target = city->transform().transformPoint(local);
  }
  auto* nav = world.runtime() ? world.runtime()->service<engine::NavigationService>() : nullptr;
  // Set before the query, so `out` holds a usable point even when there is no mesh to sample.
  out = target;
  return nav && nav->hasMesh() && nav->samplePosition(target, kSearch, engine::NavigationService::kAllAreas, out);
}

bool belowCity(engine::World& world, const engine::Vec3& p, float depth) {
  kits::CityGenerator* city = cityOf(world);
  return city && city->transform().inverseTransformPoint(p).y < -depth;
}

}  // namespace game
