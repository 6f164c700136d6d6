#pragma once
// The live scene: every scene object, the lifecycle of their components, the
// per-frame passes over live components, deferred destruction and the scheduler.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

namespace engine {

class Log;
class Runtime;

// Implemented by the scene layer: builds a copy of a template in the world.
class TemplateData {
 public:
  virtual ~TemplateData() = default;
  virtual SceneObject* instantiate(World& world, SceneObject* parent) const = 0;
  virtual const std::string& path() const = 0;
};

class World {
 public:
  World(Log& log, Time& time);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Log& log() const { return log_; }
  Time& time() const { return time_; }
  Scheduler& scheduler() { return scheduler_; }
  Runtime* runtime() const { return runtime_; }
  void setRuntime(Runtime* r) { runtime_ = r; }
  // State that a kit or the game keeps for this world (registries, stashes): made on
  // first use, gone with the world, so nothing outlives it in a static.
  template <class T>
  T& local() {
    auto& slot = locals_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<Local<T>>();
    return static_cast<Local<T>&>(*slot).value;
  }

  // The components of exactly type T (not of types derived from it), in the order they
  // joined the world: the scene's singletons are found here without walking the
  // hierarchy. Null when there is none (or only inactive ones, unless asked).
  template <class T>
  T* findOnly(bool includeInactive = false) const {
    auto it = byType_.find(std::type_index(typeid(T)));
    if (it == byType_.end()) return nullptr;
    for (Component* c : it->second)
      if (includeInactive || c->object().activeInHierarchy()) return static_cast<T*>(c);
    return nullptr;
  }

  // The first of them that `match` accepts.
  template <class T, class Match>
  T* findOnly(Match&& match, bool includeInactive = false) const {
    auto it = byType_.find(std::type_index(typeid(T)));
    if (it == byType_.end()) return nullptr;
    for (Component* c : it->second)
      if ((includeInactive || c->object().activeInHierarchy()) && match(static_cast<const T&>(*c)))
        return static_cast<T*>(c);
    return nullptr;
  }

  // The run's randomness (see random.h); reseeded by --seed and scripts.
  Random& random() { return random_; }
  const Random& random() const { return random_; }

  // A new active object (under `parent`, or at the root).
  SceneObject& create(std::string name = "Object", SceneObject* parent = nullptr);
  // A copy of a template; null (with a log line) for an empty reference.
  SceneObject* instantiate(const TemplateRef& t, SceneObject* parent = nullptr);
  SceneObject* instantiate(const TemplateRef& t, const Vec3& position, const Quat& rotation,
                           SceneObject* parent = nullptr);
  // Takes built, detached objects (all of them, any order) and their roots in order;
  // activates the roots once everything is in, so creation hooks can see each other.
  void adopt(std::vector<std::unique_ptr<SceneObject>> objects, const std::vector<SceneObject*>& roots,
             SceneObject* parent = nullptr);

  // Destruction happens at the end of the frame (or the first one `delay` seconds on).
  void destroy(SceneObject& o, float delay = 0);
  void destroy(Component& c);
  // Keeps the object's root alive across scene loads.
  void keepAcrossLoads(SceneObject& o);
  // Destroys every object that does not survive scene loads, at once.
  void clearScene();
  // Everything, survivors included (shutdown).
  void destroyAll();

  const std::vector<SceneObject*>& roots() const { return roots_; }
  std::size_t objectCount() const { return owned_.size(); }
  // Lookups walk the hierarchy in order; inactive objects are skipped unless asked.
  SceneObject* find(std::string_view name, bool includeInactive = false) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  void forEach(const std::function<void(SceneObject&)>& fn, bool includeInactive = false) const;
  template <class T>
  T* findFirst(bool includeInactive = false) const {
    T* found = nullptr;
    walk([&](SceneObject& o) {
      if (!found) found = o.getComponent<T>();
      return found == nullptr;
    }, includeInactive);
    return found;
  }
  template <class T>
  std::vector<T*> findAll(bool includeInactive = false) const {
    std::vector<T*> out;
    walk([&](SceneObject& o) {
      for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      return true;
    }, includeInactive);
    return out;
  }

  // The world's event for messages of type E: who raises one and who hears of it meet here
  // without knowing each other. Made on first use; gone with the world.
  template <class E>
  Event<const E&>& events() {
    return local<Event<const E&>>();
  }

  // Frame passes, in the order the runtime calls them.
  void runStarts();
  void fixedStep();
  void update();
  void runSequences() { scheduler_.run(); }
  void lateUpdate();
  void lookAt(int layer);
  void interfacePass();
  void appPause(bool paused);
  void endOfFrame();

  std::size_t liveCount() const { return liveCount_; }

 private:
  friend class SceneObject;
  friend class Component;

  // Visits objects depth-first; `fn` returns false to stop.
  void walk(const std::function<bool(SceneObject&)>& fn, bool includeInactive) const;
  void take(std::unique_ptr<SceneObject> o);
  void refreshActive(SceneObject& o);
  void activateTree(SceneObject& o, bool parentActive);
  void refreshLive(Component& c);
  void makeLive(Component& c);
  void makeDead(Component& c);
  void detachFromParent(SceneObject& o);
  void destroyNow(SceneObject& o);
  void indexAdd(Component& c);
  void indexDrop(Component& c);
  void destroyComponentNow(Component& c);
  void dropFromStartQueue(Component& c);
  template <class F>
  void pass(std::uint32_t hookBit, F&& call);

  Log& log_;
  Time& time_;
  Runtime* runtime_ = nullptr;
  Scheduler scheduler_;
  Random random_;
  struct LocalBase {
    virtual ~LocalBase() = default;
  };
  template <class T>
  struct Local : LocalBase {
    T value{};
  };
  std::map<std::type_index, std::unique_ptr<LocalBase>> locals_;
  std::map<std::type_index, std::vector<Component*>> byType_;
  std::vector<std::unique_ptr<SceneObject>> owned_;
  std::vector<SceneObject*> roots_;
  std::vector<Component*> live_;  // null slots are compacted at the end of the frame
  std::size_t liveCount_ = 0;
  std::vector<Component*> startQueue_;
  std::vector<Ref<SceneObject>> pendingObjects_;
  std::vector<Ref<Component>> pendingComponents_;
  struct Timed {
    Ref<SceneObject> object;
    double at;
  };
  std::vector<Timed> timedDestroys_;
};

}  // namespace engine
