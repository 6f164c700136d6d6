/*
 * Draws a round map in a screen corner: the ground plan, then the marks, then the player's arrow
 * and the rim. view() fixes the centre, scale, origin and up direction first, and every world
 * position drawn is converted through that one View. features_ holds the rectangles added by
 * callers in front and the scanned ones behind them, with added_ as the border between the two.
 * The scan waits for the first draw that has a player and repeats only after scanned_ is cleared,
 * whereas MinimapFeature and MinimapMarker objects are read afresh on each draw.
 */
#include "kits/minimap/minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/immediate.h"
#include "engine/ui/ui_service.h"
#include "kits/minimap/minimap_marker.h"

namespace kits {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// Posts, lamps and bollards are tall too, but no building is this thin.
constexpr float kMinBuildingSide = 1.5f;
// Width of a building's outline, reference pixels.
constexpr float kOutline = 1.5f;

// World z becomes the y of the result, so .y on any ground vector here means z.
Vec2 ground(const Vec3& v) { return {v.x, v.z}; }

// A ground direction as a screen direction (y down) for a view.
Vec2 screenDir(const Minimap::View& v, Vec2 d) {
  // With up at (0, 1), right is (1, 0) and a direction of +Z becomes (0, -1), up the screen. With
  // up at (1, 0), it is +X that points up and -Z that points right.
  const Vec2 right(v.up.y, -v.up.x);
  return {glm::dot(d, right), -glm::dot(d, v.up)};
}

// Static, solid boxes tall enough to be buildings, as footprints.
bool buildingFootprint(const engine::BoxCollider& b, float minHeight, MapRect& out) {
  // A box on a rigid body may move, and a scanned footprint stays where it was found.
  if (!b.isLive() || b.isTrigger() || b.attachedRigidbody()) return false;
  const engine::Transform& t = b.transform();
  const glm::mat4& m = t.localToWorld();
  const Vec3 c = t.transformPoint(b.center());
  // The length of a matrix column is the world scale along that axis, parents included.
  const float height = b.size().y * glm::length(Vec3(m[1]));
  // The top is measured from world height 0, not from the ground below: a box 4 m high centred at
  // 2 m has its top at 4.
  if (c.y + height * 0.5f < minHeight) return false;
  const Vec2 size(b.size().x * glm::length(Vec3(m[0])), b.size().z * glm::length(Vec3(m[2])));
  if (size.x < kMinBuildingSide || size.y < kMinBuildingSide) return false;
  const Vec3 f = t.forward();
  out = {ground(c), size, (f.x == 0 && f.z == 0) ? 0.0f : glm::degrees(std::atan2(f.x, f.z))};
  return true;
}

}  // namespace

void Minimap::describe(engine::TypeBuilder<Minimap>& t) {
  t.field("player", &Minimap::player)
      .field("showWith", &Minimap::showWith)
      .field("corner", &Minimap::corner)
      .field("radius", &Minimap::radius, {.min = 1, .max = 10000, .unit = "px"})
      .field("margin", &Minimap::margin, {.min = 0, .max = 10000, .unit = "px"})
      .field("worldRadius", &Minimap::worldRadius, {.min = 0.01, .max = 100000, .unit = "m"})
      .field("rotateWithCamera", &Minimap::rotateWithCamera)
      .field("pinToEdge", &Minimap::pinToEdge)
      .field("scanScene", &Minimap::scanScene)
      .field("roadTag", &Minimap::roadTag)
      .field("buildingMinHeight", &Minimap::buildingMinHeight, {.min = 0, .max = 1000, .unit = "m"})
      .field("background", &Minimap::background)
      .field("rimColour", &Minimap::rimColour)
      .field("roadColour", &Minimap::roadColour)
      .field("buildingColour", &Minimap::buildingColour)
      .field("buildingOutlineColour", &Minimap::buildingOutlineColour)
      .field("waterColour", &Minimap::waterColour)
      .field("parkColour", &Minimap::parkColour)
      .field("playerColour", &Minimap::playerColour)
      .method("rescan", &Minimap::rescan)
      .method("clearFeatures", &Minimap::clearFeatures);
}

void Minimap::addFeature(const MapRect& worldRect, FeatureKind kind) {
  // Goes in at the border, ahead of the scanned entries: with 2 added and 5 scanned it lands at
  // index 2. At the end of the list it would be cut off by the resize in scan().
  features_.insert(features_.begin() + static_cast<std::ptrdiff_t>(added_), Feature{worldRect, kind});
  ++added_;
}

void Minimap::clearFeatures() {
  features_.clear();
  added_ = 0;
  // Scanned features are dropped as well, and the next draw collects them again if scanScene is
  // on.
  scanned_ = false;
}

