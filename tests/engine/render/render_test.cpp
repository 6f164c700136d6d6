// Pictures: a small scene drawn through the real window and renderer (Mesa's software
// rasterizer, under a private Xvfb or SDL's offscreen driver), read back and checked
// pixel by pixel against what the lighting should give.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>

#include "engine/platform/run_windowed.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/environment.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/particle_service.h"
#include "engine/render/render_service.h"
#include "engine/render/resolution_governor.h"
#include "engine/runtime/runtime.h"
#include "tests/support/temp_dir.h"
#include "tests/engine/render/xvfb.h"

namespace {

using testing_support::TempDir;

namespace fs = std::filesystem;
using namespace engine;

// Colours and the light, shared by the scene and the expectations.
const Color kBox{0.2f, 0.7f, 0.3f, 1};
const Color kGround{0.6f, 0.6f, 0.6f, 1};
const Vec3 kAmbient{0.3f, 0.3f, 0.3f};
const Vec3 kToLight = glm::normalize(Vec3(0.4f, 1.0f, -0.7f));
const Vec3 kSkyTop{0.1f, 0.3f, 0.9f}, kSkyHorizon{0.75f, 0.85f, 0.95f};
constexpr ImU32 kLabel = IM_COL32(255, 0, 255, 255);

// The renderer's tone curve on one channel: straight up to the knee, then a shoulder
// that nears white without reaching it.
float tone(float c) {
  constexpr float knee = 0.72f;
  if (c <= knee) return c;
  const float over = c - knee;
  return knee + (1 - knee) * over / (over + (1 - knee));
}

Vec3 tone(Vec3 c) { return {tone(c.x), tone(c.y), tone(c.z)}; }

// Whether `c` lies between the sky's horizon and zenith colours, as they are drawn.
bool inSkyGradient(Vec3 c) {
  const Vec3 top = tone(kSkyTop) * 255.0f, horizon = tone(kSkyHorizon) * 255.0f;
  for (int k = 0; k < 3; ++k)
    if (c[k] < std::min(top[k], horizon[k]) - 3 || c[k] > std::max(top[k], horizon[k]) + 3) return false;
  return true;
}

// What the lit shader gives a face with normal n: ambient (a little less facing sideways
// or down) plus diffuse, specular left out (negligible at these angles), through the tone
// curve.
Vec3 expectedFace(const Color& base, const Vec3& n, bool inShadow = false) {
  const float diffuse = inShadow ? 0 : std::max(0.0f, glm::dot(n, kToLight));
  const Vec3 light = kAmbient * (0.85f + 0.15f * n.y) + Vec3(diffuse);
  const Vec3 c = Vec3(base.r, base.g, base.b) * light;
  return tone(c) * 255.0f;
}

Vec3 at(const Image& img, Vec2 p) {
  const auto* px = img.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  return {px[0], px[1], px[2]};
}

float brightness(Vec3 c) { return c.x + c.y + c.z; }

::testing::AssertionResult near(Vec3 got, Vec3 want, float tolerance) {
  const Vec3 d = glm::abs(got - want);
  if (d.x <= tolerance && d.y <= tolerance && d.z <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << got.x << ", " << got.y << ", " << got.z << ") is not within "
                                       << tolerance << " of (" << want.x << ", " << want.y << ", " << want.z << ")";
}

// One particle that stays where it is born, for as long as a test looks at it.
ParticleSystem& stillParticle(World& w, const char* name, Vec3 at, float size, ParticleBlend blend, Color colour) {
  SceneObject& o = w.create(name);
  o.transform().setPosition(at);
  auto& p = o.addComponent<ParticleSystem>();
  p.emissionRate = 0;
  p.bursts = {{0, 1}};
  p.looping = false;
  p.lifetime = {100, 100};
  p.startSpeed = {0, 0};
  p.radius = 0;
  p.startSize = p.endSize = size;
  p.startColour = p.endColour = colour;
  p.blend = blend;
  return p;
}

class Picture : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string driver = this->driver();
    if (driver == "x11") {
      xvfb_ = std::make_unique<render_testing::Xvfb>();
      if (!xvfb_->running()) GTEST_SKIP() << "skipped: " << xvfb_->why();
    }
    ::setenv("SDL_VIDEODRIVER", driver.c_str(), 1);  // say which path runs
    // Mesa offers ES 3.2; held to 3.0, a call or shader feature from later refuses to work.
    ::setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    registry_.add<Camera>("Camera");
    registry_.add<DirectionalLight>("DirectionalLight");
    registry_.add<Environment>("Environment");
    registry_.add<MeshRenderer>("MeshRenderer");
    content_.write("project.json", R"({"scenes": ["shot"], "tags": ["MainCamera"]})");
    content_.write("scenes/shot.json", kScene);
    ASSERT_NO_FATAL_FAILURE(makeRuntime());
  }

  // A debug context on every path: whatever the driver says about our calls fails the test.
  void TearDown() override {
    if (window_) EXPECT_EQ(window_->glMessages(), std::vector<std::string>{}) << "on " << GetParam();
  }

  // "x11", "offscreen", each with "-gles" for the OpenGL ES 3.0 context.
  std::string driver() const {
    const std::string p = GetParam();
    return p.substr(0, p.find('-'));
  }
  bool gles() const { return std::string(GetParam()).find("-gles") != std::string::npos; }

  void makeRuntime() {
    RuntimeOptions o;
    o.contentDir = content_.path();
    o.dataDir = data_.path();
    o.userConfig = data_.path() / "none.json";
    o.echoLog = false;
    rt_ = std::make_unique<Runtime>(registry_, o);
    rt_->addService(std::make_unique<ParticleService>(*rt_));
    ASSERT_TRUE(rt_->ok());
  }

