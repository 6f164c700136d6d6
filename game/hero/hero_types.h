#pragma once
namespace engine {
class Registry;
}
namespace game {
// The component types of game/hero/, under the names scenes use.
void registerHeroTypes(engine::Registry& registry);
}  // namespace game
