#pragma once
// The touch buttons that do something in this scene: while it is live only the buttons
// with these ids (from content/input.json's "touch" layout) are drawn and take fingers;
// once it goes, the layout's own choice is back. Ids the layout lacks are named in the log.
// A new list written from outside (automation, a tool) takes effect at once.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace kits {

class TouchButtonSet : public engine::Component {
 public:
  std::vector<std::string> shown;

  static void describe(engine::TypeBuilder<TouchButtonSet>& t) { t.field("shown", &TouchButtonSet::shown); }

  void onEnable() override;
  void onDisable() override;
  void onFieldsChanged() override;
};

}  // namespace kits