  // Opens a window of the given size and puts the renderer on it.
  void openRenderer(int width, int height, std::optional<bool> es = std::nullopt) {
    std::string error;
    WindowSettings ws;
    ws.width = width;
    ws.height = height;
    ws.gles = es.value_or(gles());
    ws.glDebug = true;
    window_ = Window::open(ws, error);
    ASSERT_TRUE(window_) << error;
    rt_->addService(std::make_unique<RenderService>(*rt_, *window_));
    render_ = rt_->service<RenderService>();
    release_.emplace(*render_);
  }

  // The main camera, created at `position` (looking along +z, or at `target`).
  SceneObject& addMainCamera(const Vec3& position) {
    SceneObject& cam = rt_->world().create("Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    cam.transform().setPosition(position);
    return cam;
  }
  SceneObject& addMainCamera(const Vec3& position, const Vec3& target) {
    SceneObject& cam = addMainCamera(position);
    cam.transform().lookAt(target);
    return cam;
  }

  // Aims the camera and the light after the scene loads (easier to read than Euler angles).
  void aim() {
    World& w = rt_->world();
    w.find("Camera")->transform().lookAt({0, 0.5f, 0});
    w.find("Sun")->transform().lookAt(w.find("Sun")->transform().position() - kToLight);
  }

  static constexpr const char* kScene = R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [-2.5, 2.5, -5],
     "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]},
    {"name": "Sun", "components": [{"type": "DirectionalLight", "fields": {"colour": [1, 1, 1], "intensity": 1}}]},
    {"name": "Look", "components": [{"type": "Environment", "fields": {
      "ambientColour": [0.3, 0.3, 0.3], "skyTop": [0.1, 0.3, 0.9], "skyHorizon": [0.75, 0.85, 0.95],
      "skyBottom": [0.4, 0.4, 0.4]}}]},
    {"name": "Box", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "fields": {
      "shape": "box", "size": [1.5, 1.5, 1.5], "material": {"baseColour": [0.2, 0.7, 0.3]}}}]},
    {"name": "RightMarker", "position": [2.5, 0.25, 0], "components": [{"type": "MeshRenderer", "fields": {
      "shape": "box", "size": [0.5, 0.5, 0.5], "material": {"baseColour": [0.9, 0.05, 0.05]}}}]},
    {"name": "Hidden", "active": false, "position": [-1.5, 0.5, -1.5], "components": [{"type": "MeshRenderer",
      "fields": {"shape": "sphere", "material": {"baseColour": [1, 1, 0]}}}]},
    {"name": "Behind", "position": [-5, 1, -10], "components": [{"type": "MeshRenderer", "fields": {"shape": "box"}}]},
    {"name": "Ground", "position": [0, -0.25, 0], "components": [{"type": "MeshRenderer", "fields": {
      "shape": "plane", "size": [30, 1, 30], "material": {"baseColour": [0.6, 0.6, 0.6]}}}]}
  ]})";

  Registry registry_;
  TempDir content_, data_;
  std::unique_ptr<render_testing::Xvfb> xvfb_;
  std::unique_ptr<Runtime> rt_;
  // Declared after the runtime: the renderer's GPU objects go first, then the window.
  std::unique_ptr<Window> window_;
  RenderService* render_ = nullptr;
  std::optional<GpuReleaseGuard> release_;
};

