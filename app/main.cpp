// The game's entry point: options, the runtime, and one of: validation, a scripted
// session, or the game itself.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "app/options.h"
#include <SDL.h>
#include <imgui.h>

#include "engine/automation/script.h"
#include "engine/input/keys.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/run_windowed.h"
#include "engine/render/render_service.h"
#include "engine/ui/ui_service.h"
#include "engine/runtime/engine_types.h"
#include "engine/runtime/runtime.h"
#include "game/flow/reset_progress.h"
#include "game/game_services.h"
#include "game/game_types.h"
#include "kits/camera/orbit_camera.h"
#include "kits/kit_types.h"

namespace {

std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

std::string contentDir(const app::Options& o) {
  if (!o.contentDir.empty()) return o.contentDir;
  if (const char* env = std::getenv("ROARSTRIKE_CONTENT"); env && *env) return env;
  return ROARSTRIKE_CONTENT_DIR;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

int validate(engine::Runtime& rt) {
  std::vector<std::string> errors = rt.startupErrors();
  if (rt.ok()) rt.content().validateAll(errors);
  for (auto& e : errors) std::cerr << e << "\n";
  if (!errors.empty()) {
    std::cerr << "validate: " << errors.size() << " fault" << (errors.size() == 1 ? "" : "s") << " in "
              << rt.content().root().string() << "\n";
    return 1;
  }
  std::cout << "validate: all content in " << rt.content().root().string() << " is sound\n";
  return 0;
}

int script(engine::Runtime& rt, const app::Options& o) {
  std::string text;
  if (!readFile(o.script, text)) {
    std::cerr << "error: cannot read the script " << o.script << "\n";
    return 2;
  }
  auto r = engine::runScript(rt, text, o.dt);
  if (!r.ran) {
    std::cerr << "error: " << o.script << ": " << r.fatal << "\n";
    return 2;
  }
  if (o.out.empty()) {
    std::cout << r.resultJson << "\n";
  } else {
    std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
    out << r.resultJson << "\n";
    if (!out) {
      std::cerr << "error: cannot write " << o.out << "\n";
      return 2;
    }
  }
  return 0;
}

// Real-time frames with no window: until the game quits, a signal, or --seconds.
int headless(engine::Runtime& rt, const app::Options& o) {
  bool started = o.scene.empty() ? rt.scenes().loadNow(0) : rt.scenes().loadNow(o.scene);
  if (!started) {
    std::cerr << "error: the first scene was refused; see the lines above\n";
    return 1;
  }
  std::cerr << "Running headless on scene '" << rt.scenes().currentName() << "' (no window yet; stop with Ctrl-C";
  if (o.seconds) std::cerr << ", or after " << *o.seconds << " s";
  std::cerr << ").\n";
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  const auto step = std::chrono::duration<double>(o.dt);
  double elapsed = 0;
  while (!g_stop && !rt.app().quitRequested() && (!o.seconds || elapsed < *o.seconds)) {
    rt.frame(o.dt);
    elapsed += o.dt;
    next += std::chrono::duration_cast<clock::duration>(step);
    std::this_thread::sleep_until(next);
  }
  return 0;
}

// Desktop mouse look: where an orbit camera looks around, a click the interface does not
// take captures the pointer (hidden, motion unbounded); escape or losing focus frees it.
// Touch play never captures.
void capturePointer(engine::Runtime& rt, const SDL_Event& e) {
  if (rt.input().touchMode()) return;
  const bool captured = SDL_GetRelativeMouseMode() == SDL_TRUE;
  if (!captured && e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID) {
    auto* camera = rt.world().findFirst<kits::OrbitCamera>();
    const auto& onUi = rt.input().uiHitTest;
    if (camera && camera->isLive() && !(onUi && onUi(engine::Vec2(e.button.x, e.button.y))))
      SDL_SetRelativeMouseMode(SDL_TRUE);
  } else if (captured && ((e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) ||
                          (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST))) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
  }
}

// The game in a window: SDL events feed the input layer, the canvas draws through the
// render service's interface pass.
int windowed(engine::Runtime& rt, const app::Options& o) {
  engine::WindowOptions w;
  w.fullscreen = o.fullscreen;
  w.width = o.width;
  w.height = o.height;
  w.scene = o.scene;
  w.screenshot = o.screenshot;
  w.screenshotAfter = o.screenshotAfter;
  engine::SdlInput sdl(rt.input());
  if (o.touch) rt.input().setTouchMode(true);
  auto* ui = rt.service<engine::UiService>();
  w.onEvent = [&](const SDL_Event& e) {
    sdl.handle(e);
    capturePointer(rt, e);
    if (e.type == SDL_QUIT) {  // closing the window is the system back key, then quit
      rt.input().deviceKey(engine::key::Back, true);
      rt.input().deviceKey(engine::key::Back, false);
    }
  };
  if (ui) w.drawInterface = [ui](ImDrawList& list, engine::Vec2 size) { ui->draw(list, size); };
  w.onReady = [&](engine::Window& window, engine::RenderService& render) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window.sdl(), &width, &height);
    sdl.setWindowSize(width, height);
    if (ui) {
      ui->loadFonts(*ImGui::GetIO().Fonts);
      ui->setTextures(&render.interfaceTextures());
    }
  };
  return engine::runWindowed(rt, w);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto opts = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!opts) {
    std::cerr << "error: " << error << "\n\n" << app::usage();
    return 2;
  }
  if (opts->help) {
    std::cout << app::usage();
    return 0;
  }
  if (opts->resetProgress)
    return game::resetProgress(opts->dataDir, opts->yes, isatty(STDIN_FILENO) != 0, std::cin, std::cout);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);

  engine::Registry registry;
  engine::registerEngineTypes(registry);
  kits::registerKitTypes(registry);
  game::registerGameTypes(registry);

  engine::RuntimeOptions ro;
  ro.contentDir = contentDir(*opts);
  ro.generatedDir = ROARSTRIKE_GENERATED_DIR;
  ro.dataDir = opts->dataDir;
  ro.userConfig = opts->userConfig;
  ro.logFile = opts->logFile;
  engine::Runtime rt(registry, ro);
  engine::addStandardServices(rt, opts->windowed() && opts->script.empty() ? engine::Devices::Open : engine::Devices::None);
  game::addGameServices(rt);

  if (opts->validate) return validate(rt);
  if (!rt.ok()) {
    std::cerr << "error: the content in " << ro.contentDir.string() << " cannot be used (see above)\n";
    return 1;
  }
  if (!opts->script.empty()) return script(rt, *opts);
  if (opts->windowed()) return windowed(rt, *opts);
  return headless(rt, *opts);
}
