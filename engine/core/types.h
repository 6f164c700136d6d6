#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

// A path under content/ to a file some service loads (sound, controller, texture…).
struct AssetRef {
  std::string path;
  bool empty() const { return path.empty(); }
  bool operator==(const AssetRef&) const = default;
};

}  // namespace engine
