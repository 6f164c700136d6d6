#pragma once
// Player preferences: a small key -> int32 or string store, kept in
// <directory>/prefs.json. Writes are visible to reads at once; only save()
// puts them on disk, and a save interrupted at any point leaves either the old
// or the new file. A broken file is never deleted: it is renamed aside and the
// previous good copy is loaded instead.
//
// A readable file is never refused for one bad key: a value the store cannot hold (not an
// int32 or a string, or one that does not decode: invalid UTF-8, nested too deep) is held
// back. It is reported, kept byte for byte and written back by every save until the key
// is written or deleted; hasKey() sees it, getInt()/getString() read the fallback.
//
// Not thread-safe: use it from the main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Log;

class Prefs {
 public:
  using Value = std::variant<int32_t, std::string>;

  // Loads <directory>/prefs.json (or its previous copy); the directory is only
  // created by the first save.
  Prefs(Log& log, std::filesystem::path directory);
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // A missing key, or one that holds the other type, reads as the fallback.
  int32_t getInt(std::string_view key, int32_t fallback = 0) const;
  std::string getString(std::string_view key, std::string_view fallback = "") const;

  // The int the key holds; none when it is missing, holds a string or is held back.
  std::optional<int32_t> intValue(std::string_view key) const;

  // Writing replaces both the type and the value.
  void setInt(std::string_view key, int32_t value);
  void setString(std::string_view key, std::string_view value);

  bool hasKey(std::string_view key) const;
  // The file's own text of a held-back value, or null when the key holds a usable value or
  // none. The caller decides whether writing over it would lose something.
  const std::string* heldBack(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();

  // Writes prefs.json durably. Returns false and logs the file and the reason
  // when it cannot; the values stay in memory and dirty() stays true.
  bool save();
  // True when memory holds changes that prefs.json does not.
  bool dirty() const { return dirty_; }
  // Why the last save failed ("writing … failed: Is a directory"), or "" when it worked
  // (or none was tried). Every save tries again.
  const std::string& saveError() const { return saveError_; }
  // The reason of a failed save, once: the first call after saving began to fail returns
  // it, later calls return "" until a save works and a later one fails again. For telling
  // the player once rather than on every save.
  std::string unreportedSaveFailure();

  // Snapshot for the automation interface, sorted by key.
  std::vector<std::pair<std::string, Value>> entries() const;

  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path file() const;

  // $XDG_DATA_HOME/<app>, else $HOME/.local/share/<app>, else ./<app>-data.
  static std::filesystem::path defaultDirectory(std::string_view app = "roarstrike");

 private:
  enum class ReadStatus { Ok, Missing, Bad };
  // A member whose key does not decode: both kept as raw text.
  struct RawMember {
    std::string key, value;
  };
  struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string reason;  // why a Bad file was refused
    std::map<std::string, Value, std::less<>> values;
    std::map<std::string, std::string, std::less<>> heldBack;  // key -> the file's text
    std::vector<RawMember> rawMembers;
  };

  void load();
  ReadResult read(const std::filesystem::path& path) const;
  std::filesystem::path setAside(const std::filesystem::path& path) const;
  bool keepPreviousCopy() const;
  void set(std::string_view key, Value value);
  bool fail(const std::string& reason);

  Log& log_;
  std::filesystem::path directory_;
  std::map<std::string, Value, std::less<>> values_;
  std::map<std::string, std::string, std::less<>> heldBack_;
  std::vector<RawMember> rawMembers_;
  bool dirty_ = false;
  std::string saveError_;
  bool saveFailureReported_ = false;
  bool mainIsBroken_ = false;  // a broken prefs.json could not be set aside
};

}  // namespace engine
