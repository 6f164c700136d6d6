#pragma once
namespace engine {
class Registry;
}
namespace game {
// The component types of game/flow/, under the names scenes use.
void registerFlowTypes(engine::Registry& registry);
}  // namespace game
