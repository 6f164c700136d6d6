/*
 * Checks that a subscription lasts as long as its token: subscribe hands out a Subscription, raise
 * calls the handlers still held in the order they joined, and reset or destruction ends one.
 * Handlers record their calls in locals, which are compared afterwards. Later cases change
 * subscriptions during a raise, let a token outlive its event and keep two worlds' events apart.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace {

TEST(Event, HandlersRunInOrderUntilTheirTokenGoes) {
  engine::Event<int> e;
  std::vector<std::string> calls;
  engine::Subscription a = e.subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
  std::optional<engine::Subscription> b = e.subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
  e.raise(1);
  b.reset();  // the token is destroyed
  e.raise(2);
  // The move carries the subscription along: "a3" still arrives once, and resetting the new holder
  // ends it.
  engine::Subscription moved = std::move(a);
  e.raise(3);
  moved.reset();
  e.raise(4);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
  EXPECT_EQ(e.subscribers(), 0u);
}

// A handler that tears down another subscriber (a death that removes a component) or
// adds one while the event is raised.
TEST(Event, HandlersMayEndAndBeginSubscriptionsWhileRaised) {
  engine::Event<> e;
  std::vector<std::string> calls;
  std::optional<engine::Subscription> second, late;
  engine::Subscription first = e.subscribe([&] {
    calls.push_back("first");
    second.reset();
    // A handler added during a raise first runs in the next one. The guard keeps the second raise
    // from replacing the token.
    if (!late) late = e.subscribe([&] { calls.push_back("late"); });
  });
  second = e.subscribe([&] { calls.push_back("second"); });
  e.raise();
  e.raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));

  engine::Subscription self;
  // The handler drops its own token and then still uses a capture, so the callable must survive
  // until it returns.
  self = e.subscribe([&] { self.reset(); calls.push_back("once"); });
  calls.clear();
  e.raise();
  e.raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "late", "once", "first", "late"}));
}

TEST(Event, TokensMayOutliveTheirEventAndEachWorldHasItsOwn) {
  engine::Subscription kept;
  {
    engine::Event<int> gone;
    kept = gone.subscribe([](int) {});
  }
  kept.reset();  // nothing to end: no crash
  EXPECT_FALSE(kept.active());

  engine::Log log;
  log.setEcho(false);
  engine::Time time;
  engine::World one(log, time), two(log, time);
  struct Hit {
    int amount;
  };
  int heard = 0;
  engine::Subscription s = one.events<Hit>().subscribe([&](const Hit& h) { heard += h.amount; });
  one.events<Hit>().raise({3});
  two.events<Hit>().raise({5});
  EXPECT_EQ(heard, 3);
}

}  // namespace
