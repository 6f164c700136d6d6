#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>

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

// A tag listed in content/project.json. A file that names an unlisted one is refused;
// values set in code are not checked until used.
struct Tag {
  std::string name = "Untagged";
  Tag() = default;
  Tag(std::string n) : name(std::move(n)) {}
  Tag(const char* n) : name(n) {}
  bool operator==(const Tag&) const = default;
};

// A layer named in content/project.json, kept by name so a default can be written in
// code before the project is known (Project::layer gives the index).
struct Layer {
  std::string name = "Default";
  Layer() = default;
  Layer(std::string n) : name(std::move(n)) {}
  Layer(const char* n) : name(n) {}
  bool operator==(const Layer&) const = default;
};

// A set of layers (bit i: layer i), as queries take them. Files write it as a list of
// layer names, or "Everything" / "Nothing".
struct LayerMask {
  std::uint32_t bits = 0;
  static constexpr LayerMask everything() { return {0xffffffffu}; }
  static constexpr LayerMask nothing() { return {0}; }
  constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && ((bits >> layer) & 1u); }
  constexpr bool empty() const { return bits == 0; }
  constexpr LayerMask without(int layer) const {
    return layer >= 0 && layer < 32 ? LayerMask{bits & ~(1u << layer)} : *this;
  }
  bool operator==(const LayerMask&) const = default;
};

}  // namespace engine
