// Every registered type's constructor defaults pass its own field declarations: a range
// or a tag that refused the default would make a file that restates it fail to load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/project.h"
#include "engine/scene/registry.h"
#include "engine/standard/engine_types.h"
#include "kits/kit_types.h"
#include "tests/support/declared_defaults.h"

namespace {

TEST(DeclaredFields, ConstructorDefaultsLieWithinTheirDeclarations) {
  engine::Registry reg;
  engine::registerEngineTypes(reg);
  kits::registerKitTypes(reg);
  engine::Project project;
  std::vector<std::string> errors;
  ASSERT_TRUE(project.load(ROARSTRIKE_CONTENT_DIR "/project.json", "content/project.json", errors));
  int checked = 0;
  errors = testing_support::defaultsFaults(reg, project, &checked);
  EXPECT_GT(checked, 30);
  for (auto& e : errors) ADD_FAILURE() << e;
}

}  // namespace
