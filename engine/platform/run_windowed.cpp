#include "engine/platform/run_windowed.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "engine/render/render_service.h"
#include "engine/runtime/runtime.h"

namespace engine {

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
  GpuReleaseGuard release{render};  // before the window (and its context) goes
  render.quality().frameCap = o.frameCap;
  render.drawInterface = o.drawInterface;
  if (o.onReady) o.onReady(*window, render);

  const bool loaded = o.scene.empty() ? rt.scenes().loadNow(0) : rt.scenes().loadNow(o.scene);
  if (!loaded) {
    std::cerr << "error: the first scene was refused; see the lines above\n";
    return 1;
  }

  const bool screenshotRun = !o.screenshot.empty();
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  auto next = last;
  double elapsed = 0;
  std::filesystem::path lastSaved;
  while (!rt.app().quitRequested() && !window->closeRequested()) {
    window->pumpEvents(&rt, o.onEvent);
    if (rt.app().quitRequested() || window->closeRequested()) break;

    double dt;
    if (screenshotRun) {
      dt = 1.0 / 60.0;
      if (elapsed + dt >= o.screenshotAfter - 1e-9) window->requestCapture(o.screenshot);
    } else {
      const auto now = clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    rt.frame(dt);
    elapsed += dt;
    if (!window->lastCaptureFile().empty() && window->lastCaptureFile() != lastSaved) {
      lastSaved = window->lastCaptureFile();
      rt.log().write("screenshot saved: " + lastSaved.string());
    } else if (!window->captureError().empty() && !screenshotRun) {
      rt.log().write("screenshot failed: " + window->captureError());
    }

    if (screenshotRun && window->lastCapture()) {
      if (!window->captureError().empty()) {
        std::cerr << "error: " << window->captureError() << "\n";
        return 1;
      }
      std::cerr << "screenshot: " << o.screenshot.string() << " (" << window->lastCapture()->width << "x"
                << window->lastCapture()->height << ", after " << elapsed << " s, video driver " << window->videoDriver()
                << ", " << window->glRenderer() << ")\n";
      return 0;
    }
    const int cap = render.quality().frameCap;
    if (!screenshotRun && cap > 0) {
      next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / cap));
      const auto now = clock::now();
      if (next < now - std::chrono::milliseconds(100)) next = now;  // after a hitch, do not race to catch up
      std::this_thread::sleep_until(next);
    }
  }
  return 0;
}

}  // namespace engine
