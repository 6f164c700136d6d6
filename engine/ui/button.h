#pragma once
// An interface button's click: calls named methods (the same registry delayed calls
// use) on components set in the scene, passing `arg` to methods that take an int.
#include <string>
#include <vector>

#include "engine/core/scene_object.h"

namespace engine {

struct ClickBinding {
  Ref<Component> target;
  std::string method;
  std::int32_t arg = 0;
  static void describe(TypeBuilder<ClickBinding>& t) {
    t.field("target", &ClickBinding::target).field("method", &ClickBinding::method).field("arg", &ClickBinding::arg);
  }
};

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<ClickBinding> onClick;

  // As a finger would: nothing happens unless the button is live and interactable.
  bool press();

  static void describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
  }
};

}  // namespace engine
