/*
 * Gives components their way to the world they live in: log lines go to its log, sequences and
 * delayed calls to its scheduler, and a changed enabled flag is passed on to it. These paths check
 * for an object and a world first and otherwise do nothing or return 0 or false. Methods called by
 * name are looked up in the component's type, and a failed lookup is logged, not thrown.
 */
#include "engine/core/component.h"

#include <algorithm>
#include <functional>

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace detail {
// __cxa_demangle allocates its result with malloc, so the text is copied before free. On failure
// the mangled name is used instead. Only a leading "engine::" is cut: "engine::Button" becomes
// "Button", while template arguments keep theirs.
std::string demangle(const char* mangled) {
  int status = 0;
  char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string s = status == 0 && out ? out : mangled;
  std::free(out);
  if (s.rfind("engine::", 0) == 0) s.erase(0, 8);
  return s;
}
}  // namespace detail

Component::~Component() { expire(); }

// Unlike the methods below, these three dereference without a check, so the component must be on
// an object, and for the last two that object in a world.
Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return *object_->world(); }
Runtime& Component::runtime() const { return *object_->world()->runtime(); }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  // Stored before refreshLive, so the world sees the new value; without a world only the flag
  // changes.
  enabled_ = on;
  if (object_ && object_->world()) object_->world()->refreshLive(*this);
}

void Component::log(std::string_view line) const {
  if (object_ && object_->world()) object_->world()->log().write(line);
}

void Component::warn(std::string_view what) const {
  log(type_->displayName() + " on '" + (object_ ? object_->name() : std::string("?")) + "': " + std::string(what));
}

// Remembers a hash of the text per component, so a message containing a changing number counts as
// new each time and adds to warned_.
void Component::warnOnce(std::string_view what) {
  const std::size_t h = std::hash<std::string_view>{}(what);
  if (std::find(warned_.begin(), warned_.end(), h) != warned_.end()) return;
  warned_.push_back(h);
  warn(what);
}

// Returns an empty string when nothing is lacking. Three missing types would read "needs an
// Animator, a Button and a Text on the same object".
std::string lackedNeeds(const TypeInfo& type, SceneObject& o) {
  std::vector<std::string> lacked;
  for (const Need& n : type.needs)
    if (!n.firstOn(o)) {
      const std::string& name = n.type()->displayName();
      const bool vowel = !name.empty() && std::string_view("AEIOUaeiou").find(name[0]) != std::string_view::npos;
      lacked.push_back((vowel ? "an " : "a ") + name);
    }
  if (lacked.empty()) return {};
  std::string out = "needs ";
  for (std::size_t i = 0; i < lacked.size(); ++i)
    out += (i == 0 ? "" : i + 1 == lacked.size() ? " and " : ", ") + lacked[i];
  return out + " on the same object";
}

// Returns 0 when nothing was started. Without a world log() drops the line as well, so the 0 is
// then the only sign.
SequenceId Component::startSequence(std::string name, Sequence s) {
  if (!object_ || !object_->world() || !object_->activeInHierarchy()) {
    log("sequence '" + name + "' not started: object '" + (object_ ? object_->name() : "?") + "' is inactive");
    return 0;
  }
  return object_->world()->scheduler().start(*this, std::move(name), std::move(s));
}

void Component::stopSequence(std::string_view name) {
  if (sequences_ && object_ && object_->world()) object_->world()->scheduler().stop(*this, name);
}
void Component::stopSequence(SequenceId id) {
  if (sequences_ && object_ && object_->world()) object_->world()->scheduler().stop(id);
}
void Component::stopAllSequences() {
  if (sequences_ && object_ && object_->world()) object_->world()->scheduler().stopAll(*this);
}
int Component::runningSequences(std::string_view name) const {
  return sequences_ && object_ && object_->world() ? object_->world()->scheduler().running(*this, name) : 0;
}

void Component::invoke(std::string method, float delay, std::optional<int> arg) {
  if (!object_ || !object_->world()) return;
  // Checked when scheduling, so a misspelt name is reported at once and not after the delay.
  // Whether arg suits the method is not checked here.
  if (!type_->findMethod(method)) {
    log("invoke: " + type_->displayName() + " on '" + object_->name() + "' has no method '" + method + "'");
    return;
  }
  object_->world()->scheduler().invoke(*this, std::move(method), delay, arg);
}
void Component::cancelInvoke(std::string_view method) {
  if (invocations_ && object_ && object_->world()) object_->world()->scheduler().cancelInvoke(*this, method);
}
bool Component::isInvoking(std::string_view method) const {
  return invocations_ && object_ && object_->world() && object_->world()->scheduler().isInvoking(*this, method);
}

bool Component::callMethod(std::string_view method, std::optional<int> arg) {
  const MethodInfo* m = type_ ? type_->findMethod(method) : nullptr;
  std::string where = (type_ ? type_->displayName() : std::string("component")) + " on '" +
                      (object_ ? object_->name() : std::string("?")) + "'";
  if (!m) {
    log("call: " + where + " has no method '" + std::string(method) + "'");
    return false;
  }
  if (m->takesInt && !arg) {
    log("call: " + where + " method '" + std::string(method) + "' needs an int argument");
    return false;
  }
  if (!m->takesInt && arg) {
    log("call: " + where + " method '" + std::string(method) + "' takes no argument");
    return false;
  }
  // The checks above leave arg empty only for a method that takes no int, so the 0 never stands in
  // for a forgotten argument.
  m->call(type_->self(this), arg.value_or(0));
  return true;
}

}  // namespace engine