TEST_P(Picture, SkyLitBoxShadowAndLabelAreWhereTheyShouldBe) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(640, 360));
  auto& window = window_;
  EXPECT_EQ(window->videoDriver(), driver());
  EXPECT_EQ(window->gles(), gles());
  EXPECT_EQ(window->glVersion().rfind("OpenGL ES 3.0", 0) == 0, gles()) << window->glVersion();
  RenderService& render = *render_;

  ImVec2 labelMin, labelMax;
  render.drawInterface = [&](ImDrawList& list, Vec2) {
    const float size = 32;
    labelMin = {24, 20};
    const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, 1e9f, 0, "ROAR");
    labelMax = {labelMin.x + extent.x, labelMin.y + extent.y};
    list.AddText(ImGui::GetFont(), size, labelMin, kLabel, "ROAR");
  };

  ASSERT_TRUE(rt_->scenes().loadNow("shot"));
  aim();
  rt_->frame(1.0 / 60);
  window->requestCapture(fs::path(RENDER_TEST_OUTPUT) / (std::string("picture-") + GetParam() + ".png"));
  rt_->frame(1.0 / 60);
  ASSERT_TRUE(window->lastCapture());
  EXPECT_EQ(window->captureError(), "");
  const Image& img = *window->lastCapture();
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 360);

  // Every material shares one instanced draw per mesh: the two boxes, then the ground.
  const RenderStats& s = render.stats();
  EXPECT_EQ(render.liveRenderers(), 4u) << "the inactive sphere must not be signed up";
  EXPECT_EQ(s.buckets, 2);
  EXPECT_EQ(s.instances, 3);
  EXPECT_EQ(s.culled, 1) << "the box behind the camera";

  // Sky: the top rows lie between the horizon and zenith colours, bluish.
  for (int y : {0, 1})
    for (int x = 0; x < img.width; x += 40) {
      const Vec3 c = at(img, {x, y});
      EXPECT_TRUE(inSkyGradient(c)) << "sky at " << x << "," << y << ": " << c.x << ", " << c.y << ", " << c.z;
      EXPECT_GT(c.z, c.x);
    }

  Camera& cam = *Camera::main(*rt_);
  auto screen = [&](Vec3 world) {
    const Vec3 p = cam.worldToScreen(world);
    EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x < img.width && p.y < img.height && p.z > 0) << "off screen";
    return Vec2(p);
  };
  // The box's centre is on its front face (facing -Z, partly lit); its top is lit more
  // and its left face (away from the light) only by ambient light.
  const Vec3 centre = at(img, screen({0, 0.5f, 0}));
  const Vec3 top = at(img, screen({0.1f, 1.25f, 0.1f}));
  const Vec3 left = at(img, screen({-0.75f, 0.3f, 0.2f}));
  EXPECT_TRUE(near(centre, expectedFace(kBox, {0, 0, -1}), 6)) << "box centre";
  EXPECT_TRUE(near(top, expectedFace(kBox, {0, 1, 0}), 6)) << "box top";
  EXPECT_TRUE(near(left, expectedFace(kBox, {-1, 0, 0}), 6)) << "box left face";
  EXPECT_GT(brightness(top), brightness(centre));
  EXPECT_GT(brightness(centre), brightness(left) * 2);

  // The box shadows the ground on its far side from the light.
  const Vec3 shaded = at(img, screen({-1.1f, -0.25f, 0.9f}));
  const Vec3 open = at(img, screen({-2.0f, -0.25f, -1.5f}));
  EXPECT_TRUE(near(shaded, expectedFace(kGround, {0, 1, 0}, true), 8)) << "ground in the box's shadow";
  EXPECT_TRUE(near(open, expectedFace(kGround, {0, 1, 0}), 8)) << "open ground";

  // +X is on the right: the red marker only shows in the right half; the inactive yellow
  // sphere nowhere.
  int redLeft = 0, redRight = 0, yellow = 0, magentaIn = 0, magentaOut = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const Vec3 c = at(img, {x, y});
      if (c.x > 120 && c.y < 40 && c.z < 40) (x < img.width / 2 ? redLeft : redRight)++;
      if (c.x > 150 && c.y > 150 && c.z < 60) ++yellow;
      if (c.x > 200 && c.y < 90 && c.z > 200) {
        const bool inside = x >= labelMin.x - 2 && x <= labelMax.x + 2 && y >= labelMin.y - 2 && y <= labelMax.y + 2;
        (inside ? magentaIn : magentaOut)++;
      }
    }
  EXPECT_GT(redRight, 100);
  EXPECT_EQ(redLeft, 0);
  EXPECT_EQ(yellow, 0);
  // The label: its glyphs fill part of its box and nothing magenta is drawn elsewhere.
  EXPECT_GT(magentaIn, 80);
  EXPECT_EQ(magentaOut, 0);

  // Quality: without shadows the shaded ground is lit; at half resolution the picture
  // keeps its layout.
  render.quality().shadows = false;
  render.quality().resolutionScale = 0.5f;
  window->requestCapture();
  rt_->frame(1.0 / 60);
  ASSERT_TRUE(window->lastCapture());
  const Image& low = *window->lastCapture();
  EXPECT_TRUE(near(at(low, screen({-1.1f, -0.25f, 0.9f})), expectedFace(kGround, {0, 1, 0}), 8)) << "no shadow";
  EXPECT_TRUE(near(at(low, screen({0, 0.5f, 0})), expectedFace(kBox, {0, 0, -1}), 8)) << "box centre at half size";

  // The dynamic resolution against a cap no frame can hold: after one window of frames
  // straight down to its floor, never below, and the picture keeps its layout.
  render.quality().dynamicResolution = true;
  render.quality().frameCap = 1000000;
  for (int i = 0; i < ResolutionGovernor::kWindow; ++i) rt_->frame(1.0 / 60);
  window->requestCapture();
  rt_->frame(1.0 / 60);
  EXPECT_FLOAT_EQ(render.stats().resolutionScale, 0.7f);
  ASSERT_TRUE(window->lastCapture());
  EXPECT_TRUE(near(at(*window->lastCapture(), screen({0, 0.5f, 0})), expectedFace(kBox, {0, 0, -1}), 8))
      << "box centre at the dynamic scale";
}

// On a software GPU a frame is shown when the next one begins to draw, or before the
// frame loop waits; a capture still gets the very frame it was asked for.
TEST_P(Picture, ASoftwareGpuShowsAFrameWhenTheNextBeginsAndACaptureAtOnce) {
  struct Counting final : RenderSurface {
    explicit Counting(Window& w) : window(w) {}
    Window& window;
    int shown = 0;
    PixelSize drawableSize() const override { return window.drawableSize(); }
    void beginInterfaceFrame() override { window.beginInterfaceFrame(); }
    void present() override {
      ++shown;
      window.present();
    }
    bool presentAtOnce() const override { return window.presentAtOnce(); }
  };
  std::string error;
  WindowSettings ws;
  ws.width = 320;
  ws.height = 180;
  ws.gles = gles();
  window_ = Window::open(ws, error);
  ASSERT_TRUE(window_) << error;
  if (window_->glRenderer().find("llvmpipe") == std::string::npos) GTEST_SKIP() << "a hardware GPU shows each frame at once";
  Counting surface(*window_);
  rt_->addService(std::make_unique<RenderService>(*rt_, surface));
  render_ = rt_->service<RenderService>();
  release_.emplace(*render_);
  ASSERT_TRUE(rt_->scenes().loadNow("shot"));
  aim();

  rt_->frame(1.0 / 60);
  EXPECT_EQ(surface.shown, 0) << "held while its last draws rasterize";
  rt_->frame(1.0 / 60);
  EXPECT_EQ(surface.shown, 1) << "shown as the next frame starts to draw";
  render_->showHeldFrame();
  render_->showHeldFrame();
  EXPECT_EQ(surface.shown, 2) << "shown once before the loop waits";

  // The capture is asked for after a frame is held: that one is left unshown, and the
  // capture is this frame's, shown at once.
  rt_->frame(1.0 / 60);
  rt_->world().find("Box")->setActive(false);
  window_->requestCapture();
  rt_->frame(1.0 / 60);
  EXPECT_EQ(surface.shown, 3);
  ASSERT_TRUE(window_->lastCapture());
  const Vec3 centre = at(*window_->lastCapture(), Vec2(Camera::main(*rt_)->worldToScreen({0, 0.5f, 0})));
  EXPECT_FALSE(near(centre, expectedFace(kBox, {0, 0, -1}), 8)) << "the capture shows the box gone";
  release_.reset();
  rt_.reset();  // before the surface the renderer draws on
}

