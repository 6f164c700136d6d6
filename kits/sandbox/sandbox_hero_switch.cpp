/*
 * Hands control to one hero out of a list and points the followers at it. Start, a key or button
 * press and direct selection all end in the same apply step, which goes over the whole list again
 * instead of undoing the last switch. That step enables input components, moves the tag, stops the
 * heroes let go and then rewrites the followers' reference fields. The index of the active hero is
 * the state they share, and the on-screen hint reads it too.
 */
#include "kits/sandbox/sandbox_hero_switch.h"

#include <algorithm>
#include <cctype>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/physics/rigid_body.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/immediate.h"

namespace kits {

void SandboxHeroSwitch::describe(engine::TypeBuilder<SandboxHeroSwitch>& t) {
  t.field("heroes", &SandboxHeroSwitch::heroes)
      .field("followers", &SandboxHeroSwitch::followers)
      .field("followFields", &SandboxHeroSwitch::followFields)
      .field("switchKey", &SandboxHeroSwitch::switchKey)
      .field("switchButton", &SandboxHeroSwitch::switchButton)
      .field("activeHero", &SandboxHeroSwitch::activeHero, {.min = 0})
      .field("inputTypes", &SandboxHeroSwitch::inputTypes)
      .field("activeTag", &SandboxHeroSwitch::activeTag)
      .field("showHint", &SandboxHeroSwitch::showHint)
      .method("next", &SandboxHeroSwitch::next)
      .method("select", &SandboxHeroSwitch::select);
}

engine::SceneObject* SandboxHeroSwitch::current() const {
  // The index is a public field, so it can be out of range until apply() clamps it.
  if (activeHero < 0 || activeHero >= static_cast<int>(heroes.size())) return nullptr;
  return heroes[static_cast<std::size_t>(activeHero)].get();
}

bool SandboxHeroSwitch::isInput(const engine::Component& c) const {
  return std::find(inputTypes.begin(), inputTypes.end(), c.type().name) != inputTypes.end();
}

void SandboxHeroSwitch::select(int index) {
  const int n = static_cast<int>(heroes.size());
  if (n == 0) return;
  // Wraps both ways: with 3 heroes, 3 gives 0 and -1 gives (-1 + 3) % 3 = 2.
  activeHero = ((index % n) + n) % n;
  apply();
}

void SandboxHeroSwitch::apply() {
  if (heroes.empty()) {
    log("SandboxHeroSwitch on '" + object().name() + "': heroes is empty; nothing to switch");
    return;
  }
  // A field value out of range is clamped, not wrapped: 7 with 3 heroes gives 2. The empty check
  // must come first, or the upper bound would be -1.
  activeHero = std::clamp(activeHero, 0, static_cast<int>(heroes.size()) - 1);
  engine::SceneObject* now = current();
  for (auto& ref : heroes) {
    engine::SceneObject* h = ref.get();
    if (!h) continue;
    const bool on = h == now;
    for (auto& c : h->components())
      if (isInput(*c) && c->enabled() != on) c->setEnabled(on);
    if (!on) {
      // A hero let go mid-run would otherwise slide on.
      if (auto* body = h->getComponent<engine::RigidBody>(); body && !body->isKinematic()) {
        // Only the sideways speed is dropped, so a hero let go in mid-air keeps falling.
        const engine::Vec3 v = body->velocity();
        body->setVelocity({0, v.y, 0});
      }
      // A hero that carries some other tag keeps it.
      if (!activeTag.name.empty() && h->compareTag(activeTag.name)) h->setTag("Untagged");
    } else if (!activeTag.name.empty()) {
      h->setTag(activeTag.name);
    }
  }
  std::vector<engine::SceneObject*> who;
  for (auto& f : followers)
    if (f) who.push_back(f.get());
  // Tests the list itself, so followers whose references are all empty do not bring in the camera.
  if (followers.empty())
    if (engine::SceneObject* cam = world().findWithTag("MainCamera")) who.push_back(cam);
  for (engine::SceneObject* o : who)
    if (!follow(*o, now))
      warnOnce("'" + o->name() + "' has no component with an object field named in followFields; it does not follow the hero");
}

// The field's kind is checked before the cast, so a field with a matching name but another kind is
// left alone.
bool SandboxHeroSwitch::follow(engine::SceneObject& o, engine::SceneObject* hero) const {
  bool any = false;
  for (auto& c : o.components())
    for (const auto& name : followFields)
      if (const engine::FieldInfo* f = c->type().findField(name); f && f->type->kind == engine::FieldKind::ObjectRef) {
        *static_cast<engine::Ref<engine::SceneObject>*>(f->access(c->type().self(c.get()))) = hero;
        any = true;
      }
  return any;
}

void SandboxHeroSwitch::onStart() { apply(); }

void SandboxHeroSwitch::onUpdate() {
  if (!world().runtime()) return;
  const engine::Input& in = runtime().input();
  // Key and button pressed in the same frame still move on by one hero only.
  if ((switchKey > 0 && in.keyDown(switchKey)) || (!switchButton.empty() && in.buttonDown(switchButton))) next();
}

void SandboxHeroSwitch::onInterface() {
  if (!showHint || heroes.size() < 2) return;
  const engine::SceneObject* h = current();
  std::string key = switchKey > 0 ? engine::key::name(switchKey) : switchButton;
  // toupper needs a non-negative value, hence the cast through unsigned char.
  if (!key.empty()) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  // On a touch screen there is no Tab: name the on-screen button that switches instead.
  if (world().runtime() && runtime().input().touchMode() && !switchButton.empty()) {
    const auto& tc = runtime().input().touchControls();
    const auto& buttons = tc.layout().buttons;
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (tc.buttonShown(i) && buttons[i].button == switchButton)
        key = "'" + (buttons[i].label.empty() ? buttons[i].id : buttons[i].label) + "' button";
  }
  const std::string line = key + ": next hero   now: " + (h ? h->name() : std::string("none"));
  engine::ui::drawRect({{16, 16}, {420, 40}}, {0, 0, 0, 0.45f});
  engine::ui::drawText({{28, 22}, {400, 30}}, line, 22, {1, 1, 1, 0.95f});
}

}  // namespace kits
