#pragma once
// A fresh folder under the system's temp directory, removed with everything in it when
// the object goes. No engine code: any test may use it.
#include <filesystem>
#include <string>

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

}  // namespace testing_support