// The sun is drawn in the sky where the main light comes from, and only there.
TEST_P(Picture, TheSunSitsWhereTheLightComesFrom) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(640, 360));
  ASSERT_TRUE(rt_->scenes().loadNow("shot"));
  aim();
  Transform& cam = rt_->world().find("Camera")->transform();
  cam.lookAt(cam.position() + kToLight);
  auto shoot = [&](const char* name) {
    rt_->frame(1.0 / 60);
    window_->requestCapture(fs::path(RENDER_TEST_OUTPUT) / (std::string(name) + "-" + GetParam() + ".png"));
    rt_->frame(1.0 / 60);
    EXPECT_TRUE(window_->lastCapture());
    return window_->lastCapture() ? *window_->lastCapture() : Image{};
  };
  const Image sun = shoot("sun");
  ASSERT_EQ(sun.width, 640);
  const Vec3 centre = at(sun, {320, 180}), edge = at(sun, {320, 1});
  EXPECT_GT(std::min({centre.x, centre.y, centre.z}), 225) << "the sun's disc at the centre";
  EXPECT_TRUE(inSkyGradient(edge)) << "30 degrees off, the plain sky: " << edge.x << ", " << edge.y << ", " << edge.z;
  // Between the two, its halo brightens the sky.
  EXPECT_GT(brightness(at(sun, {320, 140})), brightness(edge) + 20);

  rt_->world().find("Look")->getComponent<Environment>()->sun = false;
  const Vec3 none = at(shoot("no-sun"), {320, 180});
  EXPECT_TRUE(inSkyGradient(none)) << "no sun: " << none.x << ", " << none.y << ", " << none.z;
}

// The low look lights per vertex without shadows: flat faces keep their colours, shadowed
// ground is lit; on both looks the fog covers what stands beyond its end.
TEST_P(Picture, TheLowLookKeepsTheColoursAndBothLooksFogTheDistance) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(640, 360));
  ASSERT_TRUE(rt_->scenes().loadNow("shot"));
  aim();
  render_->quality().lowLook = true;
  rt_->frame(1.0 / 60);
  window_->requestCapture(fs::path(RENDER_TEST_OUTPUT) / (std::string("low-look-") + GetParam() + ".png"));
  rt_->frame(1.0 / 60);
  ASSERT_TRUE(window_->lastCapture());
  const Image low = *window_->lastCapture();
  Camera& cam = *Camera::main(*rt_);
  auto screen = [&](Vec3 world) { return Vec2(cam.worldToScreen(world)); };
  EXPECT_TRUE(near(at(low, screen({0, 0.5f, 0})), expectedFace(kBox, {0, 0, -1}), 6)) << "box centre";
  EXPECT_TRUE(near(at(low, screen({0.1f, 1.25f, 0.1f})), expectedFace(kBox, {0, 1, 0}), 6)) << "box top";
  EXPECT_TRUE(near(at(low, screen({-0.75f, 0.3f, 0.2f})), expectedFace(kBox, {-1, 0, 0}), 6)) << "box left face";
  EXPECT_TRUE(near(at(low, screen({-1.1f, -0.25f, 0.9f})), expectedFace(kGround, {0, 1, 0}), 8)) << "no shadow";
  EXPECT_EQ(render_->stats().shadowDrawCalls, 0);

  auto& env = *rt_->world().find("Look")->getComponent<Environment>();
  env.fog = true;
  env.fogColour = {0.8f, 0.5f, 0.2f, 1};
  env.fogStart = 1;
  env.fogEnd = 3;  // the box is some 6 m away
  for (bool lowLook : {true, false}) {
    render_->quality().lowLook = lowLook;
    window_->requestCapture();
    rt_->frame(1.0 / 60);
    ASSERT_TRUE(window_->lastCapture());
    const Vec3 want(tone(0.8f) * 255, 0.5f * 255, 0.2f * 255);
    EXPECT_TRUE(near(at(*window_->lastCapture(), screen({0, 0.5f, 0})), want, 4)) << "fogged box, low look " << lowLook;
  }
}

