#pragma once
// Keys by engine key code, and named axes and buttons. Sources (the window, touch
// controls, gamepads, the automation interface) write raw state; readers see a stable
// state for the whole frame, with pressed/released edges computed at frame start.
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace engine {

class Input {
 public:
  bool key(int code) const { return held_.count(code) > 0; }
  bool keyDown(int code) const { return held_.count(code) && !prevHeld_.count(code); }
  bool keyUp(int code) const { return !held_.count(code) && prevHeld_.count(code); }

  float axis(std::string_view name) const;
  bool button(std::string_view name) const { return buttons_.count(std::string(name)) > 0; }
  bool buttonDown(std::string_view name) const;
  bool buttonUp(std::string_view name) const;

  // Sources. Changes are seen from the next frame start.
  void setKey(int code, bool held);
  void setAxis(std::string_view name, float value);  // 0 clears it
  void setButton(std::string_view name, bool held);
  void releaseAll();

  // Runtime side.
  void beginFrame();

 private:
  std::set<int> rawKeys_, held_, prevHeld_;
  std::map<std::string, float, std::less<>> rawAxes_, axes_;
  std::set<std::string, std::less<>> rawButtons_, buttons_, prevButtons_;
};

}  // namespace engine
