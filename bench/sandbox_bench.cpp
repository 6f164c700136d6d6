// The sandbox scene as the player sees it: the generated city, both heroes, the walking
// civilians and the minimap, drawn at 1280x720 from the game's own content. Whole frames
// (simulation, render, interface, the GPU wait and the swap) give fps; cpu_ms is the same
// frame without the GPU wait and the swap. Several rounds, medians, because the machine
// may be busy with other work:
//   bench=sandbox_render fps=72.4 draw_calls=41 cpu_ms=4.120 target_fps=60 ok=1
//
// Needs a GL context: SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise
// (SDL_VIDEODRIVER=x11 with DISPLAY set measures through an X server, as the game runs).
#include <epoxy/gl.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/timed_present.h"
#include "engine/platform/window.h"
#include "engine/render/render_service.h"
#include "engine/standard/engine_types.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_service.h"
#include "kits/kit_types.h"

namespace {

using namespace engine;

constexpr double kTargetFps = 60;
constexpr int kWarmFrames = 120;  // the city is built, the mesh baked, the walkers under way
constexpr int kRounds = 7;
constexpr int kFramesPerRound = 90;

std::vector<bench::Figures> measureSandbox() {
  auto window = bench::openWindow("sandbox");

  Registry registry;
  registerEngineTypes(registry);
  kits::registerKitTypes(registry);
  const bench::TempContent& tc = bench::TempContent::get();
  RuntimeOptions o;
  o.contentDir = ROARSTRIKE_CONTENT_DIR;
  o.generatedDir = ROARSTRIKE_GENERATED_DIR;
  o.dataDir = tc.data();
  o.userConfig = tc.data() / "no-user-config.json";
  o.echoLog = false;
  Runtime rt(registry, o);
  if (!rt.ok()) throw std::runtime_error("the content in " + o.contentDir.string() + " cannot be used");
  addStandardServices(rt);

  bench::TimedPresent surface(*window);
  rt.addService(std::make_unique<RenderService>(rt, surface));
  RenderService& render = *rt.service<RenderService>();
  GpuReleaseGuard release{render};
  if (auto* ui = rt.service<UiService>()) {
    ui->loadFonts(*ImGui::GetIO().Fonts);
    ui->setTextures(&render.interfaceTextures());
    render.drawInterface = [ui](ImDrawList& list, Vec2 size) { ui->draw(list, size); };
  }
  if (!rt.scenes().loadNow("sandbox")) throw std::runtime_error("the sandbox scene was refused");

  for (int i = 0; i < kWarmFrames; ++i) rt.frame(1.0 / 60);

  std::vector<double> fps, cpuMs;
  for (int r = 0; r < kRounds; ++r) {
    surface.presentMs = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFramesPerRound; ++i) rt.frame(1.0 / 60);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    fps.push_back(kFramesPerRound * 1000.0 / ms);
    cpuMs.push_back((ms - surface.presentMs) / kFramesPerRound);
  }

  // A frame that drew nothing would look fast.
  const RenderStats& s = render.stats();
  if (s.instances < 100)
    throw std::runtime_error("only " + std::to_string(s.instances) + " instances drawn; the city is not in view");

  bench::Figures f;
  const double medianFps = bench::median(fps);
  f.set("fps", medianFps, 1);
  f.set("draw_calls", s.drawCalls);
  f.set("cpu_ms", bench::median(cpuMs), 3);
  f.set("target_fps", static_cast<int>(kTargetFps));
  f.verdict(medianFps >= kTargetFps);
  return {f};
}

const bench::Registrar reg{{.name = "sandbox_render", .measure = measureSandbox}};

}  // namespace
