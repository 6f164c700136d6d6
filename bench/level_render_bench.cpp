// The busiest level as the player sees it: the level benchmark's setup (bench/level_setup.h)
// drawn at 1280x720 in a window, the camera following the hero, the HUD and the minimap
// up. Whole frames (simulation, render, interface, the GPU wait and the swap) give fps;
// cpu_ms is the same frame without the GPU wait and the swap. Several rounds, medians,
// because the machine may be busy with other work. Two lines, as the level benchmark's:
// `level_render` with every civilian and prop live, `level_render_culled` as shipped:
//   bench=level_render group=8 fps=64.5 draw_calls=24 cpu_ms=8.409 instances=127
//     shadow_casters=207 shadow_draw_calls=7 interface_draw_calls=1 triangles=16458
//     shadow_triangles=7616 build_ms=0.286 passes_ms=3.716 shadow_ms=0.569 canvas_ms=0.035
//     interface_ms=0.293 target_fps=60 target_draw_calls=100 ok=1
// draw_calls is the most any measured frame took; the counts after it are the last
// frame's. Parts of cpu_ms: build_ms (culling, bucketing, the instance upload), passes_ms
// (issuing the scene's passes, where a software GPU does its vertex work and waits for
// the shadow map it samples), shadow_ms (the shadow pass within it), canvas_ms (the HUD's
// elements into ImGui's lists) and interface_ms (issuing ImGui's draw data: HUD and
// minimap). The rest is the simulation. work_ms is the CPU time of every thread of the
// process per frame, the software GPU's included: the frame's whole work, which a machine
// busy with other jobs inflates far less than it does the frame's length.
//
// `level_render_low` is the first at the low look (Options → Look: Low), the weak
// device's setting. scale= is the 3D scene's scale where the dynamic resolution settled.
//
// Needs a GL context: SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise.
// ROARSTRIKE_BENCH_SHOT=FILE.png saves the last frame measured, to look at.
// ROARSTRIKE_BENCH_QUALITY="scale=0.85 shadows=0 low=1" overrides the options' quality
// for trying out what a change is worth (scale=auto for the dynamic resolution).
#include <epoxy/gl.h>

#include <imgui.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/timed_present.h"
#include "bench/level_setup.h"
#include "engine/platform/window.h"
#include "engine/render/render_service.h"
#include "engine/ui/ui_service.h"
#include "game/flow/enemy_groups.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"

namespace {

using namespace engine;

constexpr double kStep = 1.0 / 60;
constexpr double kTargetFps = 60;
constexpr int kTargetDrawCalls = 100;
constexpr int kWarmFrames = 240;  // as the level benchmark: the group closing in on the hero
constexpr int kRounds = 7;
constexpr int kFramesPerRound = 90;

// ROARSTRIKE_BENCH_QUALITY's words onto `q`; a word it does not know stops the run.
void overrideQuality(RenderQuality& q) {
  const char* text = std::getenv("ROARSTRIKE_BENCH_QUALITY");
  if (!text) return;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    const auto eq = word.find('=');
    const std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
    if (key == "scale" && value == "auto") q.dynamicResolution = true;
    else if (key == "scale") q.dynamicResolution = false, q.resolutionScale = std::stof(value);
    else if (key == "shadows") q.shadows = value == "1";
    else if (key == "low") q.lowLook = value == "1";
    else throw std::runtime_error("ROARSTRIKE_BENCH_QUALITY: '" + word + "' is not scale=, shadows= or low=");
  }
}

