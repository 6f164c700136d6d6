#pragma once
// Watching a live game from outside: for each named object, a log line whenever it is
// shown or hidden, and whenever the text of its label changes. A person or a test that
// drives the real window reads the game's state from the log file this way.
//
//   watch: pauseMenu shown at 0 0 1280 720     (an interface element: its rect, x y w h
//   watch: pauseMenu hidden                      in window pixels, for a driver to click)
//   watch: timeText "87 / 90"
//   watch: Jump Gauge fill 0.3                 (a gauge's image, in tenths)
//   watch: Skyforge Fly true                   (an animator's bool parameters)
//
// A name no object has may be a touch button's id, or "stick" (touch mode): it is shown at
// its rect (logged again when the layout moves it), and "pressed" / "released" follow its
// finger.
//
// "focus", when no object has that name, follows the keyboard's and gamepad's focus:
//
//   watch: focus showLevelSelection            (the focused button's object; "none")
//
// An object that is not in the scene reads as hidden; scene loads are followed (the name
// is looked up again each frame, an active object first).
#include <map>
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
    std::optional<std::string> where;  // the rect last logged
    std::optional<bool> pressed;
    std::optional<long> fillTenths;
    std::map<std::string, bool> flags;
    std::optional<std::string> focus;
  };
  void log(const Watched& w, const std::string& what);
  Runtime& runtime_;
  std::vector<Watched> watched_;
};

}  // namespace engine
