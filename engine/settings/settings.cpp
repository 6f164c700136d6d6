/*
 * Holds the settings as strings in one map, built in layers: the content file, then the user's
 * file, then environment variables, each overriding the one before. load rebuilds the map and logs
 * a summary that names the overridden keys but not their values. Later changes go through set, in
 * memory only, or saveUserValues, which also merges them into the user's file. declare records
 * which keys the game reads and of what kind, and checkDeclared, which needs both load and the
 * declarations first, compares the content file with them.
 */
#include "engine/settings/settings.h"

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "engine/core/durable_file.h"
#include "engine/core/log.h"
#include "engine/scene/json_file.h"

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Reads a settings file shaped {"values": {...}, ...}. When it cannot be used, says why
// (naming the file) followed by `consequence` and returns nothing; `missingOk` keeps a
// missing file quiet; `missing` says whether it was. The reader never quotes the text,
// which may hold a secret.
std::optional<json> readSettingsFile(const fs::path& path, bool missingOk, std::string_view consequence,
                                     std::vector<std::string>& faults, bool& missing) {
  const std::string name = path.string();
  json doc;
  std::string reason;
  // The content file and the user's file both get the smaller limit, 1 MiB.
  const JsonRead read = readJson(path, doc, reason, kMaxPlayerFileBytes);
  // Set on every path, so the caller can tell an absent file from an unusable one when nothing is
  // returned.
  missing = read == JsonRead::Missing;
  if (missing && missingOk) return std::nullopt;
  if (read != JsonRead::Ok) {
    faults.push_back("settings: " + name + ": " + reason + "; " + std::string(consequence));
    return std::nullopt;
  }
  // Anything but an object ends up as end() here and is refused below. After a successful return
  // the callers can therefore use at("values") without another check.
  auto values = doc.is_object() ? doc.find("values") : doc.end();
  if (values == doc.end() || !values->is_object()) {
    faults.push_back("settings: " + name + ": not shaped like {\"values\": {...}}; " + std::string(consequence));
    return std::nullopt;
  }
  return doc;
}

}  // namespace

Settings::Settings(Log& log, Getenv getenv) : log_(log), getenv_(std::move(getenv)) {
  // With an empty getter the process environment is used, so getenv_ can be called without a test
  // from here on.
  if (!getenv_) getenv_ = [](const char* name) -> const char* { return std::getenv(name); };
}

