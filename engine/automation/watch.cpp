/*
 * Logs changes in named things by comparing each frame's state with what was logged last. The
 * constructor turns the names into records whose remembered values start empty, and endFrame takes
 * each record through visibility, touch press, label text, gauge and animator flags in that order.
 * An empty value differs from a real one, so the first frame logs the starting state, even
 * "hidden", except for a touch button at rest.
 */
#include "engine/automation/watch.h"

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_service.h"

namespace engine {

namespace {

// Each number is rounded on its own, and endFrame compares the resulting text, so a shift that
// rounds away causes no new line.
std::string pixels(const Rect& r) {
  return std::to_string(std::lround(r.pos.x)) + " " + std::to_string(std::lround(r.pos.y)) + " " +
         std::to_string(std::lround(r.size.x)) + " " + std::to_string(std::lround(r.size.y));
}

}  // namespace

WatchService::WatchService(Runtime& runtime, std::vector<std::string> names) : runtime_(runtime) {
  for (auto& n : names) watched_.push_back({std::move(n)});
}

void WatchService::log(const Watched& w, const std::string& what) { runtime_.log().write("watch: " + w.name + " " + what); }

void WatchService::endFrame() {
  World& world = runtime_.world();
  const Input& input = runtime_.input();
  for (Watched& w : watched_) {
    SceneObject* o = world.find(w.name);
    // An inactive object still counts as found, so its name does not fall through to the focus or
    // touch cases below.
    if (!o) o = world.find(w.name, true);
    if (!o && w.name == "focus") {
      auto* ui = runtime_.service<UiService>();
      const Button* b = ui ? ui->focused() : nullptr;
      const std::string now = b ? b->object().name() : "none";
      if (w.focus != now) log(w, now);
      w.focus = now;
      continue;
    }

    // No such object: a touch button of that id (or the stick), while it is out.
    std::optional<TouchControls::ButtonView> touch;
    if (!o && input.touchMode()) {
      const TouchControls& tc = input.touchControls();
      for (const auto& v : tc.buttonViews())
        if (v.button->id == w.name) touch = v;
      // The stick's square is built from its circle: centre (100, 600) with radius 50 gives "50
      // 550 100 100".
      if (const auto stick = tc.stickView(); w.name == "stick" && stick.enabled && stick.radius > 0)
        touch = TouchControls::ButtonView{nullptr, {stick.centre - Vec2(stick.radius), Vec2(2 * stick.radius)}, stick.active};
    }

    const bool shown = touch || (o && o->activeInHierarchy());
    std::optional<std::string> where;
    if (touch) where = pixels(touch->rect);
    else if (auto* ui = runtime_.service<UiService>(); ui && shown)
      if (auto r = ui->rectOf(*o)) where = pixels(*r);
    // Where it is on the screen, in window pixels, so a driver can click it; a touch
    // button again when the layout moves it (the banner coming, the window resized).
    if (w.shown != shown || (touch && where != w.where)) {
      // The rect is renewed only together with a logged line, so an ordinary object that moves
      // while shown is not logged again.
      w.shown = shown;
      w.where = where;
      log(w, shown ? (where ? "shown at " + *where : "shown") : "hidden");
    }
    if (touch && w.pressed.value_or(false) != touch->pressed) {
      w.pressed = touch->pressed;
      log(w, touch->pressed ? "pressed" : "released");
    }
    // Forgetting the press means a button that vanishes while held gets no "released", and logs
    // "pressed" again if it comes back held.
    if (!touch) w.pressed.reset();

    const Text* label = o ? o->getComponent<Text>() : nullptr;
    if (label && w.text != label->text) {
      w.text = label->text;
      log(w, "\"" + label->text + "\"");
    }
    // A gauge in whole tenths, so "1.0" is full: enough to see it empty and refill
    // without a line a frame.
    if (const UiImage* image = o ? o->getComponent<UiImage>() : nullptr; image && image->fillMode != UiImage::Fill::Whole) {
      // Rounding down keeps a nearly full gauge from reading as full: 0.99 gives 9, logged as 0.9.
      // The small addend lifts a tenth that float arithmetic left just short.
      const long tenths = std::lround(std::floor(image->fillAmount() * 10 + 1e-4f));
      if (w.fillTenths != tenths) {
        w.fillTenths = tenths;
        log(w, "fill " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
      }
    }
    if (Animator* animator = o ? o->getComponent<Animator>() : nullptr)
      if (const ControllerAsset* asset = animator->asset())
        for (const ParameterDef& p : asset->parameters) {
          if (p.type != ParameterType::Bool) continue;
          const bool value = animator->getBool(p.name);
          auto [it, added] = w.flags.try_emplace(p.name, value);
          if (!added && it->second == value) continue;
          it->second = value;
          log(w, p.name + (value ? " true" : " false"));
        }
  }
}

}  // namespace engine
