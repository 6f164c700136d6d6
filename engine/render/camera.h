#pragma once
// A perspective view of the world. The scene is drawn from the live camera whose object
// is tagged "MainCamera" (the first one, if several); it looks down its object's +Z.
#include <array>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/types.h"

namespace engine {

class RenderService;

enum class CameraClear { Sky, Colour };
inline constexpr std::array<std::string_view, 2> enumNames(CameraClear) { return {"sky", "colour"}; }

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 500;
  CameraClear clear = CameraClear::Sky;  // the environment's sky gradient, or a flat colour
  Color clearColour{0.1f, 0.1f, 0.12f, 1};

  static void describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView, {.min = 1, .max = 179, .unit = "°"})
        .field("nearClip", &Camera::nearClip, {.min = 0.001, .max = 1000, .unit = "m"})
        .field("farClip", &Camera::farClip, {.min = 0.01, .max = 1e6, .unit = "m"})
        .field("clear", &Camera::clear)
        .field("clearColour", &Camera::clearColour)
        .check([](const Camera& c, std::vector<FieldFault>& out) {
          if (c.farClip <= c.nearClip) out.push_back({"farClip", "must be greater than nearClip"});
        });
  }

  glm::mat4 view() const;
  // `farScale` shortens the far clip (the player's draw distance).
  glm::mat4 projection(float aspect, float farScale = 1) const;
  // Aspect of the surface last drawn to (16:9 before the first frame).
  float aspect() const { return aspect_; }
  // Screen points in pixels from the top left of the last drawn surface.
  Vec3 worldToScreen(const Vec3& world) const;  // z: distance in front of the camera
  Ray screenPointToRay(const Vec2& screen) const;

  // The camera the scene is drawn from (null when there is no live camera).
  static Camera* main(Runtime& runtime);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderService;
  float aspect_ = 16.0f / 9.0f;
  Vec2 screen_{1280, 720};
};

}  // namespace engine
