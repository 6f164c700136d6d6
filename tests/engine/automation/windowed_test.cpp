// The window's own loops with SDL's offscreen driver (Mesa draws; no display needed): a
// failed F12 capture is reported once, and a caller-driven run draws every frame it asks
// for and saves the last one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/platform/run_windowed.h"
#include "engine/runtime/runtime.h"
#include "tests/support/temp_runtime.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempRuntime;

class Windowed : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    t.start();
    o.width = 320;
    o.height = 180;
    o.visible = false;
  }
  int logged(const std::string& start) const {
    int n = 0;
    for (auto& l : t.rt->log().lines())
      if (l.rfind(start, 0) == 0) ++n;
    return n;
  }
  TempRuntime t;
  engine::WindowOptions o;
};

TEST_F(Windowed, FailedF12CaptureIsLoggedOnceAndASignalStopsTheLoop) {
  t.data.write("not-a-folder", "x");  // the screenshots "folder" is a file: every write fails
  o.screenshotFolder = t.data.path() / "not-a-folder";
  int frames = 0;
  o.drawInterface = [&](ImDrawList&, engine::Vec2) { ++frames; };
  o.onReady = [](engine::Window&, engine::RenderService&) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    SDL_PushEvent(&e);
  };
  o.stopRequested = [&] { return frames >= 12; };
  ASSERT_EQ(engine::runWindowed(*t.rt, o), 0);
  EXPECT_EQ(frames, 12);
  EXPECT_EQ(logged("screenshot failed: "), 1) << ::testing::PrintToString(t.rt->log().lines());
}

TEST_F(Windowed, ADrivenRunDrawsItsFramesAndSavesTheLastOne) {
  int drawn = 0;
  o.drawInterface = [&](ImDrawList&, engine::Vec2) { ++drawn; };
  const fs::path file = t.data.path() / "last.png";
  std::string before, after;
  o.drive = [&](engine::WindowedFrames& frames) {
    before = frames.saveLastFrame(file);
    EXPECT_TRUE(t.rt->scenes().loadNow("a"));
    for (int i = 0; i < 3; ++i) frames.frame(1.0 / 60.0);
    after = frames.saveLastFrame(file);
    // Closing the window only marks it: the caller decides how to end.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(frames.closed());
    frames.frame(1.0 / 60.0);
    EXPECT_TRUE(frames.closed());
    EXPECT_FALSE(t.rt->app().quitRequested());
    return 7;
  };
  EXPECT_EQ(engine::runWindowed(*t.rt, o), 7);
  EXPECT_NE(before.find("no frame has been drawn yet"), std::string::npos) << before;
  EXPECT_EQ(after, "");
  EXPECT_EQ(drawn, 4);
  EXPECT_NEAR(t.rt->time().time(), 4.0 / 60.0, 1e-9);
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

}  // namespace
