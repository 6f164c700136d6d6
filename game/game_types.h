#pragma once
namespace engine {
class Registry;
}
namespace game {
// The game's component types, under the names scenes use.
void registerGameTypes(engine::Registry& registry);
}  // namespace game
