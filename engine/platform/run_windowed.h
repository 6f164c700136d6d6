#pragma once
// The game in a window: opens it, adds the render service, loads the first scene and
// runs frames until the game quits or the window closes.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/types.h"
#include "engine/platform/window.h"

struct ImDrawList;

namespace engine {

class RenderService;
class Runtime;

struct WindowOptions : WindowSettings {
  int frameCap = 60;               // 30 or 60; 0 for none (vsync still paces)
  std::string scene;               // first scene; empty: the first one listed
  // --screenshot FILE --after SECONDS: frames of exactly 1/60 s (as fast as they draw),
  // then the frame at SECONDS of game time is saved as a PNG and the run ends.
  std::filesystem::path screenshot;
  double screenshotAfter = 0;
  std::filesystem::path screenshotFolder;  // F12; empty: <data directory>/screenshots
  // Every SDL event, after ImGui saw it (the input layer).
  std::function<void(const SDL_Event&)> onEvent;
  // The interface canvas (see RenderService::drawInterface).
  std::function<void(ImDrawList&, Vec2)> drawInterface;
  // Called once the window and the render service exist, before the scene loads.
  std::function<void(Window&, RenderService&)> onReady;
};

// Exit code: 0 after a normal quit or a saved screenshot; 1 when there is no display
// (the message names --headless and --screenshot), the scene is refused or the
// screenshot could not be written. Messages go to stderr.
int runWindowed(Runtime& runtime, const WindowOptions& options);

}  // namespace engine