bench::Figures measureLevelRender(bool everyoneLive, bool lowLook) {
  auto window = bench::openWindow("level_render");
  auto run = bench::makeLevelRuntime(everyoneLive ? "level_render" : "level_render_culled");
  Runtime& rt = *run->rt;

  bench::TimedPresent surface(*window);
  rt.addService(std::make_unique<RenderService>(rt, surface));
  RenderService& render = *rt.service<RenderService>();
  GpuReleaseGuard release{render};
  auto* ui = rt.service<UiService>();
  if (!ui) throw std::runtime_error("the runtime has no interface service");
  ui->loadFonts(*ImGui::GetIO().Fonts);
  ui->setTextures(&render.interfaceTextures());
  double canvasMs = 0;  // the HUD's elements into ImGui's lists (the minimap draws later, in its own pass)
  render.drawInterface = [ui, &canvasMs](ImDrawList& list, Vec2 size) {
    const auto t0 = std::chrono::steady_clock::now();
    ui->draw(list, size);
    canvasMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };

  bench::startBusiestLevel(*run);
  // The options are applied by now, once: what is set after them stays.
  if (lowLook) render.quality().lowLook = true;
  overrideQuality(render.quality());
  if (everyoneLive)
    for (auto* cull : rt.world().findAll<game::cullChilds>(true)) cull->cullDistance = 1e6f;
  auto keepClock = [&] {
    // The clock would end the level mid-run; the fight is what is measured.
    if (auto* rec = run->objective->current()) rec->timeRemaining = rec->maxTime;
  };
  for (int i = 0; i < kWarmFrames; ++i) {
    keepClock();
    rt.frame(kStep);
  }

  std::vector<double> fps, cpuMs, workMs, buildMs, passesMs, shadowMs, interfaceMs, canvas;
  auto processCpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  };
  int maxDrawCalls = 0;
  for (int r = 0; r < kRounds; ++r) {
    surface.presentMs = 0;
    canvasMs = 0;
    double build = 0, passes = 0, shadow = 0, imgui = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const double work0 = processCpuMs();
    for (int i = 0; i < kFramesPerRound; ++i) {
      keepClock();
      if (r == kRounds - 1 && i == kFramesPerRound - 1)
        if (const char* shot = std::getenv("ROARSTRIKE_BENCH_SHOT"); shot && *shot)
          window->requestCapture(lowLook ? std::string(shot) + ".low.png" : everyoneLive ? shot : std::string(shot) + ".culled.png");
      rt.frame(kStep);
      build += render.stats().buildMs;
      passes += render.stats().passesMs;
      shadow += render.stats().shadowMs;
      imgui += render.stats().interfaceMs;
      maxDrawCalls = std::max(maxDrawCalls, render.stats().drawCalls);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    workMs.push_back((processCpuMs() - work0) / kFramesPerRound);
    fps.push_back(kFramesPerRound * 1000.0 / ms);
    cpuMs.push_back((ms - surface.presentMs) / kFramesPerRound);
    buildMs.push_back(build / kFramesPerRound);
    passesMs.push_back(passes / kFramesPerRound);
    shadowMs.push_back(shadow / kFramesPerRound);
    interfaceMs.push_back(imgui / kFramesPerRound);
    canvas.push_back(canvasMs / kFramesPerRound);
  }
  // A level that ended (won, lost, paused) or a frame that drew nothing would look fast.
  const auto* flow = run->ui;
  if (flow->lost || flow->win || flow->paused)
    throw std::runtime_error(std::string("the level stopped during the run: ") +
                             (flow->lost ? "lost" : flow->win ? "won" : "paused"));
  const RenderStats& s = render.stats();
  if (s.instances < 20)
    throw std::runtime_error("only " + std::to_string(s.instances) + " instances drawn; the city is not in view");
  if (s.interfaceDrawCalls == 0) throw std::runtime_error("no interface was drawn");

  bench::Figures f;
  const double medianFps = bench::median(fps);
  f.set("group", run->level + 1);
  f.setText("gl", window->gles() ? "es" : "desktop");
  f.set("fps", medianFps, 1);
  f.set("draw_calls", maxDrawCalls);  // the most any measured frame took
  f.set("cpu_ms", bench::median(cpuMs), 3);
  f.set("work_ms", bench::median(workMs), 3);
  f.set("instances", s.instances);
  f.set("shadow_casters", s.shadowCasters);
  f.set("shadow_draw_calls", s.shadowDrawCalls);
  f.set("interface_draw_calls", s.interfaceDrawCalls);
  f.set("triangles", static_cast<std::int64_t>(s.triangles));
  f.set("shadow_triangles", static_cast<std::int64_t>(s.shadowTriangles));
  f.set("build_ms", bench::median(buildMs), 3);
  f.set("passes_ms", bench::median(passesMs), 3);
  f.set("shadow_ms", bench::median(shadowMs), 3);
  f.set("canvas_ms", bench::median(canvas), 3);
  f.set("interface_ms", bench::median(interfaceMs), 3);
  f.set("scale", s.resolutionScale, 2);  // of the 3D scene, where the dynamic resolution settled
  f.set("low_look", render.quality().lowLook ? 1 : 0);
  f.set("target_fps", static_cast<int>(kTargetFps));
  f.set("target_draw_calls", kTargetDrawCalls);
  f.verdict(medianFps >= kTargetFps && maxDrawCalls < kTargetDrawCalls);
  return f;
}

const bench::Registrar reg{{.name = "level_render", .measure = [] { return std::vector{measureLevelRender(true, false)}; }}};
const bench::Registrar regCulled{
    {.name = "level_render_culled", .measure = [] { return std::vector{measureLevelRender(false, false)}; }}};
const bench::Registrar regLow{
    {.name = "level_render_low", .measure = [] { return std::vector{measureLevelRender(true, true)}; }}};

}  // namespace
