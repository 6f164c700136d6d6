/*
 * Checks click bindings and carries out clicks. check reports bindings whose method or argument
 * does not fit the target, and press calls each bound method in list order.
 */
#include "engine/ui/button.h"

#include "engine/scene/quoted.h"

namespace engine {

void ClickBinding::check(const ClickBinding& b, std::vector<FieldFault>& faults) {
  Component* target = b.target.get();
  if (!target) return faults.push_back({"target", "a click needs a target component"});
  const TypeInfo& type = target->type();
  // Looked up on the target's actual type, so the fault can list the methods it really registers.
  const MethodInfo* m = type.findMethod(b.method);
  if (!m) {
    std::string known;
    for (auto& k : type.methods) known += (known.empty() ? "" : ", ") + k.name;
    return faults.push_back({"method", type.displayName() + " on " + shortQuote(target->object().name()) +
                                           " has no method " + shortQuote(b.method) +
                                           (known.empty() ? std::string(" (it registers none)") : " (methods: " + known + ")")});
  }
  if (m->takesInt && !b.arg) faults.push_back({"", "method " + shortQuote(b.method) + " takes an int: give \"arg\""});
  if (!m->takesInt && b.arg)
    faults.push_back({"arg", "method " + shortQuote(b.method) + " takes no argument; leave \"arg\" out"});
}

bool Button::press() {
  if (!isLive() || !interactable) return false;
  for (auto& b : onClick) {
    Component* target = b.target.get();
    // A missing target is logged and skipped, so the remaining bindings still run and press still
    // returns true.
    if (!target) {
      log("button '" + object().name() + "': a click target is missing");
      continue;
    }
    const MethodInfo* m = target->type().findMethod(b.method);
    // An int method without an argument gets 0; other methods get no argument, even if the binding
    // has one.
    target->callMethod(b.method, m && m->takesInt ? std::optional<int>(b.arg.value_or(0)) : std::nullopt);
  }
  return true;
}

}  // namespace engine
