// The sandbox scene as a player first sees it, through the game binary: streets and
// buildings of several colours below the horizon and around it, the hero in front of
// the camera, and the minimap in the top right corner. Drawn by Mesa, with SDL's
// offscreen driver and, when it is installed, on a private Xvfb display.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "tests/engine/render/xvfb.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;

struct Rgb {
  float r, g, b;
};
struct Hsv {
  float h, s, v;  // degrees, 0..1, 0..1
};

Hsv hsv(const Rgb& c) {
  const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
  float h = 0;
  if (d > 1e-5f) {
    if (mx == c.r) h = 60 * std::fmod((c.g - c.b) / d + 6, 6.0f);
    else if (mx == c.g) h = 60 * ((c.b - c.r) / d + 2);
    else h = 60 * ((c.r - c.g) / d + 4);
  }
  return {h, mx > 0 ? d / mx : 0, mx};
}

struct Picture {
  int w = 0, h = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
  bool load(const fs::path& file) {
    int n = 0;
    px.reset(stbi_load(file.c_str(), &w, &h, &n, 3));
    return px != nullptr;
  }
  Rgb at(int x, int y) const {
    const unsigned char* p = px.get() + (static_cast<std::size_t>(y) * w + x) * 3;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
  // The share of pixels in [x0, x1) × [y0, y1) (fractions of the picture) that pass.
  template <class F>
  float share(float x0, float y0, float x1, float y1, F&& pass) const {
    int n = 0, hit = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
      for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n) hit += pass(at(x, y)) ? 1 : 0;
    return n ? static_cast<float>(hit) / static_cast<float>(n) : 0;
  }
};

// The environment's default sky gradient, horizon to top.
bool skyLike(const Rgb& c) {
  const Rgb horizon{0.7f, 0.8f, 0.9f}, top{0.22f, 0.42f, 0.78f};
  const Rgb d{top.r - horizon.r, top.g - horizon.g, top.b - horizon.b};
  const Rgb e{c.r - horizon.r, c.g - horizon.g, c.b - horizon.b};
  const float t = std::clamp((e.r * d.r + e.g * d.g + e.b * d.b) / (d.r * d.r + d.g * d.g + d.b * d.b), 0.0f, 1.0f);
  const float dr = e.r - d.r * t, dg = e.g - d.g * t, db = e.b - d.b * t;
  return std::sqrt(dr * dr + dg * dg + db * db) < 0.06f;
}

// The hero's warm, strongly saturated colours (the capsule's orange, the rig's red and
// gold); the city's bricks and terracotta are duller.
bool heroLike(const Rgb& c) {
  const Hsv k = hsv(c);
  return (k.h < 45 || k.h > 350) && k.s > 0.7f && k.v > 0.3f;
}

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("roarstrike-sandbox-picture-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void takeAndCheck(const std::string& driver) {
  TempFolder data;
  const fs::path shot = fs::path(PICTURE_OUTPUT) / ("sandbox-" + driver + ".png");
  const fs::path log = data.path / "run.log";
  std::error_code ec;
  fs::remove(shot, ec);
  const std::string cmd = std::string("'") + ROARSTRIKE_BINARY + "' --scene sandbox --size " + std::to_string(kWidth) + "x" +
                          std::to_string(kHeight) + " --screenshot '" + shot.string() + "' --after 2 --data-dir '" +
                          data.path.string() + "' --config '" + (data.path / "none.json").string() + "' > '" +
                          log.string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_EQ(rc, 0) << cmd << "\n" << readAll(log);
  Picture pic;
  ASSERT_TRUE(pic.load(shot)) << "no picture at " << shot << "\n" << readAll(log);
  ASSERT_EQ(pic.w, kWidth);
  ASSERT_EQ(pic.h, kHeight);
  SCOPED_TRACE("picture: " + shot.string());

  // The city: below the horizon only streets, sidewalks and what stands on them.
  EXPECT_LT(pic.share(0, 0.55f, 1, 1, skyLike), 0.02f);
  // Buildings of several colours around the horizon: count the hue sectors (30° each)
  // that saturated pixels fill, leaving out the minimap's corner.
  std::array<float, 12> sectors{};
  for (int s = 0; s < 12; ++s)
    sectors[static_cast<std::size_t>(s)] = pic.share(0, 0.2f, 0.8f, 0.6f, [&](const Rgb& c) {
      const Hsv k = hsv(c);
      return !skyLike(c) && k.s > 0.25f && k.v > 0.2f && static_cast<int>(k.h / 30) % 12 == s;
    });
  const int filled = static_cast<int>(std::count_if(sectors.begin(), sectors.end(), [](float f) { return f > 0.01f; }));
  EXPECT_GE(filled, 3) << "building colours in too few hues";
  EXPECT_LT(pic.share(0, 0.2f, 0.8f, 0.6f, skyLike), 0.6f) << "hardly any buildings in view";

  // The hero stands in front of the camera, just below the middle of the screen.
  EXPECT_GT(pic.share(0.45f, 0.48f, 0.55f, 0.82f, heroLike), 0.08f) << "no hero near the screen centre";
  EXPECT_LT(pic.share(0, 0.45f, 0.3f, 0.85f, heroLike), 0.02f) << "hero colours all over: the check proves nothing";

  // The minimap in the top right corner: its light rim (radius 150 and margin 30 reference
  // pixels at 1920 × 1080, so 100 and 20 here) and the player's cyan arrow in the middle.
  const int cx = kWidth - 20 - 100, cy = 20 + 100, radius = 100;
  int rimmed = 0;
  for (int a = 0; a < 72; ++a) {
    const float t = static_cast<float>(a) * 3.14159265f / 36;
    bool found = false;
    for (int r = radius - 8; r <= radius + 2 && !found; ++r) {
      const int x = cx + static_cast<int>(std::lround(r * std::cos(t))), y = cy + static_cast<int>(std::lround(r * std::sin(t)));
      const Hsv k = hsv(pic.at(std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1)));
      found = k.v > 0.85f && k.s < 0.12f;
    }
    rimmed += found ? 1 : 0;
  }
  EXPECT_GE(rimmed, 54) << "no light rim round the map in the top right corner (" << rimmed << " of 72 directions)";
  const float fx = static_cast<float>(cx) / kWidth, fy = static_cast<float>(cy) / kHeight;
  EXPECT_GT(pic.share(fx - 16.0f / kWidth, fy - 16.0f / kHeight, fx + 16.0f / kWidth, fy + 16.0f / kHeight,
                      [](const Rgb& c) { return c.b > 0.85f && c.g > 0.75f && c.r < 0.45f; }),
            0.04f)
      << "no player arrow in the map's middle";
}

TEST(SandboxPicture, OffscreenShowsCityHeroAndMinimap) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  takeAndCheck("offscreen");
}

TEST(SandboxPicture, XvfbShowsCityHeroAndMinimap) {
  render_testing::Xvfb x;
  if (!x.running()) GTEST_SKIP() << x.why();
  ::unsetenv("SDL_VIDEODRIVER");
  takeAndCheck("xvfb");
}

}  // namespace
