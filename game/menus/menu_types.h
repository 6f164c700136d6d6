#pragma once
namespace engine {
class Registry;
}
namespace game {
// The component types of game/menus/, under the names scenes use.
void registerMenuTypes(engine::Registry& registry);
}  // namespace game
