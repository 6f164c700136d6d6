#include "engine/prefs/prefs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/durable_file.h"
#include "engine/core/log.h"
#include "engine/scene/json_file.h"

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr int kFormat = 1;

std::string errnoText(int error) { return std::strerror(error); }

std::string keyCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " key" : " keys"); }

// Short description of a rejected value for the log; never the whole value,
// which could be a large array or object.
std::string describeRejected(const json& value) {
  if (value.is_number_integer()) return "integer " + value.dump() + " (outside int32)";
  if (value.is_number()) return "number " + value.dump();
  if (value.is_boolean()) return "boolean " + value.dump();
  return value.type_name();
}

}  // namespace

Prefs::Prefs(Log& log, fs::path directory) : log_(log), directory_(std::move(directory)) { load(); }

fs::path Prefs::file() const { return directory_ / "prefs.json"; }

int32_t Prefs::getInt(std::string_view key, int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const int32_t* value = std::get_if<int32_t>(&it->second);
  return value ? *value : fallback;
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(fallback);
}

void Prefs::set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (it->second != value) {
    it->second = std::move(value);
  } else {
    return;
  }
  dirty_ = true;
}

void Prefs::setInt(std::string_view key, int32_t value) { set(key, Value(value)); }

void Prefs::setString(std::string_view key, std::string_view value) {
  set(key, Value(std::string(value)));
}

bool Prefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Prefs::deleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

std::vector<std::pair<std::string, Prefs::Value>> Prefs::entries() const {
  return {values_.begin(), values_.end()};
}

fs::path Prefs::defaultDirectory(std::string_view app) {
  // Relative XDG paths are invalid by definition and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / app;
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / app;
  return fs::path(".") / (std::string(app) + "-data");
}

Prefs::ReadResult Prefs::read(const fs::path& path) const {
  ReadResult result;
  json doc;
  switch (readJson(path, doc, result.reason, kMaxPlayerFileBytes)) {
    case JsonRead::Missing: result.reason.clear(); return result;
    case JsonRead::Unreadable:
    case JsonRead::Invalid: result.status = ReadStatus::Bad; return result;
    case JsonRead::Ok: break;
  }
  result.status = ReadStatus::Bad;
  if (!doc.is_object()) {
    result.reason = std::string("the top level is ") + doc.type_name() + ", not an object";
    return result;
  }
  auto format = doc.find("format");
  if (format == doc.end()) {
    result.reason = "no \"format\" member";
    return result;
  }
  if (!format->is_number_integer() || *format != kFormat) {
    result.reason = "\"format\" is " + format->dump() + ", expected " + std::to_string(kFormat);
    return result;
  }
  auto values = doc.find("values");
  if (values == doc.end() || !values->is_object()) {
    result.reason = "\"values\" is missing or not an object";
    return result;
  }

  result.status = ReadStatus::Ok;
  for (const auto& [key, value] : values->items()) {
    if (value.is_string()) {
      result.values.emplace(key, value.get<std::string>());
      continue;
    }
    if (value.is_number_unsigned()) {
      if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max())) {
        result.values.emplace(key, static_cast<int32_t>(value.get<std::uint64_t>()));
        continue;
      }
    } else if (value.is_number_integer()) {
      auto v = value.get<std::int64_t>();
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        result.values.emplace(key, static_cast<int32_t>(v));
        continue;
      }
    }
    log_.write("prefs: " + path.string() + ": key '" + key + "' holds " + describeRejected(value) +
               ", not an int32 or a string; ignored it");
  }
  return result;
}

fs::path Prefs::setAside(const fs::path& path) const {
  const std::string base = path.string() + ".corrupt-" + std::to_string(std::time(nullptr));
  fs::path aside = base;
  std::error_code ec;
  for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = base + "-" + std::to_string(n);
  if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
  log_.write("prefs: cannot rename " + path.string() + " to " + aside.string() + ": " + errnoText(errno) +
             "; it stays in place");
  return {};
}

