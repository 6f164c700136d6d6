// The interface canvas through the real renderer: a textured image and a label land
// where their rects say, drawn with the game's font (SDL's offscreen driver, Mesa).
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/particle_service.h"
#include "engine/render/render_service.h"
#include "engine/runtime/runtime.h"
#include "tests/support/temp_dir.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_service.h"

namespace {

using testing_support::TempDir;

namespace fs = std::filesystem;
using namespace engine;

TEST(InterfacePicture, TexturedImageAndLabelDrawWhereTheirRectsSay) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  TempDir content, data;
  std::ofstream(content.path() / "project.json") << R"({"scenes": ["a"], "tags": ["MainCamera"]})";
  fs::create_directories(content.path() / "scenes");
  std::ofstream(content.path() / "scenes/a.json") << R"({"objects": []})";
  fs::create_directories(content.path() / "ui");
  std::vector<unsigned char> green(8 * 8 * 4);
  // The buffer starts as zeros in RGBA order; setting bytes 1 and 3 of each pixel gives opaque
  // pure green.
  for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
  ASSERT_TRUE(stbi_write_png((content.path() / "ui/green.png").c_str(), 8, 8, 4, green.data(), 8 * 4));

  Registry registry;
  RuntimeOptions o;
  o.contentDir = content.path();
  o.dataDir = data.path();
  o.userConfig = data.path() / "none.json";
  o.echoLog = false;
  Runtime rt(registry, o);
  rt.addService(std::make_unique<ParticleService>(rt));
  rt.addService(std::make_unique<UiService>(rt));
  ASSERT_TRUE(rt.scenes().loadNow("a"));

  std::string error;
  WindowSettings ws;
  ws.width = 640;
  ws.height = 360;
  auto window = Window::open(ws, error);
  ASSERT_TRUE(window) << error;
  auto* ui = rt.service<UiService>();
  ui->loadFonts(*ImGui::GetIO().Fonts);
  rt.addService(std::make_unique<RenderService>(rt, *window));
  RenderService& render = *rt.service<RenderService>();
  // Declared after rt and window, so it is destroyed before both, also when an ASSERT returns
  // early.
  GpuReleaseGuard release{render};
  ui->setTextures(&render.interfaceTextures());
  // Connects the two services: the renderer calls back into ui with a draw list and a size. The
  // captured pointer stays owned by rt.
  render.drawInterface = [ui](ImDrawList& l, Vec2 s) { ui->draw(l, s); };

  World& w = rt.world();
  w.create("Camera").addComponent<engine::Camera>();
  SceneObject& canvas = w.create("Canvas");
  canvas.addComponent<Canvas>();
  SceneObject& image = w.create("Badge", &canvas);
  auto& r = image.addComponent<UiRect>();
  // Equal anchors pin the rect to one point: 0.25 × 640 = 160 and 0.5 × 360 = 180. At a third of
  // the reference size it covers about x 93 to 227 and y 113 to 247.
  r.anchorMin = r.anchorMax = {0.25f, 0.5f};  // a 400×400 reference square left of centre
  r.size = {400, 400};
  image.addComponent<UiImage>().texture = {"ui/green.png"};
  SceneObject& label = w.create("Label", &canvas);
  auto& lr = label.addComponent<UiRect>();
  // Centred on x = 480 and 200 px wide on screen, so the label spans about 380 to 580, wholly
  // right of the middle at 320.
  lr.anchorMin = lr.anchorMax = {0.75f, 0.5f};
  lr.size = {600, 200};
  auto& text = label.addComponent<Text>();
  text.text = "ROAR";
  text.fontSize = 120;
  text.colour = {1, 0, 1, 1};
  text.align = Text::Align::Centre;
  text.verticalAlign = Text::VAlign::Middle;

  for (int i = 0; i < 3; ++i) rt.frame(1.0 / 60);
  // The request must come before the frame it is meant to capture; lastCapture() is read once that
  // frame has run.
  window->requestCapture();
  rt.frame(1.0 / 60);
  ASSERT_TRUE(window->lastCapture()) << window->captureError();
  const Image& img = *window->lastCapture();

  // 640×360 is a third of the reference size: the square is ~133 px wide around (160, 180).
  const auto* centre = img.pixel(160, 180);
  EXPECT_LT(centre[0], 20);
  EXPECT_GT(centre[1], 235) << "the texture's green";
  // Same column as the centre sample, but about 33 px above the square's top edge.
  const auto* outside = img.pixel(160, 80);
  EXPECT_LT(outside[1], 235) << "nothing green above the square";
  int magentaLeft = 0, magentaRight = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const auto* p = img.pixel(x, y);
      // Accepts nearly pure magenta only. Glyph edges blended with the background may fall short,
      // so the test asks for a minimum count and not an exact one. The conditional picks which
      // counter to increment, split at the middle of the 640 px width.
      if (p[0] > 200 && p[1] < 60 && p[2] > 200) ++(x < 320 ? magentaLeft : magentaRight);
    }
  EXPECT_EQ(magentaLeft, 0);
  EXPECT_GT(magentaRight, 200) << "the label's glyphs, right of centre";
}

}  // namespace
