#pragma once
// What a player can touch or read as a control, and where it is on the screen: the
// interface service lists them; the automation interface reads them through this
// interface alone, so it needs no drawing code.
#include <string>
#include <vector>

#include "engine/input/touch_controls.h"  // Rect

namespace engine {

struct ScreenControl {
  std::string name;  // the object's name, a touch button's id, or what its drawer says
  std::string kind;  // "button", "box", "text", "touchButton", "stick", or the drawer's
  Rect rect;         // screen pixels, y down
  bool focused = false;  // a button with the keyboard's and gamepad's focus
};

class ScreenControls {
 public:
  virtual ~ScreenControls() = default;
  virtual std::vector<ScreenControl> controls() = 0;
  // Labels whose text did not fit their rect when last drawn (empty without a window,
  // where nothing is measured).
  virtual std::vector<ScreenControl> cutTexts() { return {}; }
};

}  // namespace engine
