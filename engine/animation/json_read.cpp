/*
 * Copies typed values out of parsed JSON into the caller's variables and turns faults into
 * messages. The getters share one contract: true means the loader may go on, so an absent optional
 * key is true and a missing required one is false. Faults go through fail() into a list the caller
 * owns, so a loader can keep reading and gather several messages in one pass.
 */
#include "engine/animation/json_read.h"

#include "engine/scene/json_file.h"

#include <cmath>

namespace engine::anim_json {

bool Reader::load(const std::filesystem::path& file, json& out) { return readJsonFile(file, shown_, out, errors_); }

// Reports a message for each unexpected key and returns nothing, so a misspelt key does not stop
// the reading; a caller that must refuse the file can compare errorCount() before and after.
void Reader::knownKeys(const json& o, const std::string& path, std::initializer_list<const char*> keys) {
  for (auto it = o.begin(); it != o.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (known) continue;
    std::string list;
    for (const char* k : keys) list += std::string(list.empty() ? "" : ", ") + k;
    fail(path + "/" + it.key(), "unknown key (expected one of: " + list + ")");
  }
}

bool Reader::number(const json& o, const std::string& path, const char* key, float& out, bool required) {
  auto it = o.find(key);
  if (it == o.end()) {
    if (required) fail(path + "/" + key, "missing (a number)");
    return !required;
  }
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    fail(path + "/" + key, "expected a number");
    return false;
  }
  out = it->get<float>();
  return true;
}

bool Reader::integer(const json& o, const std::string& path, const char* key, std::int32_t& out, bool required) {
  auto it = o.find(key);
  if (it == o.end()) {
    if (required) fail(path + "/" + key, "missing (a whole number)");
    return !required;
  }
  if (!it->is_number_integer()) {
    fail(path + "/" + key, "expected a whole number");
    return false;
  }
  out = it->get<std::int32_t>();
  return true;
}

bool Reader::boolean(const json& o, const std::string& path, const char* key, bool& out) {
  auto it = o.find(key);
  if (it == o.end()) return true;
  if (!it->is_boolean()) {
    fail(path + "/" + key, "expected true or false");
    return false;
  }
  out = it->get<bool>();
  return true;
}

bool Reader::string(const json& o, const std::string& path, const char* key, std::string& out, bool required) {
  auto it = o.find(key);
  if (it == o.end()) {
    if (required) fail(path + "/" + key, "missing (a string)");
    return !required;
  }
  if (!it->is_string()) {
    fail(path + "/" + key, "expected a string");
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool Reader::numbers(const json& v, const std::string& path, int n, float* out) {
  // The size test comes first and `ok` ends the loop at the first bad element, so v[i] is reached
  // only on an array of exactly n elements.
  bool ok = v.is_array() && static_cast<int>(v.size()) == n;
  for (int i = 0; ok && i < n; ++i) ok = v[i].is_number() && std::isfinite(v[i].get<double>());
  if (!ok) {
    fail(path, "expected a list of " + std::to_string(n) + " numbers");
    return false;
  }
  // Copied only once the whole list has passed, so a list with a bad third element leaves `out`
  // untouched rather than half written.
  for (int i = 0; i < n; ++i) out[i] = v[i].get<float>();
  return true;
}

bool checkRelative(const std::string& relative, Reader& r, const std::string& path) {
  // The match is on the text, not on path parts: a name such as "a..b.ogg" is refused as well as
  // "../b.ogg".
  if (relative.empty() || relative.find("..") != std::string::npos || relative[0] == '/') {
    r.fail(path, "'" + relative + "' is not a path inside content/");
    return false;
  }
  return true;
}

}  // namespace engine::anim_json
