// The game's entry point: options, the runtime, and one of: validation, a scripted
// session, or the game itself.
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <filesystem>
#include <sstream>
#include <thread>

#include <stdlib.h>

#include <unistd.h>

#include "app/options.h"
#include <SDL.h>
#include <imgui.h>

#include "engine/automation/script.h"
#include "engine/automation/watch.h"
#include "engine/input/keys.h"
#include "engine/input/pad_relay.h"
#include "engine/input/sdl_input.h"
#include "engine/input/virtual_pad.h"
#include "engine/platform/run_windowed.h"
#include "engine/render/render_service.h"
#include "engine/scene/content_location.h"
#include "engine/scene/json_file.h"
#include "engine/ui/ui_service.h"
#include "engine/standard/engine_types.h"
#include "engine/runtime/runtime.h"
#include "game/autoplay/auto_player.h"
#include "game/autoplay/autoplay_session.h"
#include "game/flow/reset_progress.h"
#include "game/game_services.h"
#include "game/game_types.h"
#include "kits/camera/orbit_camera.h"
#include "kits/kit_services.h"
#include "kits/kit_types.h"

namespace {

// The signal that asked for a stop (SIGINT, SIGTERM), or 0. Every loop reads it between
// frames and ends in order, so the runtime's destructor saves the prefs.
std::atomic<int> g_signal{0};
void onSignal(int sig) { g_signal = sig; }

std::string signalName(int sig) {
  return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "signal " + std::to_string(sig);
}

// Exit code of a run a signal ended: the shell's convention, 128 + the signal.
int signalExit(engine::Runtime& rt, int sig) {
  rt.log().write("stopped by " + signalName(sig) + "; quitting in order");
  return 128 + sig;
}

// The content named by --content or ROARSTRIKE_CONTENT, else the installed layout beside
// the binary, else the source tree; the sounds made at build time come from the first of
// those places that has them. Empty content with `error` set when no place has content.
struct ContentFolders {
  std::filesystem::path content, generated;
  std::string error;
};
ContentFolders findContent(const app::Options& o) {
  std::filesystem::path named = o.contentDir;
  if (const char* env = std::getenv("ROARSTRIKE_CONTENT"); named.empty() && env && *env) named = env;
  auto places = engine::contentPlaces(engine::executablePath().parent_path(), ROARSTRIKE_INSTALLED_CONTENT,
                                      ROARSTRIKE_INSTALLED_GENERATED,
                                      {ROARSTRIKE_CONTENT_DIR, ROARSTRIKE_GENERATED_DIR});
  ContentFolders out;
  const engine::ContentPlace* found = engine::firstWithContent(places);
  if (!named.empty()) {
    out.content = named;
    std::error_code ec;
    for (const auto& p : places)
      if (std::filesystem::is_directory(p.generated, ec)) { out.generated = p.generated; break; }
  } else if (found) {
    out.content = found->content;
    out.generated = found->generated;
  } else {
    out.error = engine::noContentMessage(places);
  }
  return out;
}

int validate(engine::Runtime& rt) {
  // Start-up faults (project, settings, input) and then every other file, so one run
  // lists everything; only a project file that cannot be read leaves nothing to check.
  std::vector<std::string> errors = rt.startupErrors();
  for (auto& f : rt.settings().checkDeclared()) errors.push_back(f);
  if (rt.content().isOpen()) rt.content().validateAll(errors);
  for (auto& w : rt.startupWarnings()) std::cerr << "warning: " << w << "\n";
  std::size_t faults = 0;
  for (auto& e : errors) {
    std::cerr << e << "\n";
    faults += !e.starts_with(' ');  // indented lines explain the fault above them
  }
  if (!errors.empty()) {
    std::cerr << "validate: " << faults << " fault" << (faults == 1 ? "" : "s") << " in "
              << rt.content().root().string() << "\n";
    return 1;
  }
  std::cout << "validate: all content in " << rt.content().root().string() << " is sound\n";
  return 0;
}

bool writeResult(const app::Options& o, const std::string& resultJson) {
  if (o.out.empty()) {
    std::cout << resultJson << "\n";
    return true;
  }
  errno = 0;
  std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
  out << resultJson << "\n";
  out.flush();
  if (!out) {
    std::cerr << "error: cannot write " << o.out << (errno ? std::string(": ") + std::strerror(errno) : "") << "\n";
    return false;
  }
  return true;
}

// A scripted session, headless or in a window (the same steps, each frame drawn there).
// The interface draws into the window's frame, with the window's size, fonts and textures.
void attachInterface(engine::Runtime& rt, engine::WindowOptions& w, engine::SdlInput& sdl) {
  auto* ui = rt.service<engine::UiService>();
  if (ui) w.drawInterface = [ui](ImDrawList& list, engine::Vec2 size) { ui->draw(list, size); };
  w.onReady = [ui, &sdl](engine::Window& window, engine::RenderService& render) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window.sdl(), &width, &height);
    sdl.setWindowSize(width, height);
    if (ui) {
      ui->loadFonts(*ImGui::GetIO().Fonts);
      ui->setTextures(&render.interfaceTextures());
    }
  };
}

