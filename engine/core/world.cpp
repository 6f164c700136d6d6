/*
 * Owns the scene objects, keeps the tree of roots and children, and drives component hooks through
 * creation, activation, frame passes and destruction. An object is taken into ownership, linked to
 * its parent and only then activated, which puts its enabled components in the live list and the
 * start queue. The frame passes call only components that are live and started, so a new component
 * is passed over until runStarts has reached it. Requests to destroy are queued and carried out in
 * endOfFrame, while clearScene and the destructor tear down at once. Live and queue slots are
 * nulled rather than erased, so stored indices stay valid while hooks change things.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

World::World(Log& log, Time& time) : log_(log), time_(time), scheduler_(log, time) {}

// Runs in the destructor body because the hooks still need the scheduler and the lists, which are
// members and go away afterwards.
World::~World() { destroyAll(); }

// Orderly teardown: everything gets its disable and destroy hooks.
void World::destroyAll() {
  while (!roots_.empty()) destroyNow(*roots_.back());
}

SceneObject& World::create(std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(std::move(name));
  SceneObject& o = *obj;
  take(std::move(obj));
  o.parent_ = parent;
  if (parent) parent->children_.push_back(&o);
  else roots_.push_back(&o);
  // Must follow the linking above, since the active state is worked out from the parent.
  refreshActive(o);
  return o;
}

SceneObject* World::instantiate(const TemplateRef& t, SceneObject* parent) {
  if (!t.data) {
    log_.write("instantiate: empty template reference" + (t.path.empty() ? std::string() : " '" + t.path + "'"));
    return nullptr;
  }
  return t.data->instantiate(*this, parent);
}

// The pose is in world space and is applied after the template's own instantiate has returned, so
// anything run inside that call sees the pose the template gave.
SceneObject* World::instantiate(const TemplateRef& t, const Vec3& position, const Quat& rotation, SceneObject* parent) {
  SceneObject* o = instantiate(t, parent);
  if (o) {
    o->transform().setPosition(position);
    o->transform().setRotation(rotation);
  }
  return o;
}

void World::take(std::unique_ptr<SceneObject> o) {
  o->world_ = this;
  for (auto& c : o->components_) indexAdd(*c);
  // The slot is the index the object is about to get, which lets destroyNow release it without a
  // search.
  o->ownedSlot_ = owned_.size();
  owned_.push_back(std::move(o));
}

void World::adopt(std::vector<std::unique_ptr<SceneObject>> objects, const std::vector<SceneObject*>& roots,
                  SceneObject* parent) {
  for (auto& o : objects) take(std::move(o));
  for (auto* r : roots) {
    r->parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(r);
  }
  // Activation waits until every root is linked, so a hook run for the first root already finds
  // the others in the tree. A root that such a hook marked for destruction is not activated.
  for (auto* r : roots)
    if (r->world_ == this && !r->destroyPending_) refreshActive(*r);
}

void World::refreshActive(SceneObject& o) {
  bool parentActive = !o.parent_ || o.parent_->activeInHierarchy_;
  activateTree(o, parentActive);
}

// Parents before children, components in order; each hook may change the tree, so
// states are read afresh after every call.
void World::activateTree(SceneObject& o, bool parentActive) {
  // An object with activeSelf_ set under an inactive parent is inactive. When the parent turns on,
  // this becomes true and the walk goes on into its children.
  bool active = parentActive && o.activeSelf_;
  if (active == o.activeInHierarchy_) return;  // then nothing below changes either
  o.activeInHierarchy_ = active;
  // Becomes null if a hook destroys the object, which ends the loop before its members are read
  // again.
  Ref<SceneObject> self(&o);
  for (std::size_t i = 0; i < o.components_.size() && self && o.activeInHierarchy_ == active; ++i) {
    Component& c = *o.components_[i];
    if (active) {
      if (!c.created_) {
        // Set before the call, so switching the object off and on inside onCreate cannot run the
        // hook twice.
        c.created_ = true;
        if (c.type_->hooks & hook::Create) c.onCreate();
      }
      if (self && o.activeInHierarchy_) refreshLive(c);
    } else {
      refreshLive(c);
      // Comes after the disable hook, so work that hook scheduled is stopped as well.
      scheduler_.stopAll(c);
    }
  }
  // If a hook flipped the state, the nested call has already dealt with the children.
  if (!self || o.activeInHierarchy_ != active) return;
  for (std::size_t i = 0; i < o.children_.size(); ++i) activateTree(*o.children_[i], o.activeInHierarchy_);
}

void World::refreshLive(Component& c) {
  bool shouldLive = c.enabled_ && c.object_ && c.object_->activeInHierarchy_ && c.object_->world_ == this;
  if (shouldLive && !c.live_) makeLive(c);
  else if (!shouldLive && c.live_) makeDead(c);
}

// The slot, count and queue entry are settled before onEnable, because that hook may disable the
// component again. The two flags keep a component that is toggled before its start from being
// queued twice.
void World::makeLive(Component& c) {
  c.live_ = true;
  c.liveSlot_ = live_.size();
  live_.push_back(&c);
  ++liveCount_;
  if (!c.started_ && !c.queuedForStart_) {
    c.queuedForStart_ = true;
    c.startSlot_ = startQueue_.size();
    startQueue_.push_back(&c);
  }
  if (c.type_->hooks & hook::Enable) c.onEnable();
}

void World::makeDead(Component& c) {
  c.live_ = false;
  // Erasing here would shift the slots of later components and make a running pass skip one;
  // endOfFrame closes the gaps.
  live_[c.liveSlot_] = nullptr;
  --liveCount_;
  if (c.type_->hooks & hook::Disable) c.onDisable();
}

void World::destroy(SceneObject& o, float delay) {
  if (o.world_ != this || o.destroyPending_) return;
  if (delay > 0) {
    timedDestroys_.push_back({Ref<SceneObject>(&o), time_.time() + delay});
    return;
  }
  o.destroyPending_ = true;
  pendingObjects_.emplace_back(&o);
}

void World::destroy(Component& c) {
  if (c.destroyPending_) return;
  c.destroyPending_ = true;
  pendingComponents_.emplace_back(&c);
}

// The mark goes on the root because clearScene looks at roots only, so the whole tree around the
// object is kept.
void World::keepAcrossLoads(SceneObject& o) { o.root().persistent_ = true; }

void World::clearScene() {
  // A copy, since destroyNow removes entries from roots_ during the loop.
  std::vector<SceneObject*> roots(roots_);
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    if (!(*it)->persistent_) destroyNow(**it);
}

void World::detachFromParent(SceneObject& o) {
  auto& list = o.parent_ ? o.parent_->children_ : roots_;
  // From the back: teardown goes last to first, so this stays linear overall.
  auto it = std::find(list.rbegin(), list.rend(), &o);
  // A reverse iterator's base is one element further on, so stepping once before converting gives
  // the element that was found.
  if (it != list.rend()) list.erase(std::next(it).base());
  o.parent_ = nullptr;
}

void World::dropFromStartQueue(Component& c) {
  if (!c.queuedForStart_) return;
  c.queuedForStart_ = false;
  startQueue_[c.startSlot_] = nullptr;
}

// Keyed by the exact runtime type, not by a base class.
void World::indexAdd(Component& c) { byType_[std::type_index(typeid(c))].push_back(&c); }

void World::indexDrop(Component& c) {
  auto it = byType_.find(std::type_index(typeid(c)));
  if (it == byType_.end()) return;
  // Scenes are torn down from their last object: the one going is usually near the end.
  auto& list = it->second;
  auto at = std::find(list.rbegin(), list.rend(), &c);
  if (at != list.rend()) list.erase(std::next(at).base());
}

void World::destroyComponentNow(Component& c) {
  if (c.live_) makeDead(c);
  dropFromStartQueue(c);
  scheduler_.forget(c);
  if (c.created_ && (c.type_->hooks & hook::Destroy)) c.onDestroy();
  scheduler_.forget(c);  // the destroy hook may have scheduled more
  // Must come before the erase below, which ends the component's life, as the index key is read
  // from the component itself.
  indexDrop(c);
  auto& list = c.object_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
  if (it != list.end()) list.erase(it);
}

void World::destroyNow(SceneObject& o) {
  Ref<SceneObject> self(&o);
  o.destroyPending_ = true;
  // Disable and destroy hooks: children first, as the tree is taken apart from the leaves.
  for (std::size_t i = o.children_.size(); i-- > 0;)
    if (i < o.children_.size()) destroyNow(*o.children_[i]);
  if (!self) return;
  for (auto& c : o.components_) {
    if (c->live_) makeDead(*c);
    dropFromStartQueue(*c);
    scheduler_.forget(*c);
  }
  for (auto& c : o.components_)
    if (c->created_ && (c->type_->hooks & hook::Destroy)) c->onDestroy();
  for (auto& c : o.components_) {
    scheduler_.forget(*c);
    indexDrop(*c);
    c->expire();
  }
  o.activeInHierarchy_ = false;
  detachFromParent(o);
  for (auto* ch : o.children_) ch->parent_ = nullptr;  // children added by destroy hooks
  // They become roots first, because with no parent detachFromParent looks for them in roots_.
  for (auto* ch : std::vector<SceneObject*>(o.children_)) {
    roots_.push_back(ch);
    destroyNow(*ch);
  }
  o.expire();
  // Release ownership: swap with the last slot.
  std::size_t slot = o.ownedSlot_;
  std::unique_ptr<SceneObject> dying = std::move(owned_[slot]);
  // With 5 owned objects and slot 1 dying, the object in slot 4 moves to slot 1, its ownedSlot_
  // becomes 1 and the list shrinks to 4.
  if (slot + 1 != owned_.size()) {
    owned_[slot] = std::move(owned_.back());
    owned_[slot]->ownedSlot_ = slot;
  }
  owned_.pop_back();
}

// Components go before objects in each round, and references that have become null by then are
// skipped. Anything still pending after 64 rounds stays queued for the next call.
void World::endOfFrame() {
  // Destruction hooks may destroy more; keep going until nothing is pending.
  for (int round = 0; round < 64; ++round) {
    if (!timedDestroys_.empty()) {
      for (auto& t : timedDestroys_)
        if (t.object && time_.time() + 1e-6 >= t.at) {
          destroy(*t.object);
          t.object.reset();
        }
      std::erase_if(timedDestroys_, [](const Timed& t) { return !t.object; });
    }
    if (pendingObjects_.empty() && pendingComponents_.empty()) break;
    auto comps = std::move(pendingComponents_);
    pendingComponents_.clear();
    for (auto& c : comps)
      if (c) destroyComponentNow(*c);
    auto objs = std::move(pendingObjects_);
    pendingObjects_.clear();
    for (auto& o : objs)
      if (o) destroyNow(*o);
  }
  // With 100 slots, 40 live components trigger the compaction (80 < 100), while 60 do not, as 120
  // is not below 100 and 40 gaps are not over 64.
  if (liveCount_ * 2 < live_.size() || live_.size() - liveCount_ > 64) {
    std::size_t w = 0;
    for (auto* c : live_)
      if (c) {
        c->liveSlot_ = w;
        live_[w++] = c;
      }
    live_.resize(w);
  }
}

void World::runStarts() {
  // The size is read each time round, so components queued by a start hook are started in this
  // same call.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c) continue;  // destroyed before its start
    // A component that is not live now leaves the queue unstarted; makeLive queues it again when
    // it comes back.
    c->queuedForStart_ = false;
    if (c->live_ && !c->started_) {
      c->started_ = true;
      // Content that lacks a need never loads; objects built in code hear of it here.
      if (!c->type_->needs.empty())
        if (std::string lacked = lackedNeeds(*c->type_, *c->object_); !lacked.empty()) c->warnOnce(lacked);
      if (c->type_->hooks & hook::Start) c->onStart();
    }
  }
  startQueue_.clear();
}

template <class F>
void World::pass(std::uint32_t hookBit, F&& call) {
  // The count is fixed up front, so components that go live during the pass wait for the next one.
  // The list is indexed afresh each time because it may grow and move meanwhile.
  const std::size_t n = live_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = live_[i];
    if (c && c->started_ && (c->type_->hooks & hookBit)) call(*c);
  }
}

void World::fixedStep() {
  pass(hook::FixedStep, [](Component& c) { c.onFixedStep(); });
}
void World::update() {
  pass(hook::Update, [](Component& c) { c.onUpdate(); });
}
void World::lateUpdate() {
  pass(hook::LateUpdate, [](Component& c) { c.onLateUpdate(); });
}
void World::lookAt(int layer) {
  pass(hook::LookAt, [layer](Component& c) { c.onLookAt(layer); });
}
// Two passes, so components that report being on top run after all the others.
void World::interfacePass() {
  pass(hook::Interface, [](Component& c) {
    if (!c.interfaceOnTop()) c.onInterface();
  });
  pass(hook::Interface, [](Component& c) {
    if (c.interfaceOnTop()) c.onInterface();
  });
}
void World::appPause(bool paused) {
  pass(hook::AppPause, [paused](Component& c) { c.onAppPause(paused); });
}

void World::walk(const std::function<bool(SceneObject&)>& fn, bool includeInactive) const {
  // Depth first, parents before children. Pushing in reverse makes the first sibling pop first:
  // roots A (children B, C) and D are visited as A, B, C, D.
  std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // Skips the whole subtree, since its children are never pushed.
    if (!includeInactive && !o->activeInHierarchy_) continue;
    if (!fn(*o)) return;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
}

SceneObject* World::find(std::string_view name, bool includeInactive) const {
  SceneObject* found = nullptr;
  walk([&](SceneObject& o) {
    if (o.name_ == name) found = &o;
    // Returning false ends the walk, so the first match in tree order wins.
    return found == nullptr;
  }, includeInactive);
  return found;
}

SceneObject* World::findWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  walk([&](SceneObject& o) {
    if (o.tag_ == tag) found = &o;
    return found == nullptr;
  }, false);
  return found;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  walk([&](SceneObject& o) {
    if (o.tag_ == tag) out.push_back(&o);
    return true;
  }, false);
  return out;
}

void World::forEach(const std::function<void(SceneObject&)>& fn, bool includeInactive) const {
  walk([&](SceneObject& o) {
    fn(o);
    return true;
  }, includeInactive);
}

}  // namespace engine
