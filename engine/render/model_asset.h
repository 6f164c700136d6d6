#pragma once
// Composite models: a JSON file under content/ listing primitive parts.
//   {"parts": [{"shape": "box", "size": [0.4, 0.6, 0.25], "offset": [0, 1.1, 0],
//               "rotation": [0, 0, 0], "colour": [0.8, 0.2, 0.2], "bone": "Spine"}]}
// shape and size as on a MeshRenderer (any shape but "model"); offset (metres) and
// rotation (Euler degrees) place the part relative to its bone, or to the renderer's
// object without one; colour tints the renderer's base colour, or with "tint": false is the
// part's own (eyes, glass, trim: the renderer's colour and hue shift leave it alone); bone
// names a descendant of the renderer's object (a path like "Hips/Spine" works too). A
// capsule's "taper" (0.2 to 1) narrows its lower end to that share of the upper's width.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

class Content;
class SceneObject;

// Limits a phone still draws at a steady frame rate: each part is a draw of its own.
inline constexpr std::size_t kMaxModelParts = 256;
inline constexpr float kMaxModelMetres = 1000;  // a part's size and its offset from its bone

struct ModelPart {
  MeshShape shape = MeshShape::Box;
  Vec3 size{1, 1, 1};
  Vec3 offset{0, 0, 0};
  Vec3 rotation{0, 0, 0};
  Color colour{1, 1, 1, 1};
  bool tint = true;
  float taper = 1;
  std::string bone;
  glm::mat4 local{1.0f};  // offset · rotation (the size is applied with the mesh)
};

struct ModelAsset {
  std::string path;
  std::vector<ModelPart> parts;
};

// Parses a model; on faults returns false with one line each in `errors`, naming the
// file (as `shownPath`) and the key.
bool parseModel(const std::string& text, const std::string& shownPath, ModelAsset& out, std::vector<std::string>& errors);
// The same for a file ("<shownPath>: missing file" when there is none).
bool loadModel(const std::filesystem::path& file, const std::string& shownPath, ModelAsset& out,
               std::vector<std::string>& errors);

// Every model a MeshRenderer in `root`'s tree draws names bones that are there: one line
// per part whose bone is missing, naming `shownFile`, the object and the model's part.
void checkModelBones(const SceneObject& root, const std::string& shownFile, const Content& content,
                     std::vector<std::string>& errors);

}  // namespace engine
