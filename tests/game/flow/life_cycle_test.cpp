// The phone's life cycle in a windowed session (SDL's offscreen driver): SDL's own
// background, foreground and low-memory events pushed into the queue and taken by the
// window's event pump, as on Android.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "engine/audio/audio_service.h"
#include "engine/platform/window.h"
#include "engine/render/render_service.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_service.h"
#include "game/flow/objective_controller.h"
#include "game/flow/ui_controller.h"
#include "tests/game/flow/shipped_game.h"

namespace {

// Runs the shipped game in an offscreen SDL window and plays the part of the phone's system:
// events are pushed into SDL's queue, the window's pump takes them, and the tests look at what the
// runtime did. Several checks come straight after the pump with no frame between, because saving
// and dropping textures must not wait for one. Each test opens its own window and game, then loads
// the level scene.
constexpr double kDt = 1.0 / 60;

// SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it and a
// negative value an error, so anything else fails the test.
void push(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A file that does not exist reads as an empty string, so a search in it simply finds nothing.
std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped game in an offscreen window, with the renderer and the interface on it.
struct WindowedGame {
  game_test::ShippedGame game;
  std::unique_ptr<engine::Runtime> rt;
  std::unique_ptr<engine::Window> window;
  engine::RenderService* render = nullptr;
  // Declared last and so destroyed first, while the render service, the window and the runtime
  // still exist.
  std::optional<engine::GpuReleaseGuard> release;

  // Fatal failures inside: callers check `ready()`.
  void open() {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    rt = game.start();
    rt->settings().set("ads.enabled", "false");
    rt->prefs().setInt("level", 0);
    rt->prefs().setInt("selectedHero", 0);
    std::string error;
    engine::WindowSettings ws;
    ws.width = 640;
    ws.height = 360;
    ws.visible = false;
    window = engine::Window::open(ws, error);
    ASSERT_TRUE(window) << error;
    // The service is built on the open window, so the window must be checked first. The runtime
    // owns the service; render is only a borrowed pointer to it.
    rt->addService(std::make_unique<engine::RenderService>(*rt, *window));
    render = rt->service<engine::RenderService>();
    release.emplace(*render);
    auto* ui = rt->service<engine::UiService>();
    ASSERT_TRUE(ui);
    // GetIO needs a current ImGui context, so the fonts are loaded after the window and the
    // renderer are set up.
    ui->loadFonts(*ImGui::GetIO().Fonts);
    ui->setTextures(&render->interfaceTextures());
    render->drawInterface = [ui](ImDrawList& list, engine::Vec2 size) { ui->draw(list, size); };
  }
  // open() fills release only once the window and the render service exist, so an early return for
  // want of a window leaves this false.
  bool ready() const { return release.has_value(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Events are taken before the frame, so a pushed event already counts in the frame that
      // follows.
      window->pumpEvents(rt.get());
      rt->frame(kDt);
    }
  }
};

TEST(LifeCycle, BackgroundSavesAtOncePausesTheLevelAndStaysPausedOnReturn) {
  WindowedGame w;
  ASSERT_NO_FATAL_FAILURE(w.open());
  ASSERT_TRUE(w.ready());
  auto& rt = w.rt;
  auto& window = w.window;
  auto& game = w.game;
  auto frames = [&](int n) { w.frames(n); };

  ASSERT_TRUE(rt->scenes().loadNow("env"));
  frames(2);
  auto* controller = rt->world().findFirst<game::uiController>(true);
  auto* objective = rt->world().findFirst<game::objectiveController>(true);
  ASSERT_TRUE(controller && objective && objective->current());
  controller->showObjectiveDialogue();  // the player starts the level
  frames(30);
  ASSERT_FALSE(controller->paused);
  const float left = objective->current()->timeRemaining;
  ASSERT_LT(left, objective->current()->maxTime) << "the countdown runs";

  auto* audio = rt->service<engine::AudioService>();
  ASSERT_TRUE(audio);
  EXPECT_FALSE(audio->paused());
  // An easily found number: its absence from the file before the event and presence after it show
  // that the event caused the save.
  rt->prefs().setInt("coins", 4321);  // earned, not yet written
  const auto prefsFile = game.data.path() / "prefs.json";
  EXPECT_EQ(fileText(prefsFile).find("4321"), std::string::npos);

  push(SDL_APP_WILLENTERBACKGROUND);
  push(SDL_APP_DIDENTERBACKGROUND);
  window->pumpEvents(rt.get());
  // On the disk before another frame: the system may end the app now.
  EXPECT_NE(fileText(prefsFile).find("4321"), std::string::npos) << fileText(prefsFile);
  EXPECT_TRUE(rt->log().contains("app: going to the background; progress saved"));
  EXPECT_TRUE(audio->paused()) << "music and sounds held";
  EXPECT_TRUE(controller->paused);
  EXPECT_TRUE(controller->ingameUiItems.pauseMenu->activeSelf());
  // Two seconds of frames, long enough for a countdown that still ran to show.
  frames(120);
  EXPECT_FLOAT_EQ(objective->current()->timeRemaining, left) << "the countdown is held";

  push(SDL_APP_WILLENTERFOREGROUND);
  push(SDL_APP_DIDENTERFOREGROUND);
  frames(120);
  EXPECT_FALSE(audio->paused());
  EXPECT_TRUE(controller->paused) << "back, the game waits on the pause menu";
  EXPECT_TRUE(controller->ingameUiItems.pauseMenu->activeSelf());
  EXPECT_FLOAT_EQ(objective->current()->timeRemaining, left);
  // The same call that opens the pause menu closes it when the game is already paused.
  controller->showPauseMenu();  // the player resumes
  frames(30);
  EXPECT_LT(objective->current()->timeRemaining, left);
}

TEST(LifeCycle, LowMemoryDropsTheInterfaceTexturesAndTheyComeBack) {
  WindowedGame w;
  ASSERT_NO_FATAL_FAILURE(w.open());
  ASSERT_TRUE(w.ready());
  auto& rt = w.rt;
  auto& render = *w.render;
  ASSERT_TRUE(rt->scenes().loadNow("env"));
  w.frames(3);
  // Counted before the event, since the log line and the reload are both compared with it.
  const std::size_t loaded = render.interfaceTextures().loaded();
  ASSERT_GT(loaded, 0u) << "the objective dialogue shows the level's picture";

  push(SDL_APP_LOWMEMORY);
  // Only the pump runs here; a frame would draw the interface and load textures again before the
  // count is read.
  w.window->pumpEvents(rt.get());
  EXPECT_EQ(render.interfaceTextures().loaded(), 0u);
  EXPECT_TRUE(rt->log().contains("render: low memory; " + std::to_string(loaded) + " interface textures dropped"));
  EXPECT_TRUE(rt->log().contains("app: low memory; rebuildable caches dropped"));
  // One frame has to bring back the whole set, as the same dialogue is still on the screen.
  rt->frame(kDt);
  EXPECT_EQ(render.interfaceTextures().loaded(), loaded) << "drawn again from their files";
}

}  // namespace
