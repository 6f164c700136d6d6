#pragma once
// A render surface for the windowed benchmarks: forwards to the window and adds up in
// presentMs the time spent waiting for the GPU and the swap, so a benchmark can tell it
// apart from the CPU's frame. With `state` set it also pauses that benchmark's timer
// around them.
#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/platform/window.h"
#include "engine/render/render_surface.h"

namespace bench {

class TimedPresent final : public engine::RenderSurface {
 public:
  explicit TimedPresent(engine::Window& w) : window_(w) {}
  benchmark::State* state = nullptr;
  double presentMs = 0;
  engine::PixelSize drawableSize() const override { return window_.drawableSize(); }
  void beginInterfaceFrame() override { window_.beginInterfaceFrame(); }
  bool presentAtOnce() const override { return window_.presentAtOnce(); }
  void present() override {
    if (state) state->PauseTiming();
    const auto t0 = std::chrono::steady_clock::now();
    glFinish();
    window_.present();
    presentMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (state) state->ResumeTiming();
  }

 private:
  engine::Window& window_;
};

}  // namespace bench
