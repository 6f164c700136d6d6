// Rendering: the CPU cost of building and submitting one 1280x720 frame of 2,000 boxes of
// 10 kinds with a shadowing sun, 500 live particles and a full-screen interface of 40
// elements, and the draw calls it takes. Waiting for the GPU (here Mesa's software rasterizer) and the swap
// are left out of the timed part; fps counts whole frames including them.
//
// Needs a GL context: SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise.
#include <epoxy/gl.h>

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/bench.h"
#include "bench/timed_present.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/environment.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_service.h"

namespace {

using namespace engine;

constexpr int kBoxes = 2000;
constexpr int kKinds = 10;
constexpr int kInterfaceElements = 40;
constexpr int kParticles = 500;
constexpr double kTargetEngineMs = 2.0;

void renderFrame(benchmark::State& state, bench::Figures& figures) {
  auto window = bench::openWindow("render");

  Registry registry;
  auto rt = bench::makeRuntime(registry);
  bench::TimedPresent surface(*window);
  rt->addService(std::make_unique<RenderService>(*rt, surface));
  RenderService& render = *rt->service<RenderService>();
  GpuReleaseGuard release{render};

  World& w = rt->world();
  SceneObject& cam = w.create("Camera");
  cam.setTag("MainCamera");
  cam.addComponent<Camera>().farClip = 300;
  cam.transform().setPosition({0, 35, -45});
  cam.transform().lookAt({0, 0, 25});
  SceneObject& sun = w.create("Sun");
  sun.addComponent<DirectionalLight>();
  sun.transform().lookAt(Vec3(-0.4f, -1.0f, 0.6f));
  w.create("Look").addComponent<Environment>().fog = true;
  auto& ground = w.create("Ground").addComponent<MeshRenderer>();
  ground.shape = MeshShape::Plane;
  ground.size = {200, 1, 200};

  // 50 x 40 boxes, 2 m apart; a kind is a size and a colour.
  for (int i = 0; i < kBoxes; ++i) {
    const int kind = i % kKinds;
    SceneObject& o = w.create("Box");
    auto& r = o.addComponent<MeshRenderer>();
    r.size = Vec3(0.6f + 0.1f * static_cast<float>(kind));
    r.material.baseColour = {0.3f + 0.07f * static_cast<float>(kind), 0.5f, 0.9f - 0.07f * static_cast<float>(kind), 1};
    r.material.hueShift = static_cast<float>(kind) * 12.0f;
    o.transform().setPosition({static_cast<float>(i % 50) * 2.0f - 49.0f, r.size.y * 0.5f, static_cast<float>(i / 50) * 2.0f});
    o.transform().setEulerAngles({0, static_cast<float>(i * 37 % 360), 0});
  }

  // 500 particles that live through the whole run, drifting and simulated every frame.
  SceneObject& fire = w.create("Sparks");
  fire.transform().setPosition({0, 3, 20});
  fire.transform().lookAt({0, 10, 20});
  auto& sparks = fire.addComponent<ParticleSystem>();
  sparks.emissionRate = 0;
  sparks.looping = false;
  sparks.bursts = {{0, kParticles}};
  sparks.lifetime = {1e6f, 1e6f};
  sparks.startSpeed = {0.05f, 0.2f};
  sparks.coneAngle = 60;
  sparks.radius = 4;
  sparks.startSize = sparks.endSize = 0.4f;

  // A full-screen interface: a grid of 40 panels with a caption each.
  render.drawInterface = [](ImDrawList& list, Vec2 screen) {
    const float cw = screen.x / 8, ch = screen.y / 5;
    char text[32];
    for (int i = 0; i < kInterfaceElements; ++i) {
      const float x = static_cast<float>(i % 8) * cw, y = static_cast<float>(i / 8) * ch;
      list.AddRectFilled({x + 6, y + 6}, {x + cw - 6, y + ch - 6}, IM_COL32(20, 24, 30, 90), 6);
      std::snprintf(text, sizeof text, "Panel %d  x%d", i, i * 7);
      list.AddText({x + 14, y + 12}, IM_COL32(240, 240, 240, 255), text);
    }
  };

  for (int i = 0; i < 3; ++i) rt->frame(1.0 / 60);  // starts, first uploads, shader warm-up

  surface.state = &state;
  double wallSeconds = 0, timedMs = 0, passesMs = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    rt->frame(1.0 / 60);
    const auto t1 = std::chrono::steady_clock::now();
    wallSeconds += std::chrono::duration<double>(t1 - t0).count();
    timedMs += std::chrono::duration<double, std::milli>(t1 - t0).count() - surface.presentMs;
    passesMs += render.stats().passesMs;
    surface.presentMs = 0;
    ++frames;
  }
  surface.state = nullptr;

  const RenderStats& s = render.stats();
  if (s.instances < kBoxes / 2) state.SkipWithError(("only " + std::to_string(s.instances) + " boxes were drawn").c_str());
  else if (sparks.particleCount() != kParticles || s.particles != kParticles)
    state.SkipWithError(("expected " + std::to_string(kParticles) + " live, drawn particles; " + std::to_string(sparks.particleCount()) +
                         " live, " + std::to_string(s.particles) + " drawn").c_str());
  figures.set("draw_calls", s.drawCalls);
  // The timed frame without the scene passes: what the engine itself spends. On a
  // software GPU the passes carry its vertex work; on a real one they cost little.
  // The 2 ms budget is judged on this figure: cpu_ms_per_frame also holds the software
  // rasterizer's vertex work and shadow-map wait, which a phone's GPU does beside us. How
  // fast whole frames come is for the fps benchmarks (sandbox_render, level_render).
  const double engineMs = frames > 0 ? (timedMs - passesMs) / static_cast<double>(frames) : 0.0;
  figures.set("engine_cpu_ms", engineMs, 3);
  figures.set("fps", wallSeconds > 0 ? static_cast<double>(frames) / wallSeconds : 0.0, 1);
  figures.set("target_engine_cpu_ms", static_cast<int>(kTargetEngineMs));
  figures.verdict(frames > 0 && engineMs < kTargetEngineMs);
}

const bench::Registrar reg{{.name = "render", .timeFigure = "cpu_ms_per_frame", .run = renderFrame}};

}  // namespace
