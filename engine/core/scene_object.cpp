/*
 * Keeps the scene tree's parent and child links and each object's component list in step. Work
 * that touches activation, root objects or destruction is passed to the world when the object has
 * one; outside a world only the local links and flags change.
 */
#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

// Expires Refs here, before the members go, so component destructors already see this object as
// null.
SceneObject::~SceneObject() { expire(); }

void SceneObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  if (world_) world_->refreshActive(*this);
}

void SceneObject::setParent(SceneObject* p, bool keepWorldPose) {
  if (p == parent_) return;
  for (auto* a = p; a; a = a->parent_)
    if (a == this) return;  // would make a cycle
  // Read before relinking, because the same local values give another world pose under the new
  // parent.
  Vec3 pos = transform_.position();
  Quat rot = transform_.rotation();
  if (world_) {
    world_->detachFromParent(*this);
  } else if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  }
  parent_ = p;
  if (p) p->children_.push_back(this);
  else if (world_) world_->roots_.push_back(this);
  transform_.dirty_ = false;
  transform_.markDirty();
  if (keepWorldPose) {
    transform_.setPosition(pos);
    transform_.setRotation(rot);
  }
  if (world_) world_->refreshActive(*this);
}

// Each name matches direct children only, first match wins without backtracking: "A/B" fails if
// the first A lacks B. An empty path gives null.
SceneObject* SceneObject::findChild(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto* c : at->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return at == this ? nullptr : const_cast<SceneObject*>(at);
}

bool SceneObject::isInside(const SceneObject& other) const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (o == &other) return true;
  return false;
}

SceneObject& SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

Component& SceneObject::attach(std::unique_ptr<Component> c, const TypeInfo& type) {
  Component& ref = *c;
  ref.object_ = this;
  ref.type_ = &type;
  // Stored before onCreate runs, so the hook can find its own component; ref survives vector
  // growth.
  components_.push_back(std::move(c));
  if (world_) world_->indexAdd(ref);
  if (world_ && activeInHierarchy_) {
    if (!ref.created_) {
      ref.created_ = true;
      ref.onCreate();
    }
    world_->refreshLive(ref);
  }
  return ref;
}

void SceneObject::removeComponent(Component& c) {
  if (world_) world_->destroy(c);
}

}  // namespace engine
