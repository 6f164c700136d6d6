/*
 * Drives a virtual pad from the injected controls. Each call of relay builds the wanted pad state
 * afresh from the injected keys, buttons and axes, compares it with set_, the state left by the
 * call before, and sends the pad what differs. Construction and destruction switch the routing in
 * Input on and off, so Input must outlive the relay.
 */
#include "engine/input/pad_relay.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/input/virtual_pad.h"

namespace engine {

namespace {

std::optional<InputSource> padSource(const std::vector<InputSource>& sources) {
  for (const InputSource& s : sources)
    if (s.kind == InputSource::Kind::PadButton || s.kind == InputSource::Kind::PadAxis) return s;
  return std::nullopt;
}

}  // namespace

PadRelay::PadRelay(Input& input, VirtualPad& pad) : input_(input), pad_(pad) { input_.setInjectedRouted(true); }

PadRelay::~PadRelay() { input_.setInjectedRouted(false); }

std::vector<std::string> PadRelay::relay() {
  const InputBindings& b = input_.bindings();
  // Keyed by source, so names that share one collapse into one value; the axes come last and
  // overwrite a key or button on the same source.
  std::map<InputSource, float> want;
  std::vector<std::string> unbound;
  const auto missing = [&](const std::string& name) {
    if (reported_.insert(name).second) unbound.push_back(name);
  };
  const auto hold = [&](const std::optional<InputSource>& s, const std::string& name) {
    if (!s) return missing(name);
    want[*s] = 1;  // a trigger pressed all the way reads as held too
  };

  for (int code : input_.injectedKeys()) {
    auto it = b.keys.find(code);
    hold(it == b.keys.end() ? std::nullopt : padSource(it->second), "key " + key::name(code));
  }
  for (const auto& name : input_.injectedButtons()) {
    auto it = b.buttons.find(name);
    hold(it == b.buttons.end() ? std::nullopt : padSource(it->second.inputs), "button " + name);
  }
  for (const auto& [name, value] : input_.injectedAxes()) {
    auto it = b.axes.find(name);
    const AnalogBinding* stick = nullptr;
    if (it != b.axes.end())
      for (const AnalogBinding& a : it->second.analog)
        if (a.source.kind == InputSource::Kind::PadAxis && a.scale != 0) {
          stick = &a;
          break;
        }
    if (!stick) {
      missing("axis " + name);
      continue;
    }
    // The input reads sign·(|raw| − dead zone)/(1 − dead zone)·scale; undo it.
    const float dz = it->second.deadZone;
    // With dead zone 0.2 and scale 2, an injected 1 becomes 0.5 here and 0.2 + 0.5 * 0.8 = 0.6 on
    // the pad, which reads back as 0.4 / 0.8 * 2 = 1. An injected 3 is clamped to 1, and the game
    // gets 2.
    const float want01 = std::clamp(value / (stick->scale * (stick->invert ? -1.0f : 1.0f)), -1.0f, 1.0f);
    // Zero is set apart, or the axis would rest at the edge of the dead zone and not count as
    // released.
    want[stick->source] = want01 == 0 ? 0 : std::copysign(dz + std::fabs(want01) * (1 - dz), want01);
  }

  for (const auto& [source, value] : set_)
    if (!want.count(source)) want.emplace(source, 0.0f);  // let go of what is no longer injected
  for (const auto& [source, value] : want) {
    if (auto it = set_.find(source); it != set_.end() && it->second == value) continue;
    if (source.kind == InputSource::Kind::PadButton) pad_.setButton(static_cast<PadButton>(source.code), value != 0);
    else pad_.setAxis(static_cast<PadAxis>(source.code), value);
  }
  // Zeros have been sent and are dropped, or released sources would be carried along from call to
  // call.
  std::erase_if(want, [](const auto& kv) { return kv.second == 0.0f; });
  set_ = std::move(want);
  return unbound;
}

}  // namespace engine
