/*
 * Fills the scene, tag, layer and collision tables from one JSON object and answers name and mask
 * lookups over them. An unreadable file or a root that is not an object leaves the tables as they
 * were; past that point they are reset and refilled even if load ends up returning false. Layers
 * must be read before collisions, because the ignored pairs are turned into indices by the same
 * layer() lookup that builds masks.
 */
#include "engine/scene/project.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/scene/quoted.h"

#include "engine/scene/json_file.h"

namespace engine {

using nlohmann::json;

int Project::sceneIndex(std::string_view name) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i] == name) return static_cast<int>(i);
  return -1;
}

bool Project::hasTag(std::string_view tag) const { return std::find(tags_.begin(), tags_.end(), tag) != tags_.end(); }

int Project::layer(std::string_view name) const {
  // Unnamed slots hold an empty string, so an empty name would otherwise match the first of them.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayers; ++i)
    if (layers_[i] == name) return i;
  return -1;
}

// Stops at the first unknown name, so `error` holds one message and no partial mask is returned. A
// repeated name just sets its bit again.
std::optional<LayerMask> Project::tryLayerMask(const std::vector<std::string>& names, std::string& error) const {
  LayerMask m;
  for (auto& n : names) {
    const int l = layer(n);
    if (l < 0) {
      error = "unknown layer " + shortQuote(n) + " (not among the layers in project.json)";
      return std::nullopt;
    }
    m.bits |= 1u << l;
  }
  return m;
}

LayerMask Project::layerMask(const std::vector<std::string>& names) const {
  std::string error;
  auto m = tryLayerMask(names, error);
  if (!m) throw std::invalid_argument(error);
  return *m;
}

std::vector<std::string> Project::layerNames(LayerMask m) const {
  std::vector<std::string> out;
  for (int i = 0; i < kLayers; ++i)
    if (m.contains(i)) out.push_back(layers_[i].empty() ? std::to_string(i) : layers_[i]);
  return out;
}

bool Project::load(const std::filesystem::path& file, const std::string& shown, std::vector<std::string>& errors) {
  const std::size_t before = errors.size();
  auto fail = [&](const std::string& where, const std::string& what) { errors.push_back(shown + ": " + where + ": " + what); };
  json j;
  if (!readJsonFile(file, shown, j, errors)) return false;
  if (!j.is_object()) {
    errors.push_back(shown + ": /: expected an object, found " + j.type_name());
    return false;
  }
  for (auto& [k, v] : j.items())
    if (k != "scenes" && k != "tags" && k != "layers" && k != "collisions") fail("/" + clipped(k), "unknown key");

  // Keeps the good entries and reports the others by index: ["A", "", "A"] yields one "A" and
  // faults at /1 and /2. The contains test matters because `j` is not const, and j[key] would
  // insert a null for a missing key.
  auto strings = [&](const char* key, std::vector<std::string>& out) {
    if (!j.contains(key)) return;
    const json& a = j[key];
    if (!a.is_array()) return fail(std::string("/") + key, "expected a list of strings");
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!a[i].is_string() || a[i].get<std::string>().empty()) {
        fail(std::string("/") + key + "/" + std::to_string(i), "expected a non-empty string");
        continue;
      }
      auto s = a[i].get<std::string>();
      if (std::find(out.begin(), out.end(), s) != out.end())
        fail(std::string("/") + key + "/" + std::to_string(i), shortQuote(s) + " is listed twice");
      else out.push_back(s);
    }
  };
  scenes_.clear();
  tags_ = {"Untagged"};
  strings("scenes", scenes_);
  {
    // Read into a separate list so that a file naming "Untagged" itself is not told it is listed
    // twice; the built-in entry stays first.
    std::vector<std::string> more;
    strings("tags", more);
    for (auto& t : more)
      if (t != "Untagged") tags_.push_back(t);
  }
  if (scenes_.empty()) fail("/scenes", "the scene list is empty: index 0 is the scene the game opens with");

  layers_.fill({});
  layers_[0] = "Default";
  if (j.contains("layers")) {
    const json& l = j["layers"];
    if (!l.is_object()) fail("/layers", "expected an object of layer index → name");
    else
      for (auto& [k, v] : l.items()) {
        int idx = -1;
        try {
          // `used` must cover the whole key: "3x" parses as 3 but uses 1 of 2 characters, so it is
          // refused. A key with no number, or one too big for an int, throws and leaves idx at -1.
          std::size_t used = 0;
          idx = std::stoi(k, &used);
          if (used != k.size()) idx = -1;
        } catch (...) {
        }
        if (idx < 0 || idx >= kLayers) fail("/layers/" + clipped(k), "a layer index is 0 to 31");
        else if (!v.is_string() || v.get<std::string>().empty()) fail("/layers/" + k, "expected a layer name");
        else if (v.get<std::string>() == "Everything" || v.get<std::string>() == "Nothing")
          fail("/layers/" + k, shortQuote(v.get<std::string>()) + " stands for a layer mask and cannot name a layer");
        else if (layer(v.get<std::string>()) >= 0 && layer(v.get<std::string>()) != idx)
          fail("/layers/" + k, "layer name " + shortQuote(v.get<std::string>()) + " is used twice");
        else layers_[idx] = v.get<std::string>();
      }
  }
  for (auto& row : collide_) row.set();
  if (j.contains("collisions")) {
    const json& c = j["collisions"];
    if (!c.is_object() || (c.contains("ignore") && !c["ignore"].is_array())) {
      fail("/collisions", "expected {\"ignore\": [[\"LayerA\", \"LayerB\"], ...]}");
    } else if (c.contains("ignore")) {
      for (auto& [k, v] : c.items())
        if (k != "ignore") fail("/collisions/" + clipped(k), "unknown key");
      const json& ig = c["ignore"];
      for (std::size_t i = 0; i < ig.size(); ++i) {
        std::string where = "/collisions/ignore/" + std::to_string(i);
        if (!ig[i].is_array() || ig[i].size() != 2 || !ig[i][0].is_string() || !ig[i][1].is_string()) {
          fail(where, "expected a pair of layer names");
          continue;
        }
        int a = layer(ig[i][0].get<std::string>()), b = layer(ig[i][1].get<std::string>());
        if (a < 0 || b < 0) {
          fail(where, "unknown layer " + shortQuote(ig[i][a < 0 ? 0 : 1].get<std::string>()));
          continue;
        }
        // Both halves of the table are cleared, so collides(a, b) and collides(b, a) agree. Pairs
        // start out colliding, and naming one layer twice turns off collisions within it.
        collide_[a][b] = collide_[b][a] = false;
      }
    }
  }
  // The list may hold faults from before this call, so only its growth counts as failure.
  return errors.size() == before;
}

}  // namespace engine
