#pragma once
// An interface button's click: calls named methods (the same registry delayed calls
// use) on components set in the scene, passing `arg` to methods that take an int. A file
// whose binding names a method its target does not register, or gives `arg` to a method
// without one (or none to a method that takes one), is refused.
// Pointer routing lives in UiService; while a finger holds the button its Image (on the
// same object) is drawn with the pressed tint, and with the disabled tint while it is
// not interactable. Tints multiply the Image's own colour.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"

namespace engine {

class UiService;

struct ClickBinding {
  Ref<Component> target;
  std::string method;
  std::optional<std::int32_t> arg;  // exactly for methods that take an int
  static void describe(TypeBuilder<ClickBinding>& t) {
    t.field("target", &ClickBinding::target)
        .field("method", &ClickBinding::method)
        .names(NameKind::Method)
        .field("arg", &ClickBinding::arg)
        .check(&ClickBinding::check);
  }
  static void check(const ClickBinding& b, std::vector<FieldFault>& faults);
};

class Button : public Component {
 public:
  bool interactable = true;
  // Reached by the keyboard's and gamepad's focus; off for a button the pad has its own
  // button for (the level's pause), so the focus stays in dialogues.
  bool focusable = true;
  std::vector<ClickBinding> onClick;
  Color normalTint{1, 1, 1, 1};
  Color pressedTint{0.78f, 0.78f, 0.78f, 1};
  Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

  // As a finger would: nothing happens unless the button is live and interactable.
  bool press();

  // A finger is down on it and still over it.
  bool held() const { return held_; }
  const Color& tint() const { return !interactable ? disabledTint : held_ ? pressedTint : normalTint; }

  static void describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("focusable", &Button::focusable)
        .field("onClick", &Button::onClick)
        .field("normalTint", &Button::normalTint)
        .field("pressedTint", &Button::pressedTint)
        .field("disabledTint", &Button::disabledTint);
  }

  void onDisable() override { held_ = false; }

 private:
  friend class UiService;
  bool held_ = false;
};

}  // namespace engine