void Prefs::load() {
  const fs::path main = file();
  const fs::path prev = directory_ / "prefs.prev.json";
  auto kept = [](const fs::path& aside) {
    return aside.empty() ? std::string("could not set it aside") : "kept it as " + aside.string();
  };

  ReadResult current = read(main);
  if (current.status == ReadStatus::Ok) {
    values_ = std::move(current.values);
    log_.write("prefs: loaded " + keyCount(values_.size()) + " from " + main.string());
    return;
  }

  std::string head;
  if (current.status == ReadStatus::Missing) {
    head = "prefs: " + main.string() + " is missing";
  } else {
    fs::path aside = setAside(main);
    // prefs.json is still the broken file: the next save must not make it the previous copy.
    mainIsBroken_ = aside.empty();
    head = "prefs: " + main.string() + " could not be read (" + current.reason + "); " + kept(aside);
  }

  ReadResult previous = read(prev);
  switch (previous.status) {
    case ReadStatus::Ok:
      values_ = std::move(previous.values);
      dirty_ = true;  // prefs.json does not hold these values
      log_.write(head + " and loaded the previous copy " + prev.string() + " (" +
                 keyCount(values_.size()) + ")");
      break;
    case ReadStatus::Missing:
      if (current.status == ReadStatus::Missing)
        log_.write("prefs: no saved preferences in " + directory_.string() + "; starting empty");
      else
        log_.write(head + "; there is no previous copy " + prev.string() + ", so starting empty");
      break;
    case ReadStatus::Bad:
      log_.write(head + "; the previous copy " + prev.string() + " could not be read either (" +
                 previous.reason + "); " + kept(setAside(prev)) + "; starting empty");
      break;
  }
}

bool Prefs::keepPreviousCopy() const {
  const fs::path main = file();
  const fs::path prev = directory_ / "prefs.prev.json";
  const fs::path staging = directory_ / "prefs.prev.json.tmp";
  ::unlink(staging.c_str());  // left over from an interrupted save
  // Link then rename, so prefs.prev.json is always a whole file.
  if (::link(main.c_str(), staging.c_str()) != 0) {
    if (errno == ENOENT) return true;  // first save: nothing to keep
    // Some filesystems (FAT-style external storage) have no hard links.
    int error = copySynced(main, staging);
    if (error == ENOENT) return true;
    if (error != 0) {
      log_.write("prefs: cannot keep the previous copy " + prev.string() + ": copying " + main.string() +
                 " failed: " + errnoText(error));
      return false;
    }
  }
  if (::rename(staging.c_str(), prev.c_str()) != 0) {
    int error = errno;
    ::unlink(staging.c_str());
    log_.write("prefs: cannot keep the previous copy " + prev.string() + ": " + errnoText(error));
    return false;
  }
  return true;
}

bool Prefs::save() {
  const fs::path main = file();
  const fs::path tmp = directory_ / "prefs.json.tmp";
  auto fail = [&](const std::string& what, int error) {
    log_.write("prefs: cannot save " + main.string() + ": " + what + ": " + errnoText(error));
    return false;
  };

  std::error_code ec;
  fs::create_directories(directory_, ec);
  if (ec) {
    log_.write("prefs: cannot save " + main.string() + ": cannot create directory " + directory_.string() +
               ": " + ec.message());
    return false;
  }

  json values = json::object();
  for (const auto& [key, value] : values_) std::visit([&](const auto& v) { values[key] = v; }, value);
  const json doc = {{"format", kFormat}, {"values", std::move(values)}};
  std::string text;
  try {
    text = doc.dump(2);
  } catch (const json::type_error&) {
    // JSON text must be UTF-8; name the offenders rather than refuse to save everything else.
    for (const auto& [key, value] : values_) {
      const std::string* s = std::get_if<std::string>(&value);
      try {
        (void)json(key).dump();
        if (s) (void)json(*s).dump();
      } catch (const json::type_error&) {
        log_.write("prefs: key '" + key + "' is not valid UTF-8; saved it to " + main.string() +
                   " with replacement characters");
      }
    }
    text = doc.dump(2, ' ', false, json::error_handler_t::replace);
  }
  text += '\n';

  if (int error = writeSynced(tmp, text, 0644); error != 0) return fail("writing " + tmp.string() + " failed", error);

  // Losing the previous copy only weakens recovery; the save itself can go on.
  if (!mainIsBroken_) keepPreviousCopy();

  if (::rename(tmp.c_str(), main.c_str()) != 0) {
    int error = errno;
    ::unlink(tmp.c_str());
    return fail("renaming " + tmp.string() + " failed", error);
  }
  mainIsBroken_ = false;
  if (int error = syncDirectory(directory_); error != 0)
    return fail("syncing directory " + directory_.string() + " failed", error);
  dirty_ = false;
  return true;
}

}  // namespace engine
