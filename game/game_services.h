#pragma once
namespace engine {
class Runtime;
}
namespace game {
// Services the game adds beside the engine's and the kits' (web client, ad SDK, music
// that survives loads). The binary and the test runtime both call it, after
// engine::addStandardServices.
void addGameServices(engine::Runtime& runtime);
}  // namespace game
