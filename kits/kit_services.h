#pragma once
namespace engine {
class Runtime;
}
namespace kits {
// Services the kits add beside the engine's (the house-ads SDK). Called by
// the binary and the game's test runtime after engine::addStandardServices.
void addKitServices(engine::Runtime& runtime);
}  // namespace kits