// Without a window the interface is laid out for 1920x1080, or for the --size given, so a
// script can check the layout of any screen, with the touch controls under --touch.
void headlessScreen(engine::Runtime& rt, const app::Options& o) {
  if (o.touch) rt.input().setTouchMode(true);
  if (!o.sizeGiven) return;
  const engine::Vec2 size(static_cast<float>(o.width), static_cast<float>(o.height));
  rt.input().setScreenSize(size);
  if (auto* ui = rt.service<engine::UiService>()) ui->setScreenSize(size);
}

bool controllerEvent(const SDL_Event& e) {
  return e.type >= SDL_CONTROLLERAXISMOTION && e.type <= SDL_CONTROLLERDEVICEREMAPPED;
}

// --pad: a virtual gamepad in SDL's own driver. The script's "pad" steps press it, and
// every injected control (the script's keys and axes, a bot's moves) is played on it, so
// what the game reads comes through SDL's controller events. SDL must be up.
struct ScriptPad {
  std::unique_ptr<engine::VirtualPad> pad;
  std::unique_ptr<engine::PadRelay> relay;

  bool attach(engine::Runtime& rt, engine::ScriptHost& host) {
    std::string why;
    pad = engine::VirtualPad::attach(why);
    if (!pad) {
      std::cerr << "error: --pad: " << why << "\n";
      return false;
    }
    relay = std::make_unique<engine::PadRelay>(rt.input(), *pad);
    host.pad = [this](const std::string& control, float value) -> std::string {
      if (pad->set(control, value)) return "";
      return "no gamepad button or axis '" + control +
             "' (a, b, x, y, back, start, leftstick, rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft, "
             "dpright, leftx, lefty, rightx, righty, lefttrigger, righttrigger)";
    };
    return true;
  }
  // Before each frame.
  void relayInjected(engine::Runtime& rt) {
    if (!relay) return;
    for (const std::string& name : relay->relay())
      rt.log().write("pad: " + name + " has no gamepad input in content/input.json; on the pad it does nothing");
  }
};

