#pragma once
// A headless runtime on a throwaway content folder, for tests.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/runtime/runtime.h"

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to path()/relative, creating folders.
  void write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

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
