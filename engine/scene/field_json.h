#pragma once
// Declared fields to and from JSON: the one codec behind scene files, templates and
// the automation interface.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/type_info.h"

namespace engine {

class Project;
class TemplateData;

// How references in the JSON are found: ids inside a file, names from a script.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // Each returns null and sets `error` when the value names nothing usable.
  virtual SceneObject* object(const nlohmann::json& v, std::string& error) = 0;
  // A component id, or an object id (then the first component the field accepts).
  virtual Component* component(const nlohmann::json& v, const ValueType& type, std::string& error) = 0;
  virtual std::shared_ptr<const TemplateData> templ(const std::string& path, std::string& error) = 0;
  virtual bool assetExists(const std::string& path) = 0;
  // The tags and layers names are checked against; without one only the built-in
  // "Untagged" and "Default" are known.
  virtual const Project* project() { return nullptr; }
  // Told of every tag, layer, object name and method name a value names, at `path`.
  enum class Named { Tag, Layer, Object, Method };
  virtual void named(Named /*kind*/, const std::string& /*value*/, const std::string& /*path*/) {}
};

// Writes `v` into the value at `dst`. Faults are appended as "<path>: <what>".
void decodeValue(const ValueType& type, void* dst, const nlohmann::json& v, const std::string& path,
                 RefResolver& refs, std::vector<std::string>& errors);
// Every key of `obj` must be a declared field of `info`.
void decodeFields(const TypeInfo& info, void* self, const nlohmann::json& obj, const std::string& path,
                  RefResolver& refs, std::vector<std::string>& errors);

// References come out as the object's name, or "object/component type"; null when unset.
// Layer masks come out as layer names with a project, as indices without.
nlohmann::json encodeValue(const ValueType& type, const void* src, const Project* project = nullptr);
nlohmann::json encodeFields(const TypeInfo& info, const void* self, const Project* project = nullptr);

}  // namespace engine
