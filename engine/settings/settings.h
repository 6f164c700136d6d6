#pragma once
// Values the game leaves to whoever ships it: links, ad keys and unit ids, the
// app-details service address, package id and version. Three layers, later ones
// winning: the content file, the user's config file, then ROARSTRIKE_<KEY>
// environment variables (KEY upper-cased, '.' -> '_').
//
// Keys listed as secret in the content file never reach the log; use
// describe() whenever a value is logged.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

// How a declared setting's value is read.
enum class SettingKind { Text, Boolean, Decimal };

class Settings {
 public:
  // Looks up an environment variable; returns nullptr when it is unset.
  using Getenv = std::function<const char*(const char*)>;

  // `getenv` defaults to the process environment; tests pass their own.
  explicit Settings(Log& log, Getenv getenv = {});

  // Replaces everything held. Returns false when the content file is missing or
  // has any fault (a file that cannot be read gives nothing). A missing user file is
  // fine; a broken one is logged and ignored. An empty userFile path skips that layer.
  bool load(const std::filesystem::path& contentFile, const std::filesystem::path& userFile);
  // What the last load found wrong, one line each as logged ("settings: <file>: /values/x: …").
  const std::vector<std::string>& faults() const { return faults_; }
  const std::vector<std::string>& userFaults() const { return userFaults_; }
  bool contentMissing() const { return contentMissing_; }

  std::string get(std::string_view key, std::string_view fallback = "") const;
  bool has(std::string_view key) const;
  bool isSecret(std::string_view key) const;
  void set(std::string_view key, std::string_view value);
  // The value, "<secret>" for secret keys, or "<unset>": the only form to log.
  std::string describe(std::string_view key) const;
  std::vector<std::string> keys() const;

  // "ROARSTRIKE_" + key upper-cased with '.' -> '_'.
  static std::string envName(std::string_view key);
  // $XDG_CONFIG_HOME/roarstrike/settings.json, else $HOME/.config/roarstrike/settings.json,
  // else empty. `getenv` defaults to the process environment.
  static std::filesystem::path userConfigPath(const Getenv& getenv = {});

  // The keys the game reads, declared by the modules that read them. checkDeclared lists,
  // one line each as load does, every key of the content file nothing declared, a secret
  // naming neither a key of the file nor a declared one, a Boolean that is neither "true"
  // nor "false", and a Decimal that is not plain digits with at most one point ("1.2").
  // Nothing when nothing was declared.
  void declare(std::string key, SettingKind kind = SettingKind::Text);
  std::vector<std::string> checkDeclared() const;

  // The user file the last load was given (may be empty or absent on disk).
  const std::filesystem::path& userFile() const { return userFile_; }
  // Sets `changes` here and in the user's file, keeping every other key and member that
  // file holds: written beside it, synced, then renamed over it. A file that does not
  // parse is left alone (it may be the player's own edit). Returns why not, or "".
  std::string saveUserValues(const std::map<std::string, std::string>& changes);

 private:
  Log& log_;
  Getenv getenv_;
  std::map<std::string, std::string, std::less<>> values_;
  std::set<std::string, std::less<>> secrets_;
  std::set<std::string, std::less<>> contentKeys_;
  std::vector<std::string> secretList_;  // as listed, for the faults' paths
  std::map<std::string, SettingKind, std::less<>> declared_;
  std::string contentName_;
  std::vector<std::string> faults_, userFaults_;
  bool contentMissing_ = false;
  std::filesystem::path userFile_;
};

}  // namespace engine
