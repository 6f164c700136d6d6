/*
 * Turns the JSON text of a composite model into a ModelAsset and checks its bone names against an
 * object tree. parseModel and loadModel differ only in where the JSON comes from; both hand the
 * document to decodeModel, which reads each part through the small readers and range checks.
 * Faults are gathered as lines in the caller's list rather than stopping at the first, so one pass
 * over a bad file reports as much as it can. checkModelBones works later, on a tree that already
 * exists, loading each referenced model afresh.
 */
#include "engine/render/model_asset.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"
#include "engine/scene/content.h"
#include "engine/scene/json_file.h"

namespace engine {

namespace {

using nlohmann::json;

// Gives "box, sphere, capsule, cylinder, plane, cone" for error messages. "model" is left out
// because a part may not itself be a model. The MeshShape{} argument only picks the enumNames
// overload.
std::string shapeList() {
  std::string out;
  for (auto n : enumNames(MeshShape{}))
    if (n != "model") out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

// Writes into `out` as it goes, so [1, "a", 3] returns false with x already changed. Callers must
// treat the vector as unusable after false.
bool readVec3(const json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

// Fills a local array first, so `out` stays untouched on failure. With three numbers the alpha
// keeps its initial 1, which makes the colour opaque.
bool readColour(const json& j, Color& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  float v[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    v[i] = j[i].get<float>();
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

// Sizes and offsets in metres, rotations in degrees: anything past these is a typo that
// would draw nothing or fill the screen.
std::string vectorFault(const std::string& key, const Vec3& v) {
  for (int i = 0; i < 3; ++i) {
    // A number that is fine in JSON can be too large for a float and arrive as infinity.
    if (!std::isfinite(v[i])) return "each number must be finite";
    // The lower bound excludes zero on all three axes, so a plane needs a positive y size too even
    // though it is flat.
    if (key == "size" && !(v[i] > 0 && v[i] <= kMaxModelMetres))
      return "each number must be above 0 and at most " + std::to_string(static_cast<int>(kMaxModelMetres)) + " m";
    if (key == "offset" && std::abs(v[i]) > kMaxModelMetres)
      return "each number must be within " + std::to_string(static_cast<int>(kMaxModelMetres)) + " m";
    if (key == "rotation" && std::abs(v[i]) > 360) return "each angle must be within 360 degrees";
  }
  return {};
}

}  // namespace

namespace {

// Appends to `out.parts` without clearing it, so callers pass an empty asset. After false, `out`
// may still hold parts, including ones with faults.
bool decodeModel(const json& doc, const std::string& shown, ModelAsset& out, std::vector<std::string>& errors) {
  // The list may already carry lines from other files, so success means that this call added none,
  // not that the list is empty.
  const std::size_t before = errors.size();
  if (!doc.is_object() || !doc.contains("parts") || !doc["parts"].is_array()) {
    errors.push_back(shown + ": /parts: expected a list of parts");
    return false;
  }
  for (auto& [key, v] : doc.items())
    if (key != "parts") errors.push_back(shown + ": " + jsonPath("", key) + ": unknown key (a model holds \"parts\")");
  const json& parts = doc["parts"];
  // Stops before any part is read, so an oversized list gives one line about its length instead of
  // faults from hundreds of parts.
  if (parts.size() > kMaxModelParts) {
    errors.push_back(shown + ": /parts: " + std::to_string(parts.size()) + " parts, more than the " +
                     std::to_string(kMaxModelParts) + " a model may have (each part is drawn on its own)");
    return false;
  }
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
        // The index of the matching name becomes the enum value, so enumNames must list names in
        // the order of MeshShape: "capsule" at index 2 gives MeshShape::Capsule. is_string comes
        // first because get<std::string> throws on other JSON types.
        for (std::size_t n = 0; n < names.size(); ++n)
          if (v.is_string() && names[n] == v.get<std::string>() && names[n] != "model") {
            part.shape = static_cast<MeshShape>(n);
            found = true;
          }
        if (!found) errors.push_back(shown + ": " + jsonPath(at, "shape") + ": " + v.dump() + " is not one of " + shapeList());
      } else if (key == "size" || key == "offset" || key == "rotation") {
        Vec3& dst = key == "size" ? part.size : key == "offset" ? part.offset : part.rotation;
        // The range check runs only on a vector that was read whole, so a key yields at most one
        // line.
        if (!readVec3(v, dst)) errors.push_back(shown + ": " + jsonPath(at, key) + ": expected [x, y, z] numbers, got " + v.dump());
        else if (std::string why = vectorFault(key, dst); !why.empty())
          errors.push_back(shown + ": " + jsonPath(at, key) + ": " + why + ", not " + v.dump());
      } else if (key == "colour") {
        if (!readColour(v, part.colour)) errors.push_back(shown + ": " + jsonPath(at, "colour") + ": expected [r, g, b] or [r, g, b, a], got " + v.dump());
      } else if (key == "bone") {
        // An empty string is accepted and counts as no bone; checkModelBones skips it as well.
        if (v.is_string()) part.bone = v.get<std::string>();
        else errors.push_back(shown + ": " + jsonPath(at, "bone") + ": expected a name, got " + v.dump());
      } else if (key == "tint") {
        if (v.is_boolean()) part.tint = v.get<bool>();
        else errors.push_back(shown + ": " + jsonPath(at, "tint") + ": expected true or false, got " + v.dump());
      } else if (key == "taper") {
        // Compares as float on both sides, so a written 0.2 passes; as a double it could fall just
        // below 0.2f and be refused.
        if (v.is_number() && v.get<float>() >= 0.2f && v.get<float>() <= 1.0f) part.taper = v.get<float>();
        else errors.push_back(shown + ": " + jsonPath(at, "taper") + ": expected a share from 0.2 to 1, got " + v.dump());
      } else {
        errors.push_back(shown + ": " + jsonPath(at, key) + ": unknown key (shape, size, offset, rotation, colour, tint, taper, bone)");
      }
    }
    if (!p.contains("shape")) errors.push_back(where + ": shape is missing (one of " + shapeList() + ")");
    // Runs after the key loop because it needs the final shape, wherever "shape" stood among the
    // keys. A part with no shape still holds the default Box and was reported just above, so it is
    // spared a second, misleading line.
    if (p.contains("taper") && part.shape != MeshShape::Capsule && p.contains("shape"))
      errors.push_back(shown + ": " + jsonPath(at, "taper") + ": only a capsule tapers");
    // Built once offset and rotation are both known. The rotation acts first, then the offset:
    // with offset [0, 1, 0] and 90 degrees about z, the point (1, 0, 0) turns to (0, 1, 0) and
    // lands at (0, 2, 0).
    part.local = glm::translate(glm::mat4(1.0f), part.offset) * glm::mat4_cast(Quat(glm::radians(part.rotation)));
    out.parts.push_back(std::move(part));
  }
  return errors.size() == before;
}

}  // namespace

bool parseModel(const std::string& text, const std::string& shown, ModelAsset& out, std::vector<std::string>& errors) {
  json doc;
  // parseJson returns the reason for a failure, and an empty string means the text parsed.
  if (std::string why = parseJson(text, doc); !why.empty()) {
    errors.push_back(shown + ": " + why);
    return false;
  }
  return decodeModel(doc, shown, out, errors);
}

bool loadModel(const std::filesystem::path& file, const std::string& shown, ModelAsset& out,
               std::vector<std::string>& errors) {
  json doc;
  // The && keeps decodeModel from running on a document that was not read, which would add a
  // pointless line about missing parts.
  return readJsonFile(file, shown, doc, errors) && decodeModel(doc, shown, out, errors);
}

void checkModelBones(const SceneObject& root, const std::string& shownFile, const Content& content,
                     std::vector<std::string>& errors) {
  // An explicit stack walks the tree, starting with the root itself, so deep hierarchies do not
  // deepen the call stack.
  std::vector<const SceneObject*> todo{&root};
  while (!todo.empty()) {
    const SceneObject* o = todo.back();
    todo.pop_back();
    for (auto* ch : o->children()) todo.push_back(ch);
    for (auto* r : o->getComponents<MeshRenderer>()) {
      if (r->shape != MeshShape::Model || r->model.path.empty()) continue;
      const std::filesystem::path file = content.resolve(r->model.path);
      if (file.empty()) continue;  // a missing file is the field's own fault
      ModelAsset model;
      std::vector<std::string> faults;  // the model's own faults are its file's
      if (!loadModel(file, content.shown(r->model.path), model, faults)) continue;
      // Only a model that loaded without faults gets here, so no element was skipped and `i` is
      // also the part's index in the file.
      for (std::size_t i = 0; i < model.parts.size(); ++i) {
        const std::string& bone = model.parts[i].bone;
        // The search starts at the renderer's own object, so the same model can pass under one
        // object and fail under another.
        if (!bone.empty() && !o->findChild(bone))
          errors.push_back(shownFile + ": object '" + o->name() + "': " + content.shown(r->model.path) + ": " +
                           jsonPath(jsonPath("/parts", i), "bone") + ": no object '" + bone + "' below '" + o->name() + "'");
      }
    }
  }
}

}  // namespace engine