int script(engine::Runtime& rt, const app::Options& o) {
  std::string text, why;
  if (engine::readTextFile(o.script, text, why) != engine::FileRead::Ok) {
    std::cerr << "error: cannot read the script " << o.script << ": " << why << "\n";
    return 2;
  }
  engine::ScriptHost host;
  host.frameStep = o.dt;
  host.stopRequested = []() -> std::string { return g_signal ? signalName(g_signal) : ""; };
  engine::ScriptResult r;
  int code = 0;
  if (o.windowed()) {
    engine::WindowOptions w;
    w.fullscreen = o.fullscreen;
    if (o.gles) w.gles = *o.gles;
    w.glDebug = o.glDebug;
    w.width = o.width;
    w.height = o.height;
    engine::SdlInput sdl(rt.input());
    if (o.touch) rt.input().setTouchMode(true);
    // The script is the only player: of the window's events only its size (and the
    // script's own gamepad) reaches the game.
    w.onEvent = [&](const SDL_Event& e) {
      if (e.type == SDL_WINDOWEVENT || (o.pad && controllerEvent(e))) sdl.handle(e);
    };
    attachInterface(rt, w, sdl);
    // SDL drops pad events while its window lacks the keyboard focus (an offscreen
    // window never has it); the script's pad is the player, focused or not.
    if (o.pad) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    bool drove = false, padFailed = false;
    ScriptPad pad;
    w.drive = [&](engine::WindowedFrames& frames) {
      drove = true;
      if (o.pad && !pad.attach(rt, host)) {
        padFailed = true;
        return 2;
      }
      host.frame = [&](double dt) {
        pad.relayInjected(rt);
        frames.frame(dt);
      };
      host.screenshot = [&](const std::filesystem::path& file) { return frames.saveLastFrame(file); };
      host.stopRequested = [&]() -> std::string {
        if (g_signal) return signalName(g_signal);
        return frames.closed() ? "the window was closed" : "";
      };
      r = engine::runScript(rt, text, host);
      pad = ScriptPad{};  // while SDL is still up
      return 0;
    };
    code = engine::runWindowed(rt, w);
    if (!drove || padFailed) return code;  // no window (runWindowed said why), or no pad
  } else {
    headlessScreen(rt, o);
    ScriptPad pad;
    std::unique_ptr<engine::SdlInput> padEvents;  // no window pumps SDL's queue: this does
    if (o.pad) {
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::cerr << "error: --pad: SDL's game controllers did not start: " << SDL_GetError() << "\n";
        return 2;
      }
      if (!pad.attach(rt, host)) return 2;
      padEvents = std::make_unique<engine::SdlInput>(rt.input());
      host.frame = [&](double dt) {
        pad.relayInjected(rt);
        engine::VirtualPad::pumpInto(*padEvents);
        rt.frame(dt);
      };
    }
    r = engine::runScript(rt, text, host);
    padEvents.reset();
    pad = ScriptPad{};
    if (o.pad) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  if (!r.ran && !r.stopped) {
    std::cerr << "error: " << o.script << ": " << r.fatal << "\n";
    return 2;
  }
  if (!writeResult(o, r.resultJson)) return 2;
  if (r.stopped) {
    std::cerr << "stopped: " << r.fatal << " before the end of " << o.script << "; what it saw so far is in "
              << (o.out.empty() ? "the output" : o.out) << "\n";
    return g_signal ? signalExit(rt, g_signal) : 1;
  }
  return code;
}

// Real-time frames with no window: until the game quits, a signal, or --seconds.
int headless(engine::Runtime& rt, const app::Options& o) {
  headlessScreen(rt, o);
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
  while (!g_signal && !rt.app().quitRequested() && (!o.seconds || elapsed < *o.seconds)) {
    rt.frame(o.dt);
    elapsed += o.dt;
    next += std::chrono::duration_cast<clock::duration>(step);
    std::this_thread::sleep_until(next);
  }
  return g_signal ? signalExit(rt, g_signal) : 0;
}

// Desktop mouse look is wanted where an orbit camera looks around and no dialogue covers
// the screen; the input layer captures on a click into the view and frees the pointer
// once a panel that takes clicks comes up.
// Asked every frame while the pointer is captured: the camera is looked up again only when
// the one found before is gone or no longer live (a scene load, a switch of hero), not by
// walking the world each frame.
bool lookWanted(engine::Runtime& rt, engine::Ref<kits::OrbitCamera>& found) {
  if (!found || !found->isLive()) found = rt.world().findFirst<kits::OrbitCamera>();
  auto* camera = found.get();
  auto* ui = rt.service<engine::UiService>();
  return camera && camera->isLive() && !(ui && ui->coversScreen());
}