// Only casters whose shadow can fall in view go into the map: a box out of view, up-light
// of open ground in view, still shadows it; the box behind the camera, whose shadow falls
// behind it too, is left out.
TEST_P(Picture, CastersOutOfViewShadowWhatIsInViewAndNoMore) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(640, 360));
  auto& window = window_;
  RenderService& render = *render_;
  ASSERT_TRUE(rt_->scenes().loadNow("shot"));
  aim();
  // Up-light of the ground at (1.8, -0.25, -2), above, right of and behind the camera.
  const Vec3 ground{1.8f, -0.25f, -2};
  const Vec3 floater = ground + kToLight * (6.25f / kToLight.y);
  SceneObject& o = rt_->world().create("Floater");
  o.transform().setPosition(floater);
  o.addComponent<MeshRenderer>().size = Vec3(0.8f);
  rt_->frame(1.0 / 60);
  window->requestCapture();
  rt_->frame(1.0 / 60);
  ASSERT_TRUE(window->lastCapture());
  const Image& img = *window->lastCapture();

  const RenderStats& s = render.stats();
  EXPECT_EQ(s.culled, 2) << "the floating box and the box behind the camera are out of view";
  EXPECT_EQ(s.shadowCasters, 4) << "the box, the marker, the ground and the floating box; not the box behind";
  Camera& cam = *Camera::main(*rt_);
  const Vec3 shaded = at(img, Vec2(cam.worldToScreen(ground)));
  const Vec3 open = at(img, Vec2(cam.worldToScreen(ground + Vec3(-1.2f, 0, 0))));
  EXPECT_TRUE(near(shaded, expectedFace(kGround, {0, 1, 0}, true), 8)) << "ground in the floating box's shadow";
  EXPECT_TRUE(near(open, expectedFace(kGround, {0, 1, 0}), 8)) << "open ground beside it";
}

// Every primitive draws at its place in its colour; model parts take the part colours
// and follow their bones; emission shows at full strength whatever the light.
TEST_P(Picture, EveryShapeAndModelPartDrawsWhereItIs) {
  content_.write("models/figure.model.json", R"({"parts": [
      {"shape": "box", "size": [0.8, 0.8, 0.8], "colour": [0, 1, 1]},
      {"shape": "sphere", "size": [0.5, 0.5, 0.5], "colour": [1, 0, 0], "bone": "Head"}]})");
  ASSERT_NO_FATAL_FAILURE(openRenderer(640, 360));
  auto& window = window_;

  World& w = rt_->world();
  addMainCamera({0, 1, -9}, {0, 0.6f, 0});
  SceneObject& sun = w.create("Sun");
  sun.addComponent<DirectionalLight>().shadows = false;
  sun.transform().lookAt(Vec3(0.2f, -0.5f, 1));
  struct Item {
    MeshShape shape;
    Color colour;
    float x;
  } items[] = {{MeshShape::Box, {0.9f, 0.1f, 0.1f, 1}, -5},     {MeshShape::Sphere, {0.1f, 0.9f, 0.1f, 1}, -3},
               {MeshShape::Capsule, {0.1f, 0.1f, 0.9f, 1}, -1}, {MeshShape::Cylinder, {0.9f, 0.9f, 0.1f, 1}, 1},
               {MeshShape::Cone, {0.9f, 0.1f, 0.9f, 1}, 3}};
  for (const auto& it : items) {
    SceneObject& o = w.create("Shape");
    o.transform().setPosition({it.x, 0.6f, 0});
    auto& r = o.addComponent<MeshRenderer>();
    r.shape = it.shape;
    r.size = it.shape == MeshShape::Capsule ? Vec3(0.8f, 1.6f, 0.8f) : Vec3(1.2f);
    r.material.baseColour = it.colour;
  }
  SceneObject& glow = w.create("Glow");
  glow.transform().setPosition({0, 2.4f, 0});
  auto& g = glow.addComponent<MeshRenderer>();
  g.size = Vec3(0.6f);
  g.material.baseColour = {0, 0, 0, 1};
  g.material.emission = {0, 0, 1, 1};
  SceneObject& figure = w.create("Figure");
  figure.transform().setPosition({5, 0.4f, 0});
  auto& fr = figure.addComponent<MeshRenderer>();
  fr.shape = MeshShape::Model;
  fr.model.path = "models/figure.model.json";
  fr.material.baseColour = {1, 1, 1, 1};
  SceneObject& head = w.create("Head", &figure);
  head.transform().setLocalPosition({0, 0.75f, 0});

  rt_->frame(1.0 / 60);
  window->requestCapture(fs::path(RENDER_TEST_OUTPUT) / (std::string("shapes-") + GetParam() + ".png"));
  rt_->frame(1.0 / 60);
  ASSERT_TRUE(window->lastCapture());
  const Image img = *window->lastCapture();
  Camera& c = *Camera::main(*rt_);
  auto pixel = [&](const Image& im, Vec3 world) { return at(im, Vec2(c.worldToScreen(world))); };
  // The dominant channels say which colour it is, whatever the shading.
  auto pattern = [](Vec3 p) {
    const float m = std::max({p.x, p.y, p.z});
    return Vec3(p.x > m * 0.6f, p.y > m * 0.6f, p.z > m * 0.6f);
  };
  for (const auto& it : items) {
    const Vec3 got = pixel(img, {it.x, 0.6f, 0});
    EXPECT_EQ(pattern(got), pattern({it.colour.r, it.colour.g, it.colour.b}))
        << "shape " << static_cast<int>(it.shape) << " at x " << it.x << ": (" << got.x << ", " << got.y << ", " << got.z << ")";
    EXPECT_GT(brightness(got), 90);
  }
  const Vec3 glowing = pixel(img, {0, 2.4f, 0});  // black but emissive: blue, plus a faint highlight
  EXPECT_NEAR(glowing.z, tone(1) * 255, 8) << "emission, through the tone curve";
  EXPECT_LT(std::max(glowing.x, glowing.y), 40) << "emission";
  EXPECT_EQ(pattern(pixel(img, {5, 0.4f, 0})), Vec3(0, 1, 1)) << "model body";
  EXPECT_EQ(pattern(pixel(img, {5, 1.15f, 0})), Vec3(1, 0, 0)) << "model head on its bone";

  // The head part follows its bone.
  head.transform().setLocalPosition({0, 1.6f, 0});
  window->requestCapture();
  rt_->frame(1.0 / 60);
  ASSERT_TRUE(window->lastCapture());
  EXPECT_EQ(pattern(pixel(*window->lastCapture(), {5, 2.0f, 0})), Vec3(1, 0, 0)) << "head after the bone moved";
  EXPECT_NE(pattern(pixel(*window->lastCapture(), {5, 1.15f, 0})), Vec3(1, 0, 0)) << "nothing left where the head was";
}

