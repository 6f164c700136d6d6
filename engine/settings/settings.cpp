#include "engine/settings/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

struct FileText {
  bool missing = false;
  int error = 0;  // errno when the file exists but cannot be read
  std::string text;
};

FileText readFile(const fs::path& path) {
  FileText result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.missing = errno == ENOENT || errno == ENOTDIR;
    result.error = errno;
    return result;
  }
  char buffer[16 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return result;
}

// The parser quotes the token it choked on ("; last read: '...'"), which can be
// part of a secret value, so that part never reaches the log.
std::string parseReason(const json::parse_error& e) {
  std::string_view what = e.what();
  if (auto close = what.find("] "); what.starts_with("[json.exception.") && close != what.npos)
    what.remove_prefix(close + 2);
  if (auto cut = what.find("; last read:"); cut != what.npos) what = what.substr(0, cut);
  return std::string(what);
}

// Reads a settings file shaped {"values": {...}, ...}. When it cannot be used,
// logs why followed by `consequence` and returns nothing; `missingOk` keeps a
// missing file quiet.
std::optional<json> readSettingsFile(Log& log, const fs::path& path, bool missingOk,
                                     std::string_view consequence) {
  const std::string name = path.string();
  FileText file = readFile(path);
  if (file.missing && missingOk) return std::nullopt;
  if (file.error != 0) {
    log.write("settings: cannot read " + name + ": " + std::strerror(file.error) + "; " +
              std::string(consequence));
    return std::nullopt;
  }
  json doc;
  try {
    doc = json::parse(file.text);
  } catch (const json::parse_error& e) {
    log.write("settings: " + name + " could not be read (" + parseReason(e) + "); " + std::string(consequence));
    return std::nullopt;
  }
  auto values = doc.is_object() ? doc.find("values") : doc.end();
  if (values == doc.end() || !values->is_object()) {
    log.write("settings: " + name + " is not shaped like {\"values\": {...}}; " + std::string(consequence));
    return std::nullopt;
  }
  return doc;
}

}  // namespace

Settings::Settings(Log& log, Getenv getenv) : log_(log), getenv_(std::move(getenv)) {
  if (!getenv_) getenv_ = [](const char* name) -> const char* { return std::getenv(name); };
}

std::string Settings::envName(std::string_view key) {
  std::string name = "ROARSTRIKE_";
  for (char c : key) {
    const auto u = static_cast<unsigned char>(c);
    // '.' and anything else a shell variable name cannot hold become '_'.
    name += std::isalnum(u) ? static_cast<char>(std::toupper(u)) : '_';
  }
  return name;
}

fs::path Settings::userConfigPath(const Getenv& getenv) {
  auto lookup = [&](const char* name) -> const char* { return getenv ? getenv(name) : std::getenv(name); };
  // Relative XDG paths are invalid by definition and must be ignored.
  if (const char* xdg = lookup("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "roarstrike" / "settings.json";
  if (const char* home = lookup("HOME"); home && *home)
    return fs::path(home) / ".config" / "roarstrike" / "settings.json";
  return {};
}

bool Settings::load(const fs::path& contentFile, const fs::path& userFile) {
  values_.clear();
  secrets_.clear();
  bool ok = true;

  // Content file: defines the known keys and which of them are secret.
  const std::string contentName = contentFile.string();
  std::optional<json> content = readSettingsFile(log_, contentFile, false, "no settings loaded");
  if (!content) return false;
  for (const auto& [member, value] : content->items()) {
    if (member != "values" && member != "secret")
      log_.write("settings: " + contentName + ": ignoring unknown member '" + member + "'");
  }
  if (auto secret = content->find("secret"); secret != content->end()) {
    if (!secret->is_array()) {
      log_.write("settings: " + contentName + ": 'secret' is " + secret->type_name() +
                 ", not a list of key names; no key is treated as secret");
      ok = false;
    } else {
      for (const json& key : *secret) {
        if (key.is_string()) {
          secrets_.insert(key.get<std::string>());
        } else {
          log_.write("settings: " + contentName + ": 'secret' holds " + key.type_name() +
                     ", not a key name; ignored it");
          ok = false;
        }
      }
    }
  }
  for (const auto& [key, value] : content->at("values").items()) {
    if (!value.is_string()) {
      log_.write("settings: " + contentName + ": key '" + key + "' is " + value.type_name() +
                 ", not a string; ignored it");
      ok = false;
      continue;
    }
    values_[key] = value.get<std::string>();
  }
  const std::set<std::string, std::less<>> known = [&] {
    std::set<std::string, std::less<>> keys;
    for (const auto& [key, value] : values_) keys.insert(key);
    for (const auto& key : secrets_) keys.insert(key);
    return keys;
  }();

  // User config: same shape, values only; problems never stop the game.
  std::vector<std::string> overrides;
  std::string userState = "not used";
  if (!userFile.empty()) {
    const std::string userName = userFile.string();
    std::error_code ec;
    const bool present = fs::exists(userFile, ec);
    std::optional<json> user = readSettingsFile(log_, userFile, true, "ignored it");
    if (!present) {
      userState = userName + " (not present)";
    } else if (!user) {
      userState = userName + " (ignored)";
    } else {
      userState = userName;
      for (const auto& [member, value] : user->items()) {
        if (member != "values")
          log_.write("settings: " + userName + ": ignoring member '" + member + "'; only 'values' is read here");
      }
      for (const auto& [key, value] : user->at("values").items()) {
        if (!value.is_string()) {
          log_.write("settings: " + userName + ": key '" + key + "' is " + value.type_name() +
                     ", not a string; ignored it");
          continue;
        }
        if (!known.contains(key)) log_.write("settings: unknown key '" + key + "' in " + userName);
        values_[key] = value.get<std::string>();
        overrides.push_back(key + " (user)");
      }
    }
  }

  // Environment: only for keys some file named, since the getter cannot list variables.
  for (auto& [key, value] : values_) {
    const std::string name = envName(key);
    if (const char* env = getenv_(name.c_str())) {
      value = env;
      overrides.push_back(key + " (" + name + ")");
    }
  }
  for (const auto& key : secrets_) {
    if (values_.contains(key)) continue;
    const std::string name = envName(key);
    if (const char* env = getenv_(name.c_str())) {
      values_[key] = env;
      overrides.push_back(key + " (" + name + ")");
    }
  }

  std::string summary = "settings: " + std::to_string(values_.size()) + " keys from " + contentName +
                        "; user config " + userState + "; overridden: ";
  if (overrides.empty()) summary += "none";
  for (std::size_t i = 0; i < overrides.size(); ++i) summary += (i ? ", " : "") + overrides[i];
  log_.write(summary);
  return ok;
}

std::string Settings::get(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string(fallback) : it->second;
}

bool Settings::has(std::string_view key) const { return values_.find(key) != values_.end(); }

bool Settings::isSecret(std::string_view key) const { return secrets_.find(key) != secrets_.end(); }

void Settings::set(std::string_view key, std::string_view value) { values_[std::string(key)] = value; }

std::string Settings::describe(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return "<unset>";
  return isSecret(key) ? "<secret>" : it->second;
}

std::vector<std::string> Settings::keys() const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : values_) keys.push_back(key);
  return keys;
}

}  // namespace engine
