#pragma once
namespace engine {
class Registry;
class Runtime;
// The engine's own component types, under the names scenes use.
void registerEngineTypes(Registry& registry);
// The services every runtime runs (animation, audio …). Add them before the first scene
// loads: components sign up with their service when they are enabled. Headless runs use
// no devices (the null mixer); the windowed game opens them.
enum class Devices { None, Open };
void addStandardServices(Runtime& runtime, Devices devices = Devices::None);
}  // namespace engine
