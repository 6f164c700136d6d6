#pragma once
// Events: whoever raises one calls its handlers in the order they subscribed. A
// subscription lasts as long as its token: a component keeps the token as a member, so
// being destroyed unsubscribes it. A handler may end any subscription, its own included,
// while the event is being raised; one that ended is not called again, one that began
// meanwhile is called from the next raise on. Tokens may outlive their event.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
  Subscription(Subscription&& o) noexcept : end_(std::exchange(o.end_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      end_ = std::exchange(o.end_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  void reset() {
    if (auto end = std::exchange(end_, nullptr)) end();
  }
  bool active() const { return static_cast<bool>(end_); }

 private:
  std::function<void()> end_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;  // a copy would share the subscribers
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription subscribe(Handler handler) {
    const std::uint64_t id = next_++;
    slots_->push_back({id, std::make_shared<Handler>(std::move(handler))});
    std::weak_ptr<Slots> slots = slots_;
    return Subscription([slots, id] {
      if (auto s = slots.lock()) std::erase_if(*s, [id](const Slot& slot) { return slot.id == id; });
    });
  }

  void raise(Args... args) const {
    // A copy of who is subscribed now; each is looked up again before its call, so one
    // that ended meanwhile is skipped.
    const Slots now = *slots_;
    for (const Slot& slot : now) {
      const bool still = std::any_of(slots_->begin(), slots_->end(), [&](const Slot& s) { return s.id == slot.id; });
      if (still) (*slot.handler)(args...);
    }
  }

  std::size_t subscribers() const { return slots_->size(); }

 private:
  struct Slot {
    std::uint64_t id;
    std::shared_ptr<Handler> handler;  // shared so the copy in raise keeps it alive
  };
  using Slots = std::vector<Slot>;
  std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
  std::uint64_t next_ = 0;
};

}  // namespace engine
