#pragma once
// A headless runtime on a throwaway content folder, for tests.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

struct TempRuntime {
  // `project` is the project.json text; scenes "a" and "b" are listed by default.
  explicit TempRuntime(const std::string& project = R"({"scenes": ["a", "b"], "tags": ["Player"]})");
  // Content files must be written before the runtime is made.
  void start();
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) rt->frame(dt);
  }

  TempDir content, data;
  engine::Registry registry;
  std::unique_ptr<engine::Runtime> rt;
};

}  // namespace testing_support
