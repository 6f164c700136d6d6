#pragma once
// A round map overlay in a corner of the screen, drawn in the interface pass: a ground
// plan of roads and buildings around the player, a mark for every live MinimapMarker
// and the player's arrow in the middle. The map turns with the heading of the camera
// object (tagged "MainCamera") so that what is ahead of the camera is up; without a
// camera north (+Z) is up. With no player nothing is drawn.
//
// Sizes are reference pixels of a 1920×1080 screen, scaled like a Canvas: by the Canvas
// on the same object when there is one, else by the default canvas rule.
//
// Ground plan on an opaque base disc, buildings outlined; three sources, all drawn
// clipped to the disc:
//  - MinimapFeature components (live ones, read every frame: the way for generated or
//    moving geometry);
//  - addFeature() rectangles (a generator that knows its blocks and streets);
//  - with `scanScene`, a scan of the scene the first time the map draws (and after
//    rescan()): objects tagged `roadTag` (their MeshRenderer or BoxCollider footprint) and
//    static, solid BoxColliders whose top is at least `buildingMinHeight` up.
// A city built after the first draw calls rescan() or uses one of the other two.
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"
#include "kits/minimap/map_shapes.h"
#include "kits/minimap/minimap_feature.h"

namespace kits {

enum class MapCorner { TopLeft, TopRight, BottomLeft, BottomRight };
inline constexpr std::array<std::string_view, 4> enumNames(MapCorner) {
  return {"topLeft", "topRight", "bottomLeft", "bottomRight"};
}

class Minimap : public engine::Component {
 public:
  // --- Scene fields ---
  engine::Ref<engine::SceneObject> player;  // the map's centre; see setPlayer
  // Drawn only while this object is active (the in-level controls: dialogues and menus
  // hide them, and the map with them); unset: always.
  engine::Ref<engine::SceneObject> showWith;
  MapCorner corner = MapCorner::TopRight;
  float radius = 150;        // of the disc, reference pixels
  float margin = 30;         // from the corner's two screen edges, reference pixels
  float worldRadius = 60;    // metres from the player to the rim (smaller: zoomed in)
  bool rotateWithCamera = true;
  bool pinToEdge = true;     // marks beyond the rim sit on it instead of vanishing
  bool scanScene = true;
  engine::Tag roadTag = "road";    // objects with it are drawn as roads by the scan
  float buildingMinHeight = 2.5f;  // metres; lower static boxes are kerbs, walls, props
  // Opaque by default: a see-through base takes on the colour of the view behind it, and
  // over a bright sky it comes out as light as the buildings.
  engine::Color background{0.07f, 0.09f, 0.11f, 1};
  engine::Color rimColour{0.9f, 0.92f, 0.95f, 0.9f};
  engine::Color roadColour{0.42f, 0.44f, 0.48f, 1};
  engine::Color buildingColour{0.2f, 0.24f, 0.3f, 1};
  engine::Color buildingOutlineColour{0.52f, 0.57f, 0.65f, 1};  // keeps buildings that touch apart
  engine::Color waterColour{0.15f, 0.35f, 0.6f, 1};
  engine::Color parkColour{0.2f, 0.4f, 0.22f, 1};
  engine::Color playerColour{0.25f, 0.85f, 1, 1};

  static void describe(engine::TypeBuilder<Minimap>& t);

  // --- Player ---
  // The object the map centres on; may change at any time (a new hero, a vehicle).
  void setPlayer(engine::SceneObject* o) { player = o; }
  void setPlayer(engine::Transform& t) { player = &t.object(); }
  engine::SceneObject* playerObject() const { return player.get(); }

  // --- Ground plan ---
  void addFeature(const MapRect& worldRect, FeatureKind kind);
  // Drops the added and scanned features (MinimapFeature components stay).
  void clearFeatures();
  // Scans the scene again at the next draw.
  void rescan() { scanned_ = false; }
  std::size_t featureCount() const { return features_.size(); }  // added and scanned

  // --- Placement this frame ---
  struct View {
    engine::Vec2 centre{0, 0};    // of the disc, screen pixels
    float radius = 0;             // of the disc, screen pixels
    float pixelsPerMetre = 0;
    engine::Vec2 origin{0, 0};    // the player's (x, z)
    engine::Vec2 up{0, 1};        // the ground direction (x, z) drawn straight up
  };
  // Nothing drawn without a player, so no view either.
  bool view(View& out) const;
  // A world position on the screen, for a view (not pinned to the rim).
  static engine::Vec2 toScreen(const View& v, const engine::Vec3& world);

  void onInterface() override;

 private:
  struct Feature {
    MapRect rect;
    FeatureKind kind;
  };
  void scan();
  void drawFeature(const View& v, const MapRect& r, FeatureKind kind) const;
  engine::Color colourOf(FeatureKind k) const;
  float screenScale(engine::Vec2& screen) const;

  std::vector<Feature> features_;
  std::size_t added_ = 0;  // features_[0, added_) came from addFeature
  bool scanned_ = false;
  mutable engine::Ref<engine::SceneObject> camera_;
};

}  // namespace kits
