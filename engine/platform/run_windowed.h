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

// What a caller-driven run (a scripted session) gets from the window: the game loop's own
// frame, run when the caller asks, and the picture of the last frame drawn.
class WindowedFrames {
 public:
  virtual ~WindowedFrames() = default;
  // The window's events, one frame of `dt` (drawn and presented), the F12 report.
  virtual void frame(double dt) = 0;
  // The player closed the window.
  virtual bool closed() const = 0;
  // Writes the last frame drawn as a PNG; returns why not, or "".
  virtual std::string saveLastFrame(const std::filesystem::path& file) = 0;
};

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
  // Once a frame, after the frame's events and before its update: what the last update
  // changed reaches the window (the pointer given back when a dialogue came up).
  std::function<void()> afterEvents;
  // The interface canvas (see RenderService::drawInterface).
  std::function<void(ImDrawList&, Vec2)> drawInterface;
  // Called once the window and the render service exist, before the scene loads.
  std::function<void(Window&, RenderService&)> onReady;
  // Asked every frame; true ends the run as an orderly quit (a signal).
  std::function<bool()> stopRequested;
  // A caller-driven run: no first scene is loaded and no real-time loop runs; `drive`
  // runs the frames it wants and its result is the exit code. Events then reach the
  // runtime only through onEvent (no focus pause, closing only marks closed()).
  std::function<int(WindowedFrames&)> drive;
};

// Exit code: 0 after a normal quit, a stop or a saved screenshot; 1 when there is no
// display (the message names --headless and --screenshot), the scene is refused or the
// screenshot could not be written; drive's result for a caller-driven run. Messages go
// to stderr.
int runWindowed(Runtime& runtime, const WindowOptions& options);

}  // namespace engine
