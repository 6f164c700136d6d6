#include "game/game_services.h"

#include <memory>

#include "engine/runtime/runtime.h"
#include "engine/web/web_client.h"

namespace game {

void addGameServices(engine::Runtime& runtime) {
  // The app-details check asks its service over HTTPS.
  runtime.addService(std::make_unique<engine::WebClient>());
}

}  // namespace game