void Minimap::scan() {
  // Set before the early return, so a map with scanning turned off does not come back here on each
  // draw.
  scanned_ = true;
  // Drops the previous scan's results and keeps what callers added.
  features_.resize(added_);
  if (!scanScene) return;
  world().forEach([&](engine::SceneObject& o) {
    // These are drawn from the live list, so taking them here too would draw them twice.
    if (o.getComponent<MinimapFeature>()) return;
    if (o.compareTag(roadTag.name)) {
      if (auto r = footprintOf(o)) features_.push_back({*r, FeatureKind::Road});
      // A road object is never checked for buildings, even when it yields no footprint.
      return;
    }
    MapRect r;
    for (auto* b : o.getComponents<engine::BoxCollider>())
      if (buildingFootprint(*b, buildingMinHeight, r)) features_.push_back({r, FeatureKind::Building});
  });
}

float Minimap::screenScale(Vec2& screen) const {
  // Stands in for the screen size when there is no runtime or UI service.
  screen = {1920, 1080};
  if (engine::Runtime* rt = world().runtime())
    if (auto* ui = rt->service<engine::UiService>()) screen = ui->screenSize();
  if (auto* c = getComponent<engine::Canvas>()) return c->scaleFor(screen);
  engine::Canvas rule;  // the default canvas rule, for a minimap on a plain object
  return rule.scaleFor(screen);
}

bool Minimap::view(View& out) const {
  engine::SceneObject* p = player.get();
  if (!p) return false;
  Vec2 screen;
  const float s = screenScale(screen);
  out.radius = std::max(radius, 1.0f) * s;
  // With radius 100, margin 20 and a scale of 1.5, the radius is 150 pixels and the edge distance
  // 180, so a top right map on a 1920 by 1080 screen is centred at (1740, 180).
  const float edge = margin * s + out.radius;
  const bool left = corner == MapCorner::TopLeft || corner == MapCorner::BottomLeft;
  const bool top = corner == MapCorner::TopLeft || corner == MapCorner::TopRight;
  out.centre = {left ? edge : screen.x - edge, top ? edge : screen.y - edge};
  out.pixelsPerMetre = out.radius / std::max(worldRadius, 0.01f);
  out.origin = ground(p->transform().position());
  // World +Z points up unless a camera that is active in the scene supplies a heading below.
  out.up = {0, 1};
  if (rotateWithCamera) {
    if (!camera_) camera_ = world().findWithTag("MainCamera");
    if (engine::SceneObject* cam = camera_.get(); cam && cam->activeInHierarchy()) {
      // Looking straight down, the camera's up is where it heads.
      Vec2 f = ground(cam->transform().forward());
      if (glm::dot(f, f) < 1e-6f) f = ground(cam->transform().up());
      if (glm::dot(f, f) > 1e-12f) out.up = glm::normalize(f);
    }
  }
  return true;
}

// With the origin at (10, 20), up along +Z and 3 pixels per metre, a point at x 12, z 24 is 2 m
// right and 4 m ahead, so it lands 6 pixels right of the centre and 12 above it.
Vec2 Minimap::toScreen(const View& v, const Vec3& world) {
  return v.centre + screenDir(v, ground(world) - v.origin) * v.pixelsPerMetre;
}

Color Minimap::colourOf(FeatureKind k) const {
  switch (k) {
    case FeatureKind::Road: return roadColour;
    case FeatureKind::Building: return buildingColour;
    case FeatureKind::Water: return waterColour;
    case FeatureKind::Park: return parkColour;
  }
  // Reached only by a value outside the listed kinds.
  return roadColour;
}

void Minimap::drawFeature(const View& v, const MapRect& r, FeatureKind kind) const {
  const float reach = reachOf(r);
  const float worldRim = v.radius / v.pixelsPerMetre;
  // A cheap test by bounding circle that skips the polygon work; it may keep a rectangle that
  // misses the map, which the clipping then empties.
  if (glm::length(r.centre - v.origin) - reach > worldRim) return;
  auto fill = [&](const MapRect& rect, const Color& colour) {
    std::vector<Vec2> corners = cornersOf(rect);
    // Turning and uniform scaling keep the rectangle convex, as clipToCircle requires.
    for (Vec2& c : corners) c = v.centre + screenDir(v, c - v.origin) * v.pixelsPerMetre;
    auto clipped = clipToCircle(corners, v.centre, v.radius);
    if (!clipped.empty()) engine::ui::drawPolygon(clipped, colour);
  };
  if (kind != FeatureKind::Building) {
    fill(r, colourOf(kind));
    return;
  }
  // The footprint in the outline colour, then the building inset by the outline's width,
  // so two buildings wall to wall still show as two.
  fill(r, buildingOutlineColour);
  // The outline width is scaled to screen pixels, doubled for the two sides and turned into
  // metres. At a scale of 1.5 and 3 pixels per metre that is 1.5 m off each dimension, 0.75 m per
  // side.
  const float inset = 2 * kOutline * (v.radius / std::max(radius, 1.0f)) / v.pixelsPerMetre;
  MapRect inner = r;
  inner.size -= Vec2(inset);
  // A building narrower than the inset has no inner part left and shows in the outline colour
  // alone.
  if (inner.size.x > 0 && inner.size.y > 0) fill(inner, buildingColour);
}

