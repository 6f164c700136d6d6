#pragma once
namespace engine {
class Registry;
// The engine's own component types, under the names scenes use.
void registerEngineTypes(Registry& registry);
}  // namespace engine
