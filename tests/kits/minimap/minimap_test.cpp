// The minimap overlay, read back through the immediate-mode record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/immediate.h"
#include "kits/minimap/map_shapes.h"
#include "kits/minimap/minimap.h"
#include "kits/minimap/minimap_marker.h"
#include "tests/support/temp_runtime.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::ui::DrawCall;
using kits::MarkerKind;
using kits::MinimapMarker;

class MinimapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.start();
    auto& w = t.rt->world();
    player = &w.create("Hero");
    camera = &w.create("Camera");
    camera->setTag("MainCamera");
    camera->transform().setPosition({0, 3, -5});  // facing north (+Z)
    map = &w.create("MapCanvas").addComponent<kits::Minimap>();
    map->setPlayer(player);
  }

  MinimapMarker& npc(const Vec3& at, MarkerKind kind = MarkerKind::Enemy) {
    SceneObject& o = t.rt->world().create("Npc");
    o.transform().setPosition(at);
    auto& m = o.addComponent<MinimapMarker>();
    m.kind = kind;
    return m;
  }

  // This frame's calls in a colour.
  std::vector<DrawCall> drawnIn(const Color& c) {
    t.frames(1);
    std::vector<DrawCall> out;
    for (const auto& d : engine::ui::recordedDrawCalls())
      if (d.colour == c) out.push_back(d);
    return out;
  }

  // Where the one mark in this colour sits, relative to the map's centre (y down).
  Vec2 markAt(const MinimapMarker& m) {
    auto calls = drawnIn(m.drawnColour());
    EXPECT_EQ(calls.size(), 1u);
    kits::Minimap::View v;
    EXPECT_TRUE(map->view(v));
    if (calls.empty()) return Vec2(0);
    const auto& pts = calls.front().points;
    Vec2 c = calls.front().pixels.centre();
    if (pts.size() >= 3) {  // a polygon's mark sits on its centroid
      c = Vec2(0);
      for (const Vec2& p : pts) c += p / static_cast<float>(pts.size());
    }
    return c - v.centre;
  }

  void faceCamera(float yaw) { camera->transform().setEulerAngles({20, yaw, 0}); }

  testing_support::TempRuntime t{R"({"scenes": ["a"], "tags": ["Player", "MainCamera", "road"]})"};
  SceneObject* player = nullptr;
  SceneObject* camera = nullptr;
  kits::Minimap* map = nullptr;
};

TEST_F(MinimapTest, MarksTurnWithTheCameraAndGoWithTheirComponent) {
  MinimapMarker& east = npc({20, 0, 0});
  struct Case {
    float cameraYaw;
    Vec2 direction;  // of the mark from the centre, on screen
  };
  const Case cases[] = {{0, {1, 0}}, {90, {0, -1}}, {180, {-1, 0}}, {-90, {0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cameraYaw);
    faceCamera(c.cameraYaw);
    const Vec2 at = markAt(east);
    kits::Minimap::View v;
    ASSERT_TRUE(map->view(v));
    const float expected = 20 * v.pixelsPerMetre;
    EXPECT_NEAR(at.x, c.direction.x * expected, 0.5f);
    EXPECT_NEAR(at.y, c.direction.y * expected, 0.5f);
  }

  faceCamera(0);
  const Color red = east.drawnColour();
  east.object().removeComponent(east);  // gone at the end of this frame
  t.frames(1);
  EXPECT_TRUE(drawnIn(red).empty());
}

// Each world keeps its own marks: another world's, live at the same time, are not in it
// and nothing is left behind when that world ends.
TEST_F(MinimapTest, MarkersBelongToTheirWorld) {
  auto& mine = t.rt->world().create("Mine").addComponent<MinimapMarker>();
  const std::size_t before = MinimapMarker::live(t.rt->world()).size();
  {
    testing_support::TempRuntime other;
    other.start();
    auto& theirs = other.rt->world().create("Theirs").addComponent<MinimapMarker>();
    EXPECT_EQ(MinimapMarker::live(other.rt->world()), std::vector<MinimapMarker*>{&theirs});
    EXPECT_EQ(MinimapMarker::live(t.rt->world()).size(), before);
  }
  const auto& live = MinimapMarker::live(t.rt->world());
  EXPECT_NE(std::find(live.begin(), live.end(), &mine), live.end());
}

TEST_F(MinimapTest, HidesWhileTheObjectItShowsWithIsInactive) {
  const Color base = map->background;
  auto& controls = t.rt->world().create("Controls");
  map->showWith = &controls;
  EXPECT_FALSE(drawnIn(base).empty());
  controls.setActive(false);  // a dialogue or a menu is up
  EXPECT_TRUE(drawnIn(base).empty());
  controls.setActive(true);
  EXPECT_FALSE(drawnIn(base).empty());
}

TEST_F(MinimapTest, FollowsWhicheverPlayerItIsGiven) {
  MinimapMarker& m = npc({20, 0, 0});
  EXPECT_GT(markAt(m).x, 10);
  SceneObject& other = t.rt->world().create("Lion");
  other.transform().setPosition({40, 0, 0});
  map->setPlayer(&other);
  EXPECT_LT(markAt(m).x, -10);  // the mark is west of the new player
  t.rt->world().destroy(other);
  t.frames(1);
  EXPECT_TRUE(drawnIn(m.drawnColour()).empty());  // no player, no map
  EXPECT_TRUE(drawnIn(map->background).empty());
}

TEST_F(MinimapTest, KindsPickShapesAndFarMarksSitOnTheRim) {
  struct Case {
    MarkerKind kind;
    DrawCall::Kind drawn;
  };
  const Case cases[] = {{MarkerKind::Enemy, DrawCall::Kind::Polygon},
                        {MarkerKind::Robot, DrawCall::Kind::Rect},
                        {MarkerKind::Civilian, DrawCall::Kind::Circle},
                        {MarkerKind::Pickup, DrawCall::Kind::Polygon}};
  float z = 5;
  for (const Case& c : cases) {
    MinimapMarker& m = npc({0, 0, z += 5}, c.kind);
    auto calls = drawnIn(m.drawnColour());
    ASSERT_EQ(calls.size(), 1u) << static_cast<int>(c.kind);
    EXPECT_EQ(calls.front().kind, c.drawn);
    t.rt->world().destroy(m.object());
    t.frames(1);
  }
  MinimapMarker& custom = npc({0, 0, 10}, MarkerKind::Civilian);
  custom.colour = {0.1f, 0.9f, 0.3f, 1};
  custom.shape = kits::MarkerShape::Square;
  auto calls = drawnIn(custom.colour);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls.front().kind, DrawCall::Kind::Rect);

  kits::Minimap::View v;
  ASSERT_TRUE(map->view(v));
  const float size = custom.drawnSize() * v.radius / map->radius;
  custom.transform().setPosition({0, 0, 500});
  EXPECT_NEAR(glm::length(markAt(custom)), v.radius - size * 0.5f, 0.5f);
  map->pinToEdge = false;
  EXPECT_TRUE(drawnIn(custom.colour).empty());
}

