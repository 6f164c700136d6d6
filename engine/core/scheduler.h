#pragma once
// Runs the timed sequences and delayed calls of every component, once per frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/sequence.h"

namespace engine {

class Component;
class Log;
class Time;

using SequenceId = std::uint64_t;

struct SequenceRecord {
  Component* owner = nullptr;
  std::string name;
  SequenceId id = 0;
  Sequence::Handle handle{};
  WaitKind kind = WaitKind::None;
  double resumeAt = 0;
  std::uint64_t waitFrame = 0;
  std::function<bool()> until;
  const Time* time = nullptr;
  bool running = false;
  bool stopped = false;
};

class Scheduler {
 public:
  Scheduler(Log& log, const Time& time) : log_(log), time_(time) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the sequence to its first wait inside this call. Returns 0 when it ended there.
  SequenceId start(Component& owner, std::string name, Sequence s);
  void stop(Component& owner, std::string_view name);
  void stop(SequenceId id);
  void stopAll(Component& owner);
  int running(const Component& owner, std::string_view name) const;
  std::size_t runningCount() const;

  void invoke(Component& owner, std::string method, double delay, std::optional<int> arg);
  void cancelInvoke(Component& owner, std::string_view method);  // empty: all of owner's
  bool isInvoking(const Component& owner, std::string_view method) const;

  // Everything of a component that is going away.
  void forget(Component& owner);

  // Once per frame: resumes due sequences, then makes due delayed calls.
  void run();

 private:
  struct Invocation {
    Component* owner;
    std::string method;
    double at;
    std::uint64_t frame;
    std::optional<int> arg;
    bool cancelled = false;
  };
  void resume(SequenceRecord& r);
  void finish(SequenceRecord& r);
  void compact();

  Log& log_;
  const Time& time_;
  std::vector<std::unique_ptr<SequenceRecord>> records_;
  std::vector<Invocation> invocations_;
  SequenceId nextId_ = 1;
  bool dirty_ = false;
};

}  // namespace engine
