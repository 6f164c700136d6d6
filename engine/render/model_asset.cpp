/*
 * Turns a model's JSON, from text or a file, into a list of placed parts. Both entry points share
 * decodeModel, which checks each key, records faults as text and carries on past a bad part, so
 * one run can report faults in several parts. Parts are appended to `out` as they are read, so
 * after a false result it may hold incomplete ones.
 */
#include "engine/render/model_asset.h"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/scene/json_file.h"

namespace engine {

namespace {

using nlohmann::json;

// Built from the enum's own name table, so messages list the same shapes that decodeModel accepts.
std::string shapeList() {
  std::string out;
  for (auto n : enumNames(MeshShape{}))
    if (n != "model") out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

bool readVec3(const json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

bool readColour(const json& j, Color& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  // Alpha stays 1 when only three numbers are given: [0.8, 0.2, 0.2] becomes (0.8, 0.2, 0.2, 1).
  float v[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    v[i] = j[i].get<float>();
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

}  // namespace

namespace {

bool decodeModel(const json& doc, const std::string& shown, ModelAsset& out, std::vector<std::string>& errors) {
  // Success is measured against this count, so errors already in the caller's list do not fail
  // this model.
  const std::size_t before = errors.size();
  if (!doc.is_object() || !doc.contains("parts") || !doc["parts"].is_array()) {
    errors.push_back(shown + ": /parts: expected a list of parts");
    return false;
  }
  for (auto& [key, v] : doc.items())
    if (key != "parts") errors.push_back(shown + ": " + jsonPath("", key) + ": unknown key (a model holds \"parts\")");
  const json& parts = doc["parts"];
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string at = jsonPath("/parts", i);
    const std::string where = shown + ": " + at;
    const json& p = parts[i];
    if (!p.is_object()) {
      errors.push_back(where + ": expected an object");
      continue;
    }
    ModelPart part;
    for (auto it = p.begin(); it != p.end(); ++it) {
      const std::string& key = it.key();
      const json& v = it.value();
      if (key == "shape") {
        bool found = false;
        const auto names = enumNames(MeshShape{});
        for (std::size_t n = 0; n < names.size(); ++n)
          if (v.is_string() && names[n] == v.get<std::string>() && names[n] != "model") {
            // The index into the names is cast to the enum, so enumNames must keep the enum's
            // order.
            part.shape = static_cast<MeshShape>(n);
            found = true;
          }
        if (!found) errors.push_back(shown + ": " + jsonPath(at, "shape") + ": " + v.dump() + " is not one of " + shapeList());
      } else if (key == "size" || key == "offset" || key == "rotation") {
        Vec3& dst = key == "size" ? part.size : key == "offset" ? part.offset : part.rotation;
        if (!readVec3(v, dst)) errors.push_back(shown + ": " + jsonPath(at, key) + ": expected [x, y, z] numbers, got " + v.dump());
      } else if (key == "colour") {
        if (!readColour(v, part.colour)) errors.push_back(shown + ": " + jsonPath(at, "colour") + ": expected [r, g, b] or [r, g, b, a], got " + v.dump());
      } else if (key == "bone") {
        if (v.is_string()) part.bone = v.get<std::string>();
        else errors.push_back(shown + ": " + jsonPath(at, "bone") + ": expected a name, got " + v.dump());
      } else {
        errors.push_back(shown + ": " + jsonPath(at, key) + ": unknown key (shape, size, offset, rotation, colour, bone)");
      }
    }
    // An absent key never reaches the loop above, and the default box would hide the omission.
    if (!p.contains("shape")) errors.push_back(where + ": shape is missing (one of " + shapeList() + ")");
    // Rotates first, then offsets, so it needs both keys read. With offset [0, 1.1, 0] and
    // rotation [0, 0, 90], the point (1, 0, 0) turns to (0, 1, 0) and lands at (0, 2.1, 0).
    part.local = glm::translate(glm::mat4(1.0f), part.offset) * glm::mat4_cast(Quat(glm::radians(part.rotation)));
    out.parts.push_back(std::move(part));
  }
  return errors.size() == before;
}

}  // namespace

bool parseModel(const std::string& text, const std::string& shown, ModelAsset& out, std::vector<std::string>& errors) {
  json doc;
  if (std::string why = parseJson(text, doc); !why.empty()) {
    errors.push_back(shown + ": " + why);
    return false;
  }
  return decodeModel(doc, shown, out, errors);
}

bool loadModel(const std::filesystem::path& file, const std::string& shown, ModelAsset& out,
               std::vector<std::string>& errors) {
  json doc;
  // Decoding runs only if the read succeeded; out.path is not set here.
  return readJsonFile(file, shown, doc, errors) && decodeModel(doc, shown, out, errors);
}

}  // namespace engine
