#pragma once
// Plays the injected controls (a bot's, a script's) on a virtual gamepad instead of
// applying them directly: each named axis, named button and key goes to the first
// gamepad input its binding lists, so what the game reads arrives through SDL's events
// like a player's pad. An axis is set so that the binding's dead zone and scale give
// back the injected value (as far as the pad's travel reaches).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input/bindings.h"

namespace engine {

class Input;
class VirtualPad;

class PadRelay {
 public:
  // From now on the input's injected state is routed here.
  PadRelay(Input& input, VirtualPad& pad);
  ~PadRelay();  // and applied directly again
  PadRelay(const PadRelay&) = delete;
  PadRelay& operator=(const PadRelay&) = delete;

  // Before each frame: the pad takes what is injected now. Returns the injected names
  // that no gamepad input is bound to, each the first time it is seen (they do nothing).
  std::vector<std::string> relay();

 private:
  Input& input_;
  VirtualPad& pad_;
  std::map<InputSource, float> set_;  // what the pad holds now
  std::set<std::string> reported_;
};

}  // namespace engine
