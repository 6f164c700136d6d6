#pragma once
// Timed sequences: C++20 coroutines owned by a component and resumed by the
// world's scheduler once per frame, after the frame update.
//
//   Sequence Foo::blink() {
//     co_await wait(0.5f);          // game seconds, scaled by the time scale
//     co_await nextFrame();
//     co_await waitUntil([this] { return ready; });  // tested once per frame
//   }
//   startSequence("blink", blink());  // runs to its first wait at once
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct SequenceRecord;

class Sequence {
 public:
  struct promise_type {
    SequenceRecord* record = nullptr;
    std::exception_ptr error;
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Sequence() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }

 private:
  explicit Sequence(Handle h) : h_(h) {}
  Handle h_{};
};

enum class WaitKind { None, Seconds, Frame, Until };

namespace detail {
void setWait(SequenceRecord&, WaitKind, double seconds, std::function<bool()> until);
}

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const { detail::setWait(*h.promise().record, WaitKind::Seconds, seconds, {}); }
  void await_resume() const noexcept {}
};
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const { detail::setWait(*h.promise().record, WaitKind::Frame, 0, {}); }
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) { detail::setWait(*h.promise().record, WaitKind::Until, 0, std::move(condition)); }
  void await_resume() const noexcept {}
};

// Resumes in the first frame whose game time is at least `seconds` past now.
inline WaitSeconds wait(double seconds) { return {seconds}; }
// Resumes in the next frame.
inline WaitFrame nextFrame() { return {}; }
// Tested once per frame, from the next frame on; resumes in the first frame it holds.
// g++ 12 destroys a lambda that is a temporary of a co_await expression twice: a lambda
// that captures anything but pointers and numbers (a Ref, a string) is named first,
//   auto ready = [target] { ... };  co_await waitUntil(ready);
inline WaitUntil waitUntil(std::function<bool()> condition) { return {std::move(condition)}; }

}  // namespace engine