TEST_F(MinimapTest, GroundPlanIsClippedToTheDisc) {
  // A long road from the scene scan, a building far off the map, one added block.
  SceneObject& road = t.rt->world().create("Road");
  road.setTag("road");
  auto& surface = road.addComponent<engine::MeshRenderer>();
  surface.shape = engine::MeshShape::Plane;
  surface.size = {8, 0, 400};
  map->addFeature({{10, 10}, {6, 6}, 0}, kits::FeatureKind::Building);
  map->addFeature({{900, 0}, {6, 6}, 0}, kits::FeatureKind::Building);

  kits::Minimap::View v;
  ASSERT_TRUE(map->view(v));
  auto roads = drawnIn(map->roadColour);
  ASSERT_EQ(roads.size(), 1u);
  float top = 1e9f, bottom = -1e9f;
  for (const Vec2& p : roads.front().points) {
    EXPECT_LE(glm::length(p - v.centre), v.radius + 0.01f);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  EXPECT_NEAR(bottom - top, 2 * v.radius, 1.0f);  // runs rim to rim, north to south
  const auto buildings = drawnIn(map->buildingColour);
  ASSERT_EQ(buildings.size(), 1u);  // the far one is skipped
  EXPECT_EQ(buildings.front().points.size(), 4u);  // inside the disc: not cut
  EXPECT_GT(buildings.front().pixels.centre().x, v.centre.x);
  EXPECT_LT(buildings.front().pixels.centre().y, v.centre.y);  // north-east
}

// Over a bright sky a see-through base came out as light as the buildings, and blocks
// wall to wall ran together: the base is opaque and each building keeps an outline.
TEST_F(MinimapTest, BuildingsWallToWallStayApartOnAnOpaqueBase) {
  map->addFeature({{-3, 10}, {6, 6}, 0}, kits::FeatureKind::Building);
  map->addFeature({{3, 10}, {6, 6}, 0}, kits::FeatureKind::Building);  // shares the x = 0 wall

  const auto base = drawnIn(map->background);
  ASSERT_EQ(base.size(), 1u);
  EXPECT_EQ(base.front().colour.a, 1.0f);
  kits::Minimap::View v;
  ASSERT_TRUE(map->view(v));
  const auto outlines = drawnIn(map->buildingOutlineColour);
  const auto fills = drawnIn(map->buildingColour);
  ASSERT_EQ(outlines.size(), 2u);
  ASSERT_EQ(fills.size(), 2u);
  auto span = [](const DrawCall& d) {
    float lo = 1e9f, hi = -1e9f;
    for (const Vec2& p : d.points) {
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
    }
    return std::pair{lo, hi};
  };
  // The outlines meet at the wall; the fills stop short of it on both sides.
  const auto [westLo, westHi] = span(fills[0].pixels.centre().x < fills[1].pixels.centre().x ? fills[0] : fills[1]);
  const auto [eastLo, eastHi] = span(fills[0].pixels.centre().x < fills[1].pixels.centre().x ? fills[1] : fills[0]);
  const float wall = v.centre.x;
  EXPECT_GE(eastLo - westHi, 2.0f) << "no gap between the two buildings";
  EXPECT_LT(westHi, wall);
  EXPECT_GT(eastLo, wall);
  EXPECT_NEAR(span(outlines[0]).second - span(outlines[0]).first, 6 * v.pixelsPerMetre, 0.01f);
}

TEST(MapShapes, ClipToCircle) {
  const std::vector<Vec2> square{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  EXPECT_EQ(kits::clipToCircle(square, {0, 0}, 5), square);
  EXPECT_TRUE(kits::clipToCircle(square, {10, 0}, 2).empty());
  const auto cut = kits::clipToCircle(square, {1, 1}, 1);  // a quarter of the disc
  ASSERT_GE(cut.size(), 3u);
  float area = 0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    const Vec2 a = cut[i], b = cut[(i + 1) % cut.size()];
    area += a.x * b.y - b.x * a.y;
  }
  EXPECT_NEAR(std::fabs(area) * 0.5f, 3.14159f / 4, 0.01f);
}

}  // namespace
