#pragma once
// Watching a live game from outside: for each named object, a log line whenever it is
// shown or hidden, and whenever the text of its label changes. A person or a test that
// drives the real window reads the game's state from the log file this way.
//
//   watch: pauseMenu shown at 0 0 1280 720     (an interface element: its rect, x y w h
//   watch: pauseMenu hidden                      in window pixels, for a driver to click)
//   watch: timeText "87 / 90"
//
// An object that is not in the scene reads as hidden; scene loads are followed (the name
// is looked up again each frame, an active object first).
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/service.h"

namespace engine {

class Runtime;

class WatchService : public Service {
 public:
  WatchService(Runtime& runtime, std::vector<std::string> names);
  // After the frame's updates: what changed in it.
  void endFrame() override;

 private:
  struct Watched {
    std::string name;
    std::optional<bool> shown;
    std::optional<std::string> text;
  };
  Runtime& runtime_;
  std::vector<Watched> watched_;
};

}  // namespace engine