void Minimap::onInterface() {
  if (auto* with = showWith.get(); with && !with->activeInHierarchy()) return;
  View v;
  if (!view(v)) return;
  if (!scanned_) scan();
  const float s = v.radius / std::max(radius, 1.0f);  // screen pixels per reference pixel

  if (auto* ui = runtime().service<engine::UiService>())
    ui->reportControl(object().name(), "minimap", {v.centre - Vec2(v.radius), Vec2(2 * v.radius)});
  engine::ui::drawCircle(v.centre, v.radius, background);

  // Ground plan: open ground first, buildings on top of roads.
  static constexpr FeatureKind order[] = {FeatureKind::Park, FeatureKind::Water, FeatureKind::Road, FeatureKind::Building};
  const auto& live = MinimapFeature::live(world());
  // One pass per kind over both sources, so that a live road still lies under a scanned building.
  for (FeatureKind k : order) {
    for (const Feature& f : features_)
      if (f.kind == k) drawFeature(v, f.rect, k);
    for (MinimapFeature* f : live) {
      if (f->kind != k) continue;
      if (auto r = f->footprint()) drawFeature(v, *r, k);
    }
  }

  // Marks.
  const engine::SceneObject* self = player.get();
  for (MinimapMarker* m : MinimapMarker::live(world())) {
    // The player is shown by the arrow at the centre instead.
    if (&m->object() == self) continue;
    Vec2 at = toScreen(v, m->transform().position());
    const float size = m->drawnSize() * s;
    // Half a mark inside the rim, so a pinned mark is not cut by it: radius 150 and size 20 give
    // 140, and a mark 280 pixels to the right is drawn at 140.
    const float inner = std::max(v.radius - size * 0.5f, 0.0f);
    const Vec2 off = at - v.centre;
    const float dist = glm::length(off);
    if (dist > inner) {
      if (!pinToEdge) continue;
      // dist is above inner, which is at least 0, so this cannot divide by zero.
      at = v.centre + off * (inner / dist);
    }
    const Color c = m->drawnColour();
    const float h = size * 0.5f;
    switch (m->drawnShape()) {
      case MarkerShape::Triangle: {
        Vec2 d = screenDir(v, ground(m->transform().forward()));
        // Something facing straight up or down has no direction on the map, so it is drawn
        // pointing up.
        d = glm::dot(d, d) > 1e-8f ? glm::normalize(d) : Vec2(0, -1);
        const Vec2 n(-d.y, d.x);
        // Centroid on the spot.
        engine::ui::drawPolygon({at + d * (h * 1.2f), at - d * (h * 0.6f) + n * (h * 0.9f), at - d * (h * 0.6f) - n * (h * 0.9f)}, c);
        break;
      }
      case MarkerShape::Square: engine::ui::drawRect({at - Vec2(h), Vec2(size)}, c); break;
      case MarkerShape::Diamond:
        engine::ui::drawPolygon({at + Vec2(0, -h * 1.2f), at + Vec2(h, 0), at + Vec2(0, h * 1.2f), at + Vec2(-h, 0)}, c);
        break;
      case MarkerShape::Dot:
      case MarkerShape::Auto: engine::ui::drawCircle(at, h, c); break;
    }
  }

  // The player's arrow, turned with the player against the map, then the rim.
  Vec2 d = screenDir(v, ground(player->transform().forward()));
  d = glm::dot(d, d) > 1e-8f ? glm::normalize(d) : Vec2(0, -1);
  const Vec2 n(-d.y, d.x);
  const float a = 13 * s;
  // A notched arrow is not convex: two halves.
  const Vec2 tip = v.centre + d * (a * 1.3f), notch = v.centre - d * (a * 0.45f);
  engine::ui::drawPolygon({tip, v.centre - d * a + n * a, notch}, playerColour);
  engine::ui::drawPolygon({tip, notch, v.centre - d * a - n * a}, playerColour);
  // Drawn last, so the rim lies over the shapes that reach the edge.
  engine::ui::drawCircle(v.centre, v.radius, rimColour, 3 * s);
}

}  // namespace kits
