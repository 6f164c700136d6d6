#pragma once
// Weak references to scene objects and components: a Ref reads as null once its
// target is destroyed, so holders never see a dangling pointer.
#include <memory>

namespace engine {

class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

 protected:
  ~Tracked() { expire(); }
  // Called by the owner when the target stops existing for the game (end-of-frame destruction).
  void expire() {
    if (slot_) *slot_ = nullptr;
  }

 private:
  template <class T>
  friend class Ref;
  const std::shared_ptr<Tracked*>& slot() const {
    if (!slot_) slot_ = std::make_shared<Tracked*>(const_cast<Tracked*>(this));
    return slot_;
  }
  mutable std::shared_ptr<Tracked*> slot_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit on purpose, like a pointer
    if (target) {
      slot_ = static_cast<const Tracked*>(target)->slot();
      ptr_ = target;
    }
  }
  T* get() const { return slot_ && *slot_ ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { slot_.reset(); ptr_ = nullptr; }

 private:
  std::shared_ptr<Tracked*> slot_;
  T* ptr_ = nullptr;  // kept typed so multiple inheritance casts stay right
};

}  // namespace engine