// A facade's windows, shop fronts and door come from the material's pattern alone: the
// same box without it is one colour. Windows at their bays and floors, the wall between.
TEST_P(Picture, FacadePatternDrawsWindowsDoorsAndShopFronts) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(640, 360));
  World& w = rt_->world();
  addMainCamera({0, 6, -16}, {0, 6, 0});
  SceneObject& sun = w.create("Sun");
  sun.addComponent<DirectionalLight>().shadows = false;
  sun.transform().lookAt(Vec3(0.3f, -0.6f, 1));
  // 12 m wide: five bays of 2.4 m, the door in the middle one; floors of 3.1 m above 4.2 m of shops.
  SceneObject& b = w.create("Building");
  b.transform().setPosition({0, 7.5f, 0});
  auto& r = b.addComponent<MeshRenderer>();
  r.size = {12, 15, 6};
  r.material.baseColour = {0.8f, 0.2f, 0.15f, 1};
  r.material.pattern = SurfacePattern::BrickFacade;
  Camera& c = *Camera::main(*rt_);
  auto look = [&](const char* name) {
    window_->requestCapture(fs::path(RENDER_TEST_OUTPUT) / (std::string(name) + "-" + GetParam() + ".png"));
    rt_->frame(1.0 / 60);
    EXPECT_TRUE(window_->lastCapture());
    return *window_->lastCapture();
  };
  auto red = [](Vec3 p) { return p.x > 1.8f * std::max(p.y, p.z); };
  rt_->frame(1.0 / 60);
  const Image img = look("facade");
  auto pixel = [&](const Image& im, float x, float y) { return at(im, Vec2(c.worldToScreen({x, y, -3.01f}))); };
  for (float x : {-4.8f, -2.4f, 2.4f, 4.8f}) {
    EXPECT_FALSE(red(pixel(img, x, 4.2f + 0.53f * 3.1f))) << "a window on the first floor at x " << x;
    EXPECT_FALSE(red(pixel(img, x, 4.2f + 1.53f * 3.1f))) << "a window on the second floor at x " << x;
    EXPECT_FALSE(red(pixel(img, x, 1.7f))) << "a shop window at x " << x;
    EXPECT_TRUE(red(pixel(img, x - 1.1f, 4.2f + 0.53f * 3.1f))) << "the wall between windows at x " << x - 1.1f;
  }
  const Vec3 door = pixel(img, 0, 1.2f);
  EXPECT_FALSE(red(door)) << "the door in the middle bay";
  EXPECT_LT(brightness(door), brightness(pixel(img, -1.1f, 5.8f))) << "the door is darker than the wall";

  r.material.pattern = SurfacePattern::None;
  const Image plain = look("facade-plain");
  for (float y : {1.2f, 1.7f, 4.2f + 0.53f * 3.1f}) EXPECT_TRUE(red(pixel(plain, 0, y))) << "no pattern, no window at y " << y;
}

// A shape under a pixel across is not drawn (a figure's eyes far off), nor its shadow;
// the same shape near the camera is.
TEST_P(Picture, SubPixelShapesAreLeftOut) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(640, 360));
  World& w = rt_->world();
  addMainCamera({0, 0, 0}, {0, 0, 1});
  w.create("Sun").addComponent<DirectionalLight>();
  SceneObject& eye = w.create("Eye");
  auto& r = eye.addComponent<MeshRenderer>();
  r.shape = MeshShape::Sphere;
  r.size = Vec3(0.02f);
  for (const auto& [distance, drawn] : {std::pair{60.0f, 0}, std::pair{2.0f, 1}}) {
    eye.transform().setPosition({0, 0, distance});
    rt_->frame(1.0 / 60);
    EXPECT_EQ(render_->stats().instances, drawn) << "a 2 cm sphere " << distance << " m away";
    if (drawn == 0) EXPECT_EQ(render_->stats().shadowCasters, 0);
  }
}

// Shapes a few centimetres across (fingers, eyes, trim) cast no shadow, and round casters
// go into the map as their coarse twins: the shadow pass pays far fewer triangles.
TEST_P(Picture, SmallShapesCastNoShadowAndRoundOnesCastCoarse) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(640, 360));
  World& w = rt_->world();
  addMainCamera({0, 0, 0}, {0, 0, 1});
  w.create("Sun").addComponent<DirectionalLight>();
  SceneObject& ball = w.create("Ball");
  ball.transform().setPosition({0, 0, 3});
  auto& r = ball.addComponent<MeshRenderer>();
  r.shape = MeshShape::Sphere;
  r.size = Vec3(0.06f);
  rt_->frame(1.0 / 60);
  EXPECT_EQ(render_->stats().instances, 1) << "a 6 cm sphere 3 m away is drawn";
  EXPECT_EQ(render_->stats().shadowCasters, 0) << "but casts nothing";
  r.size = Vec3(0.6f);
  rt_->frame(1.0 / 60);
  ASSERT_EQ(render_->stats().shadowCasters, 1);
  EXPECT_GT(render_->stats().triangles, 300u) << "drawn whole, a large circle on screen";
  EXPECT_LT(render_->stats().shadowTriangles, 120u) << "cast as the coarse sphere";
}

struct HitCounter : Component {
  int hits = 0;
  SceneObject* last = nullptr;
  void onParticleHit(SceneObject& other) override {
    ++hits;
    last = &other;
  }
};

