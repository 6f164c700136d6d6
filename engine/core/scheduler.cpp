/*
 * Drives coroutines and delayed calls, both tied to the component that owns them. start() runs a
 * sequence at once; each wait records its condition through setWait(), and run() resumes the
 * sequence in a later frame when that holds. Ended or cancelled entries are only marked, and
 * compact() erases them at the end of run(), so indexes stay valid while game code runs. The
 * owner's two counters must match its entries that have not ended.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace engine {

namespace detail {
// Runs while the coroutine suspends. The frame stamp keeps run() from resuming it in the same
// frame; a 0.5 s wait begun at time 2.0 gets resumeAt 2.5.
void setWait(SequenceRecord& r, WaitKind kind, double seconds, std::function<bool()> until) {
  r.kind = kind;
  r.waitFrame = r.time->frameCount();
  r.resumeAt = r.time->time() + seconds;
  r.until = std::move(until);
}
}  // namespace detail

namespace {
// Game time is a sum of float steps; a wait of exactly n steps must not slip a frame.
constexpr double kTimeSlack = 1e-6;
}

Scheduler::~Scheduler() {
  for (auto& r : records_)
    if (r->handle) r->handle.destroy();
}

SequenceId Scheduler::start(Component& owner, std::string name, Sequence s) {
  auto rec = std::make_unique<SequenceRecord>();
  rec->owner = &owner;
  rec->name = std::move(name);
  rec->id = nextId_++;
  rec->handle = s.release();
  rec->time = &time_;
  if (!rec->handle) return 0;
  // Must be set before the first resume, because each wait reaches its record through the promise.
  rec->handle.promise().record = rec.get();
  // Records are held by pointer, so this reference survives if the sequence starts others and
  // records_ grows.
  SequenceRecord& r = *rec;
  records_.push_back(std::move(rec));
  ++owner.sequences_;
  resume(r);
  return r.handle ? r.id : 0;
}

void Scheduler::resume(SequenceRecord& r) {
  // While this is set, finish() only marks the record, since a coroutine's frame must not be
  // destroyed while it executes.
  r.running = true;
  r.kind = WaitKind::None;
  r.handle.resume();
  r.running = false;
  // The promise stored the exception; it is rethrown here only to read its text. Anything not
  // derived from std::exception is logged as "unknown error".
  if (auto err = r.handle.promise().error) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    log_.write("sequence '" + r.name + "' on '" + r.owner->object().name() + "' failed: " + what);
    r.stopped = true;
  }
  // The final suspend keeps a completed coroutine's frame alive, so it has to be destroyed
  // explicitly.
  if (r.stopped || r.handle.done()) finish(r);
}

// Ends a sequence. A running one (stopping itself) ends when it next suspends.
void Scheduler::finish(SequenceRecord& r) {
  if (!r.handle) return;
  r.stopped = true;
  if (r.running) return;
  r.handle.destroy();
  r.handle = {};
  r.until = nullptr;
  --r.owner->sequences_;
  dirty_ = true;
}

void Scheduler::stop(Component& owner, std::string_view name) {
  for (std::size_t i = 0; i < records_.size() && owner.sequences_; ++i) {
    auto& r = *records_[i];
    if (r.owner == &owner && r.handle && r.name == name) finish(r);
  }
}

void Scheduler::stop(SequenceId id) {
  for (auto& r : records_)
    if (r->id == id && r->handle) finish(*r);
}

void Scheduler::stopAll(Component& owner) {
  for (std::size_t i = 0; i < records_.size() && owner.sequences_; ++i) {
    auto& r = *records_[i];
    if (r.owner == &owner && r.handle) finish(r);
  }
}

// A sequence that stopped itself but has not yet suspended is not counted.
int Scheduler::running(const Component& owner, std::string_view name) const {
  int n = 0;
  for (auto& r : records_)
    if (r->owner == &owner && r->handle && !r->stopped && r->name == name) ++n;
  return n;
}

std::size_t Scheduler::runningCount() const {
  std::size_t n = 0;
  for (auto& r : records_)
    if (r->handle && !r->stopped) ++n;
  return n;
}

void Scheduler::invoke(Component& owner, std::string method, double delay, std::optional<int> arg) {
  // A negative delay counts as zero, and the frame stamp makes the next frame the earliest for any
  // call.
  invocations_.push_back({&owner, std::move(method), time_.time() + std::max(0.0, delay), time_.frameCount(), arg});
  ++owner.invocations_;
}

void Scheduler::cancelInvoke(Component& owner, std::string_view method) {
  for (auto& inv : invocations_)
    if (!inv.cancelled && inv.owner == &owner && (method.empty() || inv.method == method)) {
      // Marked, not erased, because this can be called from a method that run() is invoking.
      inv.cancelled = true;
      --owner.invocations_;
    }
}

bool Scheduler::isInvoking(const Component& owner, std::string_view method) const {
  for (auto& inv : invocations_)
    if (!inv.cancelled && inv.owner == &owner && (method.empty() || inv.method == method)) return true;
  return false;
}

// Must come before the component is destroyed: entries hold a plain pointer to it, and ending them
// writes to its counters.
void Scheduler::forget(Component& owner) {
  stopAll(owner);
  cancelInvoke(owner, {});
}

void Scheduler::run() {
  const std::uint64_t frame = time_.frameCount();
  const double now = time_.time();
  // Sequences started during this pass begin waiting from the next frame.
  const std::size_t n = records_.size();
  for (std::size_t i = 0; i < n; ++i) {
    SequenceRecord& r = *records_[i];
    if (!r.handle || r.stopped || r.running || r.waitFrame >= frame) continue;
    bool due = false;
    switch (r.kind) {
      // A wait due at 2.5 still resumes when the summed time is 2.4999995, as the slack lifts it
      // past 2.5.
      case WaitKind::Seconds: due = now + kTimeSlack >= r.resumeAt; break;
      case WaitKind::Frame: due = true; break;
      case WaitKind::Until: due = !r.until || r.until(); break;
      case WaitKind::None: due = false; break;
    }
    // The condition is game code and may have ended the sequence, so its state is tested again.
    if (due && r.handle && !r.stopped) resume(r);
  }

  // Counted after the sequences ran, so calls they queued are in range, but their frame stamp
  // holds them back until the next frame.
  const std::size_t m = invocations_.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (invocations_[i].cancelled || invocations_[i].frame >= frame || now + kTimeSlack < invocations_[i].at) continue;
    // Marked before the call, so isInvoking() no longer reports it inside the method and a cancel
    // there cannot lower the count twice.
    invocations_[i].cancelled = true;
    Component* owner = invocations_[i].owner;
    --owner->invocations_;
    std::string method = invocations_[i].method;  // the call may add invocations
    std::optional<int> arg = invocations_[i].arg;
    if (!owner->attached() || owner->object().destroyPending()) continue;
    // An unknown method name is ignored silently, and a missing argument is passed as 0.
    if (const MethodInfo* mi = owner->type().findMethod(method)) mi->call(owner->type().self(owner), arg.value_or(0));
  }
  compact();
}

void Scheduler::compact() {
  if (dirty_) {
    std::erase_if(records_, [](const std::unique_ptr<SequenceRecord>& r) { return !r->handle; });
    dirty_ = false;
  }
  std::erase_if(invocations_, [](const Invocation& i) { return i.cancelled; });
}

}  // namespace engine
