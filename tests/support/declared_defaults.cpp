#include "tests/support/declared_defaults.h"

#include <nlohmann/json.hpp>

#include "engine/scene/field_json.h"
#include "engine/scene/project.h"
#include "engine/scene/registry.h"

namespace testing_support {

namespace {

// References come out of the encoder as null when unset, which is what defaults are.
struct NoRefs final : engine::RefResolver {
  explicit NoRefs(const engine::Project& p) : project_(p) {}
  engine::SceneObject* object(const nlohmann::json&, std::string& e) override { return e = "no objects here", nullptr; }
  engine::Component* component(const nlohmann::json&, const engine::ValueType&, std::string& e) override {
    return e = "no components here", nullptr;
  }
  std::shared_ptr<const engine::TemplateData> templ(const std::string&, std::string& e) override {
    return e = "no templates here", nullptr;
  }
  bool assetExists(const std::string&) override { return true; }
  const engine::Project* project() override { return &project_; }
  const engine::Project& project_;
};

}  // namespace

std::vector<std::string> defaultsFaults(const engine::Registry& registry, const engine::Project& project, int* checked) {
  std::vector<std::string> errors;
  NoRefs refs(project);
  int n = 0;
  for (const auto& [name, info] : registry.all()) {
    if (!info->create) continue;
    auto c = info->create();
    void* self = info->self(c.get());
    // Bindings and references need a scene around them; a default has none set.
    engine::decodeFields(*info, self, engine::encodeFields(*info, self, &project), name, refs, errors);
    ++n;
  }
  if (checked) *checked = n;
  return errors;
}

}  // namespace testing_support