// Particles draw as soft camera-facing spots (additive ones brighten what is behind);
// hits reach the emitter's and the hit object's behaviours once per step.
TEST_P(Picture, ParticlesDrawAndReportTheirHits) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(320, 180));
  auto& window = window_;
  RenderService& render = *render_;

  World& w = rt_->world();
  addMainCamera({0, 1, -6});
  stillParticle(w, "Glow", {0.8f, 1, 0}, 1.2f, ParticleBlend::Additive, {0.6f, 0.6f, 0.6f, 1});
  stillParticle(w, "Smoke", {-0.8f, 1, 0}, 1.2f, ParticleBlend::Alpha, {0.9f, 0.1f, 0.1f, 1});

  SceneObject& target = w.create("Target");
  auto& targetCounter = target.addComponent<HitCounter>();
  SceneObject& spray = w.create("Spray");
  spray.transform().setPosition({0, -50, 0});  // out of view
  auto& emitterCounter = spray.addComponent<HitCounter>();
  auto& sp = spray.addComponent<ParticleSystem>();
  sp.emissionRate = 600;  // ten a step, every one a hit
  sp.collide = true;
  int queries = 0;
  rt_->service<ParticleService>()->particleCollision = [&](const Vec3&, const Vec3&, int, ParticleHit& hit) {
    ++queries;
    hit.object = &target;
    return true;
  };

  for (int i = 0; i < 3; ++i) rt_->frame(1.0 / 60);
  EXPECT_EQ(queries, 30);
  EXPECT_EQ(emitterCounter.hits, 3);
  EXPECT_EQ(targetCounter.hits, 3);
  EXPECT_EQ(emitterCounter.last, &target);
  EXPECT_EQ(targetCounter.last, &spray);
  EXPECT_EQ(render.liveParticleSystems(), 3u);

  window->requestCapture(fs::path(RENDER_TEST_OUTPUT) / (std::string("particles-") + GetParam() + ".png"));
  rt_->frame(1.0 / 60);
  ASSERT_TRUE(window->lastCapture());
  const Image& img = *window->lastCapture();
  EXPECT_EQ(render.stats().particles, 2);
  Camera& c = *Camera::main(*rt_);
  const Vec3 sky = at(img, {5, 5});
  const Vec3 glow = at(img, Vec2(c.worldToScreen({0.8f, 1, 0})));
  const Vec3 smoke = at(img, Vec2(c.worldToScreen({-0.8f, 1, 0})));
  for (int k = 0; k < 3; ++k) EXPECT_GE(glow[k], std::min(254.0f, sky[k] + 100)) << "additive adds to the sky";
  EXPECT_TRUE(near(smoke, {230, 26, 26}, 6)) << "an opaque alpha particle shows its colour at its centre";
  // Soft edges: half a radius out the spot is fainter than at its centre.
  const Vec3 edge = at(img, Vec2(c.worldToScreen({-0.8f + 0.45f, 1, 0})));
  EXPECT_GT(edge.y, smoke.y + 20);

  spray.getComponent<ParticleSystem>()->stop();
  w.find("Glow")->setActive(false);
  EXPECT_EQ(render.liveParticleSystems(), 2u);
}

// A particle at the camera fades to nothing, one half-way through the fade range shows in
// part, one beyond it whole: dust round a close camera does not fill the screen.
TEST_P(Picture, ParticlesFadeOutNearTheCamera) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(320, 180));
  World& w = rt_->world();
  addMainCamera({0, 1, -6});
  // Small beside its distance: the fade depends on that alone.
  auto& p = stillParticle(w, "Smoke", {0, 1, 0}, 0.05f, ParticleBlend::Alpha, {0.9f, 0.1f, 0.1f, 1});
  SceneObject& o = p.object();
  const Vec2 fade = render_->particleNearFade;
  EXPECT_FLOAT_EQ(fade.x, 0.3f);
  EXPECT_FLOAT_EQ(fade.y, 2.0f);
  struct Case {
    float distance;
    float redShare;  // of the way from the sky to the particle's own red
  } cases[] = {{0.2f, 0}, {(fade.x + fade.y) / 2, 0.5f}, {4.0f, 1}};
  auto shot = [&] {
    rt_->frame(1.0 / 60);
    window_->requestCapture(fs::path(RENDER_TEST_OUTPUT) / (std::string("near-fade-") + GetParam() + ".png"));
    rt_->frame(1.0 / 60);
    return window_->lastCapture() ? at(*window_->lastCapture(), {160, 90}) : Vec3(-1000);
  };
  o.setActive(false);
  const Vec3 sky = shot();
  o.setActive(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    o.transform().setPosition({0, 1, -6 + c.distance});
    p.startSize = p.endSize = 0.05f * c.distance;  // the same size on screen at every distance
    p.stop();
    p.clear();
    p.play();
    const Vec3 centre = shot();
    const float want = sky.x + (230 - sky.x) * c.redShare;
    EXPECT_NEAR(centre.x, want, 20) << "sky red " << sky.x;
  }
}

struct PauseWatcher : Component {
  std::vector<bool> seen;
  void onAppPause(bool paused) override { seen.push_back(paused); }
};

