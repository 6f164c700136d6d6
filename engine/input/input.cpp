#include "engine/input/input.h"

#include <algorithm>

namespace engine {

float Input::axis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

bool Input::buttonDown(std::string_view name) const {
  return buttons_.count(std::string(name)) && !prevButtons_.count(std::string(name));
}
bool Input::buttonUp(std::string_view name) const {
  return !buttons_.count(std::string(name)) && prevButtons_.count(std::string(name));
}

void Input::setKey(int code, bool held) {
  if (held) rawKeys_.insert(code);
  else rawKeys_.erase(code);
}

void Input::setAxis(std::string_view name, float value) {
  value = std::clamp(value, -1.0f, 1.0f);
  if (value == 0.0f) {
    if (auto it = rawAxes_.find(name); it != rawAxes_.end()) rawAxes_.erase(it);
  } else {
    rawAxes_[std::string(name)] = value;
  }
}

void Input::setButton(std::string_view name, bool held) {
  if (held) rawButtons_.insert(std::string(name));
  else if (auto it = rawButtons_.find(name); it != rawButtons_.end()) rawButtons_.erase(it);
}

void Input::releaseAll() {
  rawKeys_.clear();
  rawAxes_.clear();
  rawButtons_.clear();
}

void Input::beginFrame() {
  prevHeld_ = std::move(held_);
  held_ = rawKeys_;
  prevButtons_ = std::move(buttons_);
  buttons_ = rawButtons_;
  axes_ = rawAxes_;
}

}  // namespace engine
