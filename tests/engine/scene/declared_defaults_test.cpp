// Every registered type's constructor defaults pass its own field declarations: a range
// or a tag that refused the default would make a file that restates it fail to load.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/standard/engine_types.h"
#include "engine/scene/field_json.h"
#include "engine/scene/project.h"
#include "engine/scene/registry.h"
#include "kits/kit_types.h"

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

TEST(DeclaredFields, ConstructorDefaultsLieWithinTheirDeclarations) {
  engine::Registry reg;
  engine::registerEngineTypes(reg);
  kits::registerKitTypes(reg);
  engine::Project project;
  std::vector<std::string> errors;
  ASSERT_TRUE(project.load(ROARSTRIKE_CONTENT_DIR "/project.json", "content/project.json", errors));
  NoRefs refs(project);
  int checked = 0;
  for (const auto& [name, info] : reg.all()) {
    if (!info->create) continue;
    auto c = info->create();
    void* self = info->self(c.get());
    const nlohmann::json fields = engine::encodeFields(*info, self, &project);
    // Bindings and references need a scene around them; a default has none set.
    engine::decodeFields(*info, self, fields, name, refs, errors);
    ++checked;
  }
  EXPECT_GT(checked, 30);
  for (auto& e : errors) ADD_FAILURE() << e;
}

}  // namespace