// The event pump: every event reaches the handler; focus changes become the app pause,
// F12 saves a picture into the screenshot folder, closing asks the game to quit.
TEST_P(Picture, EventPumpReportsFocusSavesF12AndQuits) {
  ASSERT_NO_FATAL_FAILURE(openRenderer(320, 180));
  auto& window = window_;
  auto& watcher = rt_->world().create("Watcher").addComponent<PauseWatcher>();
  rt_->frame(1.0 / 60);
  window->pumpEvents(rt_.get());  // whatever the window system sent on opening

  window->screenshotFolder = data_.path() / "shots";
  const Uint32 id = SDL_GetWindowID(window->sdl());
  auto windowEvent = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = what;
    SDL_PushEvent(&e);
  };
  watcher.seen.clear();
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = id;
  key.key.keysym.scancode = SDL_SCANCODE_F12;
  key.key.keysym.sym = SDLK_F12;
  SDL_PushEvent(&key);
  int handled = 0;
  window->pumpEvents(rt_.get(), [&](const SDL_Event&) { ++handled; });
  EXPECT_EQ(handled, 3);
  EXPECT_EQ(watcher.seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(rt_->app().quitRequested());

  rt_->frame(1.0 / 60);  // the capture is taken as the frame is presented
  std::vector<fs::path> saved;
  for (auto& f : fs::directory_iterator(window->screenshotFolder)) saved.push_back(f.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].extension(), ".png");
  EXPECT_EQ(saved[0].filename().string().rfind("screenshot-", 0), 0u) << saved[0];

  windowEvent(SDL_WINDOWEVENT_CLOSE);
  window->pumpEvents(rt_.get());
  EXPECT_TRUE(window->closeRequested());
  EXPECT_TRUE(rt_->app().quitRequested());
}

// The same scene on the desktop and the ES context: apart from rounding, one picture.
class BothContexts : public Picture {};

TEST_P(BothContexts, DrawTheSamePicture) {
  auto draw = [&](bool es) {
    std::optional<Image> img;
    openRenderer(640, 360, es);
    if (!window_) return img;
    render_->drawInterface = [&](ImDrawList& list, Vec2) {
      list.AddText(ImGui::GetFont(), 32, {24, 20}, kLabel, "ROAR");
    };
    if (!rt_->scenes().loadNow("shot")) return img;
    aim();
    rt_->frame(1.0 / 60);
    window_->requestCapture(fs::path(RENDER_TEST_OUTPUT) / ("both-" + driver() + (es ? "-gles" : "") + ".png"));
    rt_->frame(1.0 / 60);
    img = window_->lastCapture();
    EXPECT_EQ(window_->glMessages(), std::vector<std::string>{}) << (es ? "ES" : "desktop");
    release_.reset();
    window_.reset();
    return img;
  };
  const auto desktop = draw(false);
  ASSERT_TRUE(desktop);
  rt_.reset();
  ASSERT_NO_FATAL_FAILURE(makeRuntime());
  const auto es = draw(true);
  ASSERT_TRUE(es);
  ASSERT_EQ(desktop->rgba.size(), es->rgba.size());
  double sum = 0;
  int worst = 0;
  for (std::size_t i = 0; i < es->rgba.size(); ++i) {
    const int d = std::abs(int(desktop->rgba[i]) - int(es->rgba[i]));
    sum += d;
    worst = std::max(worst, d);
  }
  const double meanPercent = sum / static_cast<double>(es->rgba.size()) / 255.0 * 100.0;
  RecordProperty("meanDifferencePercent", std::to_string(meanPercent));
  EXPECT_LT(meanPercent, 1.0) << "largest channel difference " << worst;
}

INSTANTIATE_TEST_SUITE_P(Drivers, BothContexts, ::testing::Values("x11", "offscreen"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Drivers, Picture, ::testing::Values("x11", "offscreen", "x11-gles", "offscreen-gles"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n) if (c == '-') c = '_';
                           return n;
                         });

// A screenshot run goes through runWindowed: the scene loads, frames run, the PNG is
// written and the run ends by itself.
TEST_P(Picture, ScreenshotRunWritesThePngAndEnds) {
  WindowOptions o;
  o.width = 320;
  o.height = 180;
  o.scene = "shot";
  o.screenshot = data_.path() / "shots" / "shot.png";
  o.screenshotAfter = 0.25;
  o.gles = gles();
  int frames = 0;
  o.onReady = [&](Window&, RenderService& r) {
    r.drawInterface = [&](ImDrawList&, Vec2) { ++frames; };
  };
  ASSERT_EQ(runWindowed(*rt_, o), 0);
  EXPECT_EQ(frames, 15);  // 0.25 s of 1/60 s frames
  int w = 0, h = 0;
  ASSERT_TRUE(fs::exists(o.screenshot));
  std::ifstream in(o.screenshot, std::ios::binary);
  char magic[8] = {};
  in.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  in.seekg(16);
  unsigned char dims[8];
  in.read(reinterpret_cast<char*>(dims), 8);
  w = dims[0] << 24 | dims[1] << 16 | dims[2] << 8 | dims[3];
  h = dims[4] << 24 | dims[5] << 16 | dims[6] << 8 | dims[7];
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);
}

// No display at all: a clear message naming the ways to run instead, not a hang.
TEST(WindowOpen, WithoutADisplaySaysSoAndPointsToTheAlternatives) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SDL_VIDEODRIVER");
  std::string error;
  auto w = Window::open({}, error);
  EXPECT_FALSE(w);
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  EXPECT_NE(error.find("--headless"), std::string::npos) << error;
  EXPECT_NE(error.find("--screenshot"), std::string::npos) << error;
  EXPECT_NE(error.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << error;
}

TEST(WindowOpen, SizeOption) {
  struct Case {
    const char* text;
    bool ok;
    int w, h;
  } cases[] = {{"1280x720", true, 1280, 720}, {"800X600", true, 800, 600}, {"1280", false, 0, 0},
               {"x720", false, 0, 0},         {"12x7", false, 0, 0},         {"1280x720p", false, 0, 0}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    std::string error;
    EXPECT_EQ(parseWindowSize(c.text, w, h, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    } else {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
  }
}

}  // namespace
