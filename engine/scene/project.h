#pragma once
// content/project.json: the scene list (index 0 opens the game), tags, layers and
// which layers collide.
#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"

namespace engine {

class Project {
 public:
  static constexpr int kLayers = 32;

  // Reads the file; every fault goes to `errors` ("content/project.json: /path: what").
  bool load(const std::filesystem::path& file, const std::string& displayName, std::vector<std::string>& errors);

  const std::vector<std::string>& scenes() const { return scenes_; }
  int sceneIndex(std::string_view name) const;  // -1 when not listed
  const std::vector<std::string>& tags() const { return tags_; }
  bool hasTag(std::string_view tag) const;
  // -1 for a name that is not a layer.
  int layer(std::string_view name) const;
  const std::string& layerName(int index) const { return layers_[index]; }
  bool collides(int a, int b) const { return collide_[a][b]; }
  // The mask of the named layers, as queries take them. An unknown name is an error:
  // tryLayerMask names it in `error`; layerMask, for names written in code, throws
  // std::invalid_argument.
  std::optional<LayerMask> tryLayerMask(const std::vector<std::string>& names, std::string& error) const;
  LayerMask layerMask(const std::vector<std::string>& names) const;
  // The names of a mask's layers in index order (an unnamed layer by its index).
  std::vector<std::string> layerNames(LayerMask m) const;

 private:
  std::vector<std::string> scenes_;
  std::vector<std::string> tags_;
  std::array<std::string, kLayers> layers_;
  std::array<std::bitset<kLayers>, kLayers> collide_{};
};

}  // namespace engine