// The game in a window: SDL events feed the input layer, the canvas draws through the
// render service's interface pass.
int windowed(engine::Runtime& rt, const app::Options& o) {
  engine::WindowOptions w;
  w.fullscreen = o.fullscreen;
  if (o.gles) w.gles = *o.gles;
  w.glDebug = o.glDebug;
  w.width = o.width;
  w.height = o.height;
  w.scene = o.scene;
  w.screenshot = o.screenshot;
  w.screenshotAfter = o.screenshotAfter;
  w.stopRequested = [] { return g_signal != 0; };
  engine::SdlInput sdl(rt.input());
  if (o.touch) rt.input().setTouchMode(true);
  engine::Ref<kits::OrbitCamera> lookCamera;
  sdl.lookWanted = [&rt, &lookCamera] { return lookWanted(rt, lookCamera); };
  sdl.applyCapture = [&rt](bool on) {
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    rt.log().write(on ? "pointer captured for looking" : "pointer given back");
  };
  w.afterEvents = [&sdl] { sdl.updateCapture(); };
  w.onEvent = [&](const SDL_Event& e) {
    sdl.handle(e);
    if (e.type == SDL_QUIT) {  // closing the window is the system back key, then quit
      rt.input().deviceKey(engine::key::Back, true);
      rt.input().deviceKey(engine::key::Back, false);
    }
  };
  attachInterface(rt, w, sdl);
  const int code = engine::runWindowed(rt, w);
  return g_signal ? signalExit(rt, g_signal) : code;
}


std::uint64_t freshSeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// TMPDIR when it names a folder, else /tmp (the library would throw on a bad TMPDIR).
std::filesystem::path tempFolder() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : dir;
}