// Upper-cases letters and keeps digits: "audio.music-volume" ends in AUDIO_MUSIC_VOLUME. Keys that
// differ only in case or punctuation, such as "a.b" and "a_b", share one variable.
std::string Settings::envName(std::string_view key) {
  std::string name = "ROARSTRIKE_";
  for (char c : key) {
    // std::isalnum and std::toupper are undefined for negative values, which a plain char may
    // hold.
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
  // An empty path means there is no user file: load then skips that layer and saveUserValues
  // changes memory only.
  return {};
}

bool Settings::load(const fs::path& contentFile, const fs::path& userFile) {
  // Everything from an earlier load goes, but not the declarations, so loading again needs no new
  // declare calls.
  values_.clear();
  contentKeys_.clear();
  secretList_.clear();
  secrets_.clear();
  faults_.clear();
  userFaults_.clear();
  contentMissing_ = false;
  userFile_ = userFile;
  // Faults collected here make load return false; those of the user's file go through `warn` into
  // a list of their own and do not.
  auto fault = [&](std::string line) {
    log_.write(line);
    faults_.push_back(std::move(line));
  };

  // Content file: defines the known keys and which of them are secret.
  const std::string contentName = contentFile.string();
  std::optional<json> content = readSettingsFile(contentFile, false, "no settings loaded", faults_, contentMissing_);
  // readSettingsFile only collects its fault, so it is logged here. The list was just cleared and
  // holds nothing else yet.
  for (auto& f : faults_) log_.write(f);
  // Without the content file nothing else is read, and the map stays empty.
  if (!content) return false;
  const std::string at = "settings: " + contentName + ": ";
  for (const auto& [member, value] : content->items()) {
    if (member != "values" && member != "secret")
      fault(at + jsonPath("", member) + ": unknown member (a settings file holds \"values\" and \"secret\")");
  }
  if (auto secret = content->find("secret"); secret != content->end()) {
    if (!secret->is_array()) {
      fault(at + "/secret: " + secret->type_name() + ", not a list of key names; no key is treated as secret");
    } else {
      for (std::size_t i = 0; i < secret->size(); ++i) {
        const json& key = (*secret)[i];
        if (key.is_string()) secretList_.push_back(key.get<std::string>()), secrets_.insert(key.get<std::string>());
        else fault(at + jsonPath("/secret", i) + ": " + key.type_name() + ", not a key name; ignored it");
      }
    }
  }
  for (const auto& [key, value] : content->at("values").items()) {
    if (!value.is_string()) {
      fault(at + jsonPath("/values", key) + ": " + value.type_name() + ", not a string; ignored it");
      continue;
    }
    values_[key] = value.get<std::string>();
    // Only content keys are noted, so checkDeclared later reports none that come from the user's
    // file alone.
    contentKeys_.insert(key);
  }
  contentName_ = contentName;
  // Taken before the user's values go in, or each of their keys would count as known. Secret names
  // are included because a secret may have no value in the content file.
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
    bool missing = false;
    std::optional<json> user =
        readSettingsFile(userFile, true, "ignored it; the game's own settings are used", userFaults_, missing);
    auto warn = [&](std::string line) {
      log_.write(line);
      userFaults_.push_back(std::move(line));
    };
    for (auto& f : userFaults_) log_.write(f);
    const std::string uat = "settings: " + userName + ": ";
    if (missing) {
      userState = userName + " (not present)";
    } else if (!user) {
      userState = userName + " (ignored)";
    } else {
      userState = userName;
      for (const auto& [member, value] : user->items()) {
        if (member != "values") warn(uat + jsonPath("", member) + ": ignoring it; only \"values\" is read here");
      }
      for (const auto& [key, value] : user->at("values").items()) {
        if (!value.is_string()) {
          warn(uat + jsonPath("/values", key) + ": " + value.type_name() + ", not a string; ignored it");
          continue;
        }
        // Only a warning: the value is stored all the same, and the environment can override it
        // like any other.
        if (!known.contains(key)) warn(uat + jsonPath("/values", key) + ": unknown key (the game does not read it)");
        values_[key] = value.get<std::string>();
        overrides.push_back(key + " (user)");
      }
    }
  }

  // Environment: only for keys some file named, since the getter cannot list variables.
  for (auto& [key, value] : values_) {
    const std::string name = envName(key);
    // A variable that is set but empty still overrides, since only null means unset.
    if (const char* env = getenv_(name.c_str())) {
      value = env;
      overrides.push_back(key + " (" + name + ")");
    }
  }
  for (const auto& key : secrets_) {
    // Keys that already have a value were handled by the loop above; this one is for secrets that
    // no file gave a value.
    if (values_.contains(key)) continue;
    const std::string name = envName(key);
    if (const char* env = getenv_(name.c_str())) {
      values_[key] = env;
      overrides.push_back(key + " (" + name + ")");
    }
  }

  // The count is taken after all layers, so it includes keys added by the user's file or the
  // environment. A key overridden by both is listed twice, in the order applied.
  std::string summary = "settings: " + std::to_string(values_.size()) + " keys from " + contentName +
                        "; user config " + userState + "; overridden: ";
  if (overrides.empty()) summary += "none";
  for (std::size_t i = 0; i < overrides.size(); ++i) summary += (i ? ", " : "") + overrides[i];
  log_.write(summary);
  // False does not mean that nothing was loaded: one entry of the wrong type is skipped and the
  // rest is in use.
  return faults_.empty();
}

// The fallback is for an absent key only; a key set to an empty string returns that empty string.
std::string Settings::get(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string(fallback) : it->second;
}

bool Settings::has(std::string_view key) const { return values_.find(key) != values_.end(); }

bool Settings::isSecret(std::string_view key) const { return secrets_.find(key) != secrets_.end(); }

void Settings::set(std::string_view key, std::string_view value) { values_[std::string(key)] = value; }

// For showing a setting: a secret's value is masked, and "<unset>" tells an absent key from an
// empty value.
std::string Settings::describe(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return "<unset>";
  return isSecret(key) ? "<secret>" : it->second;
}

