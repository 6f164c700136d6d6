#pragma once
// A component lives on a scene object. The engine calls its hooks:
//   onCreate    once, when its object first becomes active (enabled or not)
//   onEnable    each time it becomes live (enabled and its object active in the hierarchy)
//   onStart     once, before its first fixed step or frame update
//   onFixedStep each fixed step (1/60 s of game time), onUpdate each frame,
//   onLateUpdate each frame after sequences and animation
//   onDisable   each time it stops being live, onDestroy when it is destroyed (if created)
// Event hooks (contacts, triggers, particle hits, pause, interface, look-at) reach live
// components only. Deactivating the object ends the component's sequences; disabling the
// component only stops its hooks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scheduler.h"
#include "engine/core/sequence.h"
#include "engine/core/type_info.h"

namespace engine {

class Collider;
class Runtime;
class SceneObject;
class Transform;
class World;
struct Collision;

class Component : public Tracked {
 public:
  Component() = default;
  virtual ~Component();

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  Runtime& runtime() const;  // only when the world belongs to a runtime
  bool attached() const { return object_ != nullptr; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isLive() const { return live_; }
  bool started() const { return started_; }
  const TypeInfo& type() const { return *type_; }

  // Hooks, called by the engine.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onFixedStep() {}
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onParticleHit(SceneObject& /*other*/) {}
  virtual void onAppPause(bool /*paused*/) {}
  virtual void onInterface() {}
  virtual void onLookAt(int /*layer*/) {}
  // After declared fields were written from outside (a scripted `set`, an editor), so a
  // component whose fields mirror simulation state can push the new values through.
  // Not called for the values a scene file gives before creation.
  virtual void onFieldsChanged() {}

  // Timed sequences. Refused (with a log line) while the object is inactive.
  SequenceId startSequence(std::string name, Sequence s);
  SequenceId startSequence(Sequence s) { return startSequence(std::string(), std::move(s)); }
  void stopSequence(std::string_view name);
  void stopSequence(SequenceId id);
  void stopAllSequences();
  int runningSequences(std::string_view name) const;

  // Delayed calls of a named method (see TypeBuilder::method), in game seconds.
  void invoke(std::string method, float delay, std::optional<int> arg = std::nullopt);
  void cancelInvoke(std::string_view method = {});
  bool isInvoking(std::string_view method) const;
  // Calls a named method now. Returns false, with a log line, when there is no such
  // method or the argument does not fit it.
  bool callMethod(std::string_view method, std::optional<int> arg = std::nullopt);

  void log(std::string_view line) const;
  // Its onInterface runs after every other one, so what it draws covers the rest (a
  // full-screen ad over the game's own overlays).
  void setInterfaceOnTop(bool on) { interfaceOnTop_ = on; }
  bool interfaceOnTop() const { return interfaceOnTop_; }
  // "<Type> on '<object>': <what>", for faults the content can cause, named where they are.
  void warn(std::string_view what) const;
  // The same, once per component and text: a fault met every frame is reported once.
  void warnOnce(std::string_view what);

  template <class T>
  T* getComponent() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;

 private:
  friend class SceneObject;
  friend class World;
  friend class Scheduler;
  template <class T>
  friend const TypeInfo& typeInfoOf();

  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool live_ = false;
  bool destroyPending_ = false;
  bool queuedForStart_ = false;
  bool interfaceOnTop_ = false;
  std::uint32_t sequences_ = 0;   // kept by the scheduler, so stops skip idle components
  std::uint32_t invocations_ = 0;
  std::size_t liveSlot_ = 0;
  std::size_t startSlot_ = 0;
  std::vector<std::size_t> warned_;  // hashes of the texts warnOnce reported
};

// What `type` needs on its own object and `o` lacks, as said to the reader ("needs a
// NavAgent and a CharacterMotor on the same object"); empty when nothing is lacking.
std::string lackedNeeds(const TypeInfo& type, SceneObject& o);

// Scenes name a type by its registered name; fixtures may use unregistered types too.
template <class T>
const TypeInfo& typeInfoOf() {
  // Not const: the registry writes the scene name in once, at start-up.
  static TypeInfo info = [] {
    TypeInfo t;
    t.cppName = detail::demangle(typeid(T).name());
    if constexpr (requires(TypeBuilder<T>& b) { T::describe(b); }) {
      TypeBuilder<T> b(t);
      T::describe(b);
    }
    if constexpr (std::is_base_of_v<Component, T>) {
      if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        t.create = [] { return std::unique_ptr<Component>(new T()); };
      t.self = [](Component* c) -> void* { return static_cast<T*>(c); };
#define ENGINE_HOOK_BIT(fn, bit) \
  if constexpr (!std::is_same_v<decltype(&T::fn), decltype(&Component::fn)>) t.hooks |= bit;
      ENGINE_HOOK_BIT(onCreate, hook::Create)
      ENGINE_HOOK_BIT(onEnable, hook::Enable)
      ENGINE_HOOK_BIT(onStart, hook::Start)
      ENGINE_HOOK_BIT(onFixedStep, hook::FixedStep)
      ENGINE_HOOK_BIT(onUpdate, hook::Update)
      ENGINE_HOOK_BIT(onLateUpdate, hook::LateUpdate)
      ENGINE_HOOK_BIT(onDisable, hook::Disable)
      ENGINE_HOOK_BIT(onDestroy, hook::Destroy)
      ENGINE_HOOK_BIT(onInterface, hook::Interface)
      ENGINE_HOOK_BIT(onAppPause, hook::AppPause)
      ENGINE_HOOK_BIT(onLookAt, hook::LookAt)
#undef ENGINE_HOOK_BIT
    }
    return t;
  }();
  return info;
}

}  // namespace engine
