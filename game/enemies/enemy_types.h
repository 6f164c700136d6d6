#pragma once
namespace engine {
class Registry;
}
namespace game {
// The component types of game/enemies/, under the names scenes use.
void registerEnemyTypes(engine::Registry& registry);
}  // namespace game