// A folder of its own for the bot's saved progress, removed when the run ends, so the
// player's own progress is never touched.
class ThrowawayData {
 public:
  ThrowawayData() {
    std::string pattern = (tempFolder() / "roarstrike-autoplay-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ThrowawayData() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ThrowawayData(const ThrowawayData&) = delete;
  ThrowawayData& operator=(const ThrowawayData&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

game::BotSetup botSetup(const app::Options& o) {
  return {.skill = o.skill.value_or(game::autoplay::Skill::expert)};
}

// The outcome of a bot's run: the result file, the line on stderr, the exit code.
int autoplayOutcome(engine::Runtime& rt, const app::Options& o, const game::AutoplayResult& r) {
  if (g_signal) return signalExit(rt, g_signal);
  if (!writeResult(o, game::autoplayJson(r))) return 2;
  if (!r.decided) std::cerr << "autoplay: level " << r.level << " stopped before it was won or lost\n";
  else std::cerr << "autoplay: level " << r.level << (r.won ? " won" : " lost") << " in " << r.seconds << " s\n";
  // A win whose progress is not on disk is not a win the player keeps.
  if (!r.saveError.empty()) {
    std::cerr << "autoplay: the progress could not be saved: " << r.saveError << "\n";
    return 3;
  }
  return r.decided && r.won ? 0 : 1;
}

// The bot plays one level: headless as fast as the frames go, or in the window at the
// pace of the clock so that it can be watched (the window's keys do not reach the game).
int autoplay(engine::Runtime& rt, const app::Options& o) {
  std::string error;
  // A level runs at most a few minutes of its clock; this only ends a run that hangs.
  const double limit = o.seconds ? *o.seconds : 900.0;
  if (!o.windowed()) {
    const auto r =
        game::playAutoplay(rt, o.autoplay, o.hero - 1, o.dt, limit, [] { return g_signal != 0; }, error, botSetup(o));
    if (!error.empty()) {
      std::cerr << "error: " << error << "\n";
      return 1;
    }
    return autoplayOutcome(rt, o, r);
  }
  engine::WindowOptions w;
  w.fullscreen = o.fullscreen;
  if (o.gles) w.gles = *o.gles;
  w.glDebug = o.glDebug;
  w.width = o.width;
  w.height = o.height;
  engine::SdlInput sdl(rt.input());
  w.onEvent = [&](const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT) sdl.handle(e);
  };
  attachInterface(rt, w, sdl);
  game::AutoplayResult result;
  bool drove = false;
  int code = 0;
  w.drive = [&](engine::WindowedFrames& frames) {
    drove = true;
    game::AutoPlayer* bot = game::startAutoplay(rt, o.autoplay, o.hero - 1, error, botSetup(o));
    if (!bot) return 1;
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    const auto step = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(o.dt));
    double t = 0, shownFor = 0;
    // After the outcome the screen that follows it stays up a few seconds.
    while (!g_signal && !frames.closed() && t < limit && shownFor < 7.0) {
      frames.frame(o.dt);
      t += o.dt;
      if (bot->finished()) {
        if (shownFor == 0) result = game::autoplayResult(rt, o.autoplay);  // kept as it was decided
        shownFor += o.dt;
      }
      if (!o.screenshot.empty() && t >= o.screenshotAfter) {
        const std::string why = frames.saveLastFrame(o.screenshot);
        if (!why.empty()) {
          std::cerr << "error: " << why << "\n";
          code = 1;
        }
        break;
      }
      if (o.screenshot.empty()) {
        next += step;
        std::this_thread::sleep_until(next);
      }
    }
    if (shownFor == 0) result = game::autoplayResult(rt, o.autoplay);  // stopped before an outcome
    result.saveError = game::saveAtEnd(rt);
    return code;
  };
  code = engine::runWindowed(rt, w);
  if (!error.empty()) {
    std::cerr << "error: " << error << "\n";
    return 1;
  }
  if (!drove || code != 0) return code;
  if (!o.screenshot.empty()) return 0;
  return autoplayOutcome(rt, o, result);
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
  // Validation only reads, so a signal may end it where it stands; every other run stops
  // between frames and quits in order.
  if (!opts->validate) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
  }

  engine::Registry registry;
  engine::registerEngineTypes(registry);
  kits::registerKitTypes(registry);
  game::registerGameTypes(registry);

  // Destroyed after the runtime, which saves into it last.
  std::optional<ThrowawayData> throwaway;
  if (opts->autoplay && opts->dataDir.empty()) {
    throwaway.emplace();
    if (throwaway->path().empty()) {
      std::cerr << "error: cannot make a folder for the bot's progress in " << tempFolder().string()
                << "\n";
      return 1;
    }
  }

  engine::RuntimeOptions ro;
  ContentFolders folders = findContent(*opts);
  if (!folders.error.empty()) {
    std::cerr << "error: " << folders.error << "\n";
    return 1;
  }
  ro.contentDir = folders.content;
  ro.generatedDir = folders.generated;
  ro.dataDir = throwaway ? throwaway->path() : std::filesystem::path(opts->dataDir);
  ro.userConfig = opts->userConfig;
  ro.logFile = opts->logFile;
  ro.echoLog = !opts->validate;  // validation lists what it found once, below
  engine::Runtime rt(registry, ro);
  // Scripted sessions stay silent, in a window too.
  engine::addStandardServices(rt, opts->windowed() && opts->script.empty() ? engine::Devices::Open : engine::Devices::None);
  kits::addKitServices(rt);
  game::addGameServices(rt);

  // Scripted, headless and bot runs repeat by default; play differs each time. The log
  // names the seed either way, so any run can be played again with --seed.
  if (!opts->validate) {
    const bool play = opts->windowed() && opts->script.empty() && !opts->autoplay;
    rt.seedRun(opts->seed ? *opts->seed : play ? freshSeed() : engine::Random::kDefaultSeed);
  }

  if (!opts->watch.empty()) rt.addService(std::make_unique<engine::WatchService>(rt, opts->watch));

  if (opts->validate) return validate(rt);
  for (auto& f : rt.settings().checkDeclared()) rt.log().write(f);  // every service has declared what it reads
  if (!rt.ok()) {
    std::cerr << "error: the content in " << ro.contentDir.string() << " cannot be used (see above)\n";
    return 1;
  }
  if (g_signal) return signalExit(rt, g_signal);  // while the content loaded
  if (!opts->script.empty()) return script(rt, *opts);
  if (opts->autoplay) {
    if (std::string why = game::checkAutoplayLevel(rt, opts->autoplay); !why.empty()) {
      std::cerr << "error: --autoplay " << opts->autoplay << ": " << why << "\n";
      return 2;
    }
    return autoplay(rt, *opts);
  }
  if (opts->windowed()) return windowed(rt, *opts);
  return headless(rt, *opts);
}
