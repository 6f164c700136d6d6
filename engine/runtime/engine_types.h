#pragma once
namespace engine {
class Registry;
class Runtime;
// The engine's own component types, under the names scenes use.
void registerEngineTypes(Registry& registry);
// The services every runtime runs (animation, physics …). Add them before the first
// scene loads: components sign up with their service when they are enabled.
void addStandardServices(Runtime& runtime);
}  // namespace engine
