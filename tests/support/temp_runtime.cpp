/*
 * Prepares a project with two empty scenes on construction, leaving time to add content before
 * start() builds the runtime on it.
 */
#include "tests/support/temp_runtime.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "engine/standard/engine_types.h"

namespace testing_support {

TempRuntime::TempRuntime(const std::string& project) {
  engine::registerEngineTypes(registry);
  content.write("project.json", project);
  content.write("scenes/a.json", R"({"objects": []})");
  content.write("scenes/b.json", R"({"objects": []})");
}

void TempRuntime::start() {
  engine::RuntimeOptions o;
  o.contentDir = content.path();
  o.dataDir = data.path();
  // Nothing here creates this file, and it sits in the throwaway data folder.
  o.userConfig = data.path() / "no-user-config.json";
  o.echoLog = false;
  rt = std::make_unique<engine::Runtime>(registry, o);
  engine::addStandardServices(*rt);
}

}  // namespace testing_support
