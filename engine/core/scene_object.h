#pragma once
// Scene objects: a name, a tag, a layer, an active flag, a transform, children in
// order and components in order. The world owns every object that is in it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class World;

class SceneObject : public Tracked {
 public:
  explicit SceneObject(std::string name = "Object");
  ~SceneObject();

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  SceneObject* parent() const { return parent_; }
  // Moves this object under `p` (null: to the root), keeping its world pose by default.
  void setParent(SceneObject* p, bool keepWorldPose = true);
  const std::vector<SceneObject*>& children() const { return children_; }
  // A descendant by name, or by a path of names ("Canvas/Panel/Label").
  SceneObject* findChild(std::string_view path) const;
  SceneObject& root();
  // Whether this object is `other` or lies anywhere below it.
  bool isInside(const SceneObject& other) const;

  template <class T, class... A>
  T& addComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    attach(std::move(c), typeInfoOf<T>());
    return ref;
  }
  Component& addComponent(std::unique_ptr<Component> c, const TypeInfo& type) { return attach(std::move(c), type); }
  // Takes effect at the end of the frame.
  void removeComponent(Component& c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its children depth-first; inactive ones only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }

  World* world() const { return world_; }
  bool persistent() const { return persistent_; }
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class World;
  friend class Component;
  Component& attach(std::unique_ptr<Component> c, const TypeInfo& type);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto* ch : children_) ch->collectInChildren(out, includeInactive);
  }

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool persistent_ = false;
  bool destroyPending_ = false;
  World* world_ = nullptr;
  std::size_t ownedSlot_ = 0;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Component* detail::firstOn(SceneObject& o) {
  return o.getComponent<T>();
}

template <class T>
T* Component::getComponent() const {
  return object_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
  return object_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const {
  return object_->getComponentInParent<T>();
}

}  // namespace engine
