#pragma once
// Reading helpers shared by the clip and controller loaders. Included by .cpp files
// of this folder only: it pulls in nlohmann/json.
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/types.h"

namespace engine::anim_json {

using nlohmann::json;

// Collects messages of the form "<content folder>/<file>: /json/path: what was wrong".
class Reader {
 public:
  Reader(std::string shown, std::vector<std::string>& errors) : shown_(std::move(shown)), errors_(errors) {}

  const std::string& shown() const { return shown_; }
  std::size_t errorCount() const { return errors_.size(); }
  void fail(const std::string& path, const std::string& what) {
    errors_.push_back(shown_ + ": " + (path.empty() ? "/" : path) + ": " + what);
  }

  // Reads and parses the file; false (with a message) when missing or not JSON.
  bool load(const std::filesystem::path& file, json& out);

  bool isObject(const json& v, const std::string& path) {
    if (v.is_object()) return true;
    fail(path, "expected an object");
    return false;
  }
  void knownKeys(const json& o, const std::string& path, std::initializer_list<const char*> keys);

  // Optional keys keep `out` unchanged when absent; false when present but malformed.
  bool number(const json& o, const std::string& path, const char* key, float& out, bool required = false);
  bool integer(const json& o, const std::string& path, const char* key, std::int32_t& out, bool required = false);
  bool boolean(const json& o, const std::string& path, const char* key, bool& out);
  bool string(const json& o, const std::string& path, const char* key, std::string& out, bool required = false);
  // A list of `n` numbers at `v`.
  bool numbers(const json& v, const std::string& path, int n, float* out);

 private:
  std::string shown_;
  std::vector<std::string>& errors_;
};

// False, with a message at `path`, when `relative` is empty or leaves content/.
bool checkRelative(const std::string& relative, Reader& r, const std::string& path);

}  // namespace engine::anim_json
