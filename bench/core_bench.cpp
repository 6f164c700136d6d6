// Core: the cost of a frame itself, with behaviours that do next to nothing.
#include <cstdint>
#include <string>

#include "bench/bench.h"

namespace {

constexpr int kObjects = 10000;
constexpr int kSequences = 1000;
constexpr int kWarmFrames = 2;  // the first frames run the start queue

// So cheap that what the frame costs is the engine's own passes.
struct Ticker : engine::Component {
  std::int64_t ticks = 0;
  bool released = false;  // never set: the waitUntil sequences stay parked

  void onUpdate() override { ++ticks; }
  engine::Sequence sleep() { co_await engine::wait(1e9); }
  engine::Sequence hold() {
    co_await engine::waitUntil([this] { return released; });
  }
};

void frame10k(benchmark::State& state, bench::Figures& figures) {
  engine::Registry registry;
  auto rt = bench::makeRuntime(registry);
  std::vector<Ticker*> tickers;
  tickers.reserve(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    Ticker& t = rt->world().create("Ticker " + std::to_string(i)).addComponent<Ticker>();
    if (i < kSequences) t.startSequence(i % 2 ? t.sleep() : t.hold());
    tickers.push_back(&t);
  }
  for (int i = 0; i < kWarmFrames; ++i) rt->frame(1.0 / 60);

  figures.set("objects", kObjects);
  figures.set("sequences", static_cast<std::int64_t>(rt->world().scheduler().runningCount()));

  for (auto _ : state) rt->frame(1.0 / 60);

  // A frame that skipped its behaviours would look fast; make sure it did the work.
  std::int64_t ticks = 0;
  for (auto* t : tickers) ticks += t->ticks;
  const std::int64_t expected = static_cast<std::int64_t>(kObjects) * (kWarmFrames + state.iterations());
  if (ticks != expected)
    state.SkipWithError(("onUpdate ran " + std::to_string(ticks) + " times, expected " + std::to_string(expected)).c_str());
  else if (rt->world().scheduler().runningCount() != kSequences)
    state.SkipWithError("a waiting sequence ended early");
}

const bench::Registrar frame{{.name = "frame_10k", .timeFigure = "ms_per_frame", .targetMs = 0.5, .run = frame10k}};

}  // namespace