// Returns an empty string on success, else what went wrong. The changes enter the map first, so
// they hold for this run even when saving fails.
std::string Settings::saveUserValues(const std::map<std::string, std::string>& changes) {
  for (const auto& [key, value] : changes) values_[key] = value;
  if (userFile_.empty()) return "no user config file (neither XDG_CONFIG_HOME nor HOME is set)";
  const std::string name = userFile_.string();
  json doc = json::object();
  std::string reason;
  // Starts from the file's present content instead of the map, so content defaults and environment
  // overrides are not written into it, and its other entries are kept.
  const JsonRead read = readJson(userFile_, doc, reason, kMaxPlayerFileBytes);
  if (read == JsonRead::Missing) {
    doc = json::object();
  } else if (read != JsonRead::Ok) {
    // Writing now would replace a file that could not be understood, and the player would lose
    // what is in it.
    return name + ": " + reason + "; left it as it is";
  } else if (!doc.is_object() || (doc.contains("values") && !doc["values"].is_object())) {
    return name + ": not shaped like {\"values\": {...}}; left it as it is";
  }
  // Looking up a missing "values" adds it as null, which the next line turns into an object.
  json& values = doc["values"];
  if (!values.is_object()) values = json::object();
  for (const auto& [key, value] : changes) values[key] = value;
  const std::string text = doc.dump(2) + "\n";

  // A bare file name (--config user.json) lives in the current folder, which exists.
  const fs::path folder = userFile_.has_parent_path() ? userFile_.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "cannot create " + folder.string() + ": " + ec.message();
  // The temporary file sits next to the target, so the rename stays within one file system and
  // replaces the old file in a single step; a reader finds either the old or the new content.
  const fs::path tmp = userFile_.string() + ".tmp";
  // Mode 0600 keeps the file to its owner, since the values may include secrets.
  int error = writeSynced(tmp, text, 0600);
  if (!error && ::rename(tmp.c_str(), userFile_.c_str()) != 0) {
    // Saved before unlink, which may set errno itself.
    error = errno;
    ::unlink(tmp.c_str());
  }
  if (error) return "cannot write " + name + ": " + std::strerror(error);
  // The rename is recorded in the folder, so the folder is synced as well to make it last through
  // a power loss. The new file is already in place here, hence the different message.
  if (int e = syncDirectory(folder))
    return "wrote " + name + " but cannot sync its folder: " + std::strerror(e);
  return "";
}

std::vector<std::string> Settings::keys() const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : values_) keys.push_back(key);
  return keys;
}

void Settings::declare(std::string key, SettingKind kind) { declared_[std::move(key)] = kind; }

namespace {

// Accepts digits, optionally followed by a point and more digits: "12" and "0.5" pass, while "",
// ".5", "1.", "-1" and "1e3" do not.
bool plainDecimal(const std::string& v) {
  std::size_t i = 0, digits = 0;
  while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, ++digits;
  if (digits == 0) return false;
  if (i == v.size()) return true;
  if (v[i] != '.') return false;
  // `dot` is the position just after the point, so i > dot below demands at least one digit there.
  // For "1." both are 2 and it fails; for "1.25" i reaches 4 and it passes.
  const std::size_t dot = ++i;
  while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
  return i == v.size() && i > dot;
}

}  // namespace

std::vector<std::string> Settings::checkDeclared() const {
  std::vector<std::string> out;
  // With no declarations at all, every key would be reported as unknown.
  if (declared_.empty()) return out;
  const std::string at = "settings: " + contentName_ + ": ";
  for (const auto& key : contentKeys_) {
    const auto d = declared_.find(key);
    const std::string where = at + jsonPath("/values", key) + ": ";
    if (d == declared_.end()) {
      out.push_back(where + "unknown key; nothing in the game reads it");
      continue;
    }
    // Cannot throw: load fills and clears contentKeys_ together with values_, and nothing else
    // removes a value.
    const std::string& v = values_.at(key);
    if (d->second == SettingKind::Boolean && v != "true" && v != "false")
      out.push_back(where + "\"" + (isSecret(key) ? "<secret>" : v) + "\" is neither true nor false");
    if (d->second == SettingKind::Decimal && !plainDecimal(v))
      out.push_back(where + "\"" + (isSecret(key) ? "<secret>" : v) + "\" is not a plain decimal like 1.2");
  }
  // A misspelt name would leave the real key's value open to the log. A secret may be set
  // by the user's file or the environment only, but it is still one the game reads.
  for (std::size_t i = 0; i < secretList_.size(); ++i)
    if (!contentKeys_.count(secretList_[i]) && !declared_.count(secretList_[i]))
      out.push_back(at + jsonPath("/secret", i) + ": \"" + secretList_[i] + "\" names no key the game reads");
  return out;
}

}  // namespace engine
