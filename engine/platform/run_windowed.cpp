/*
 * Opens a window, adds a render service bound to it to the runtime, and runs frames. After that
 * shared set-up, control goes one of two ways: a caller's drive callback steps frames itself
 * through DrivenFrames and its result is returned, or the built-in loop loads a scene and runs
 * until a stop is requested. The loop takes its time steps from the steady clock, or fixed ones
 * for a screenshot run. Either way, window events are pumped before the runtime's frame.
 */
#include "engine/platform/run_windowed.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "engine/render/render_service.h"
#include "engine/runtime/runtime.h"

namespace engine {

namespace {

// Logs each finished F12 capture once: saved, or why not.
class CaptureReport {
 public:
  // Starts from the window's current count, so captures finished earlier are not reported.
  explicit CaptureReport(const Window& w) : seen_(w.captureCount()) {}
  void update(Runtime& rt, const Window& w) {
    if (w.captureCount() == seen_) return;
    seen_ = w.captureCount();
    if (!w.captureError().empty()) rt.log().write("screenshot failed: " + w.captureError());
    else if (!w.lastCaptureFile().empty()) rt.log().write("screenshot saved: " + w.lastCaptureFile().string());
  }

 private:
  std::uint64_t seen_;
};

class DrivenFrames final : public WindowedFrames {
 public:
  DrivenFrames(Runtime& rt, Window& w, const WindowOptions& o) : rt_(rt), window_(w), options_(o), report_(w) {}

  void frame(double dt) override {
    window_.pumpEvents(nullptr, options_.onEvent);
    rt_.frame(dt);
    report_.update(rt_, window_);
  }
  bool closed() const override { return window_.closeRequested(); }
  // An empty string means success; otherwise it is the reason. It needs the frame keeping that
  // runWindowed turns on around the drive callback.
  std::string saveLastFrame(const std::filesystem::path& file) override {
    const std::optional<Image> picture = window_.keptFrame();
    if (!picture) return "no frame has been drawn yet; run a frame before the screenshot";
    std::string error;
    if (!writePng(file, *picture, error)) return error;
    rt_.log().write("screenshot saved: " + file.string());
    return "";
  }

 private:
  Runtime& rt_;
  Window& window_;
  const WindowOptions& options_;
  CaptureReport report_;
};

}  // namespace

int runWindowed(Runtime& rt, const WindowOptions& o) {
  std::string error;
  std::unique_ptr<Window> window = Window::open(o, error);
  if (!window) {
    std::cerr << "error: " << error << "\n";
    return 1;
  }
  window->screenshotFolder = o.screenshotFolder.empty() ? rt.prefs().directory() / "screenshots" : o.screenshotFolder;
  if (rt.service<RenderService>()) {
    std::cerr << "error: the runtime already has a render service; runWindowed adds its own\n";
    return 1;
  }
  rt.addService(std::make_unique<RenderService>(rt, *window));
  RenderService& render = *rt.service<RenderService>();
  // Declared after `window`, so it is destroyed first on every return below, the early ones
  // included.
  GpuReleaseGuard release{render};  // before the window (and its context) goes
  render.quality().frameCap = o.frameCap;
  render.drawInterface = o.drawInterface;
  // Runs after the options are applied, so the callback can override them, and before any scene is
  // loaded here.
  if (o.onReady) o.onReady(*window, render);

  // No scene is loaded on this path.
  if (o.drive) {
    window->keepFrames(true);
    DrivenFrames frames(rt, *window, o);
    const int code = o.drive(frames);
    window->keepFrames(false);
    return code;
  }

  const bool loaded = o.scene.empty() ? rt.scenes().loadNow(0) : rt.scenes().loadNow(o.scene);
  if (!loaded) {
    std::cerr << "error: the first scene was refused; see the lines above\n";
    return 1;
  }

  const bool screenshotRun = !o.screenshot.empty();
  using clock = std::chrono::steady_clock;
  // Taken after the scene load, so the first step does not include the loading time.
  auto last = clock::now();
  auto next = last;
  double elapsed = 0;
  CaptureReport report(*window);
  auto stop = [&] {
    return rt.app().quitRequested() || window->closeRequested() || (o.stopRequested && o.stopRequested());
  };
  while (!stop()) {
    window->pumpEvents(&rt, o.onEvent);
    if (o.afterEvents) o.afterEvents();
    // Pumping events or the callback may have asked to stop; this saves running one more frame.
    if (stop()) break;

    double dt;
    if (screenshotRun) {
      dt = 1.0 / 60.0;
      // With screenshotAfter 0.5 the request first goes out before the 30th frame (29/60 + 1/60);
      // the 1e-9 absorbs rounding in the summed steps.
      if (elapsed + dt >= o.screenshotAfter - 1e-9) window->requestCapture(o.screenshot);
    } else {
      const auto now = clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    rt.frame(dt);
    elapsed += dt;

    if (screenshotRun && window->lastCapture()) {
      if (!window->captureError().empty()) {
        std::cerr << "error: " << window->captureError() << "\n";
        return 1;
      }
      rt.log().write("screenshot saved: " + o.screenshot.string());
      std::cerr << "screenshot: " << o.screenshot.string() << " (" << window->lastCapture()->width << "x"
                << window->lastCapture()->height << ", after " << elapsed << " s, video driver " << window->videoDriver()
                << ", " << window->glRenderer() << ", " << window->glVersion() << ")\n";
      return 0;
    }
    report.update(rt, *window);
    const int cap = render.quality().frameCap;
    if (!screenshotRun && cap > 0) {
      // The deadline advances from the previous deadline, not from now, so small oversleeps do not
      // add up. At a cap of 50, a frame 40 ms late is made up by skipping waits; one over 100 ms
      // late restarts the schedule.
      next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / cap));
      const auto now = clock::now();
      if (next < now - std::chrono::milliseconds(100)) next = now;  // after a hitch, do not race to catch up
      // A frame held back for the next one's start is shown before the wait, not after it.
      if (next > now) render.showHeldFrame();
      std::this_thread::sleep_until(next);
    }
  }
  return 0;
}

}  // namespace engine
