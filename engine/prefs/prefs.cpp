#include "engine/prefs/prefs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>

#include "engine/core/durable_file.h"
#include "engine/core/log.h"
#include "engine/scene/json_file.h"

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// save() writes this number and read() demands it, so after a change here existing files count as
// Bad and are set aside.
constexpr int kFormat = 1;

std::string errnoText(int error) { return std::strerror(error); }

std::string keyCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " key" : " keys"); }

// Short description of a rejected value for the log; never the whole value,
// which could be a large array or object.
std::string describeRejected(const json& value) {
  // read() has already accepted the integers that fit, so one that arrives here is out of range.
  if (value.is_number_integer()) return "integer " + value.dump() + " (outside int32)";
  if (value.is_number()) return "number " + value.dump();
  if (value.is_boolean()) return "boolean " + value.dump();
  return value.type_name();
}

// Members of a JSON object found without decoding them, so that one value the decoder
// refuses (invalid UTF-8, nesting too deep) costs only its own key. nlohmann stops at the
// first such fault and has no way to resume, hence this small structural pass; every key
// and value it finds is still decoded by parseJson. Both views keep the raw text (the key
// with its quotes).
struct Member {
  std::string_view key, value;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view t, std::size_t i) {
  while (i < t.size() && isSpace(t[i])) ++i;
  return i;
}

// One past the closing quote of the string that opens at i, or npos.
std::size_t skipString(std::string_view t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') ++i;
    else if (t[i] == '"') return i + 1;
  }
  return std::string_view::npos;
}

// One past the end of the value that starts at i, or npos. Lists and objects are matched
// with a stack of closers, not recursion, so depth costs no stack.
std::size_t skipValue(std::string_view t, std::size_t i) {
  constexpr auto npos = std::string_view::npos;
  if (i >= t.size()) return npos;
  if (t[i] == '"') return skipString(t, i);
  if (t[i] == '{' || t[i] == '[') {
    std::string closers;
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '"') {
        i = skipString(t, i);
        if (i == npos) return npos;
        --i;
      } else if (c == '{' || c == '[') {
        closers += c == '{' ? '}' : ']';
      } else if (c == '}' || c == ']') {
        if (closers.empty() || closers.back() != c) return npos;
        closers.pop_back();
        if (closers.empty()) return i + 1;
      }
    }
    return npos;
  }
  std::size_t end = i;
  while (end < t.size() && !isSpace(t[end]) && t[end] != ',' && t[end] != '}' && t[end] != ']') ++end;
  return end == i ? npos : end;
}

// The members of the object that starts at or after `i` (after spaces); `i` ends one past
// its closing brace. False when the text there is not a whole object.
bool splitObject(std::string_view t, std::size_t& i, std::vector<Member>& out) {
  i = skipSpace(t, i);
  if (i >= t.size() || t[i] != '{') return false;
  i = skipSpace(t, i + 1);
  if (i < t.size() && t[i] == '}') return ++i, true;
  for (;;) {
    if (i >= t.size() || t[i] != '"') return false;
    const std::size_t keyEnd = skipString(t, i);
    if (keyEnd == std::string_view::npos) return false;
    const std::size_t colon = skipSpace(t, keyEnd);
    if (colon >= t.size() || t[colon] != ':') return false;
    const std::size_t value = skipSpace(t, colon + 1);
    const std::size_t valueEnd = skipValue(t, value);
    if (valueEnd == std::string_view::npos) return false;
    out.push_back({t.substr(i, keyEnd - i), t.substr(value, valueEnd - value)});
    i = skipSpace(t, valueEnd);
    if (i >= t.size()) return false;
    if (t[i] == '}') return ++i, true;
    if (t[i] != ',') return false;
    i = skipSpace(t, i + 1);
  }
}

// The log shows at most this much of a held-back value.
std::string shortText(std::string_view text) {
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
  return json(std::string(text.substr(0, kShown))).dump(-1, ' ', false, json::error_handler_t::replace) + "… (" +
         std::to_string(text.size()) + " bytes)";
}

}  // namespace

// load() runs in the body, after the members' default initialisers, so the values and flags it
// sets are not overwritten.
Prefs::Prefs(Log& log, fs::path directory) : log_(log), directory_(std::move(directory)) { load(); }

fs::path Prefs::file() const { return directory_ / "prefs.json"; }

// The map's std::less<> lets find() compare a string_view directly, without building a
// std::string.
int32_t Prefs::getInt(std::string_view key, int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const int32_t* value = std::get_if<int32_t>(&it->second);
  return value ? *value : fallback;
}

// Returns a copy, so the result stays valid after the entry is changed or deleted.
std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(fallback);
}

std::optional<int32_t> Prefs::intValue(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  const int32_t* value = std::get_if<int32_t>(&it->second);
  return value ? std::optional<int32_t>(*value) : std::nullopt;
}

const std::string* Prefs::heldBack(std::string_view key) const {
  auto it = heldBack_.find(key);
  return it == heldBack_.end() ? nullptr : &it->second;
}

void Prefs::set(std::string_view key, Value value) {
  if (auto held = heldBack_.find(key); held != heldBack_.end()) {
    heldBack_.erase(held);
    dirty_ = true;
  }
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

bool Prefs::hasKey(std::string_view key) const {
  return values_.find(key) != values_.end() || heldBack_.find(key) != heldBack_.end();
}

void Prefs::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  auto held = heldBack_.find(key);
  if (it == values_.end() && held == heldBack_.end()) return;
  if (it != values_.end()) values_.erase(it);
  if (held != heldBack_.end()) heldBack_.erase(held);
  dirty_ = true;
}

void Prefs::deleteAll() {
  if (values_.empty() && heldBack_.empty() && rawMembers_.empty()) return;
  values_.clear();
  heldBack_.clear();
  rawMembers_.clear();
  dirty_ = true;
}

std::string Prefs::unreportedSaveFailure() {
  if (saveError_.empty() || saveFailureReported_) return {};
  saveFailureReported_ = true;
  return saveError_;
}

std::vector<std::pair<std::string, Prefs::Value>> Prefs::entries() const {
  return {values_.begin(), values_.end()};
}

fs::path Prefs::defaultDirectory(std::string_view app) {
  // Relative XDG paths are invalid by definition and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / app;
  // Reached when XDG_DATA_HOME is unset, empty or relative: with "data" there and HOME=/home/u,
  // the app "demo" gets /home/u/.local/share/demo.
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / app;
  return fs::path(".") / (std::string(app) + "-data");
}

Prefs::ReadResult Prefs::read(const fs::path& path) const {
  ReadResult result;
  std::string text;
  switch (readTextFile(path, text, result.reason, kMaxPlayerFileBytes)) {
    case FileRead::Missing: result.reason.clear(); return result;
    case FileRead::Unreadable: result.status = ReadStatus::Bad; return result;
    case FileRead::Ok: break;
  }
  result.status = ReadStatus::Bad;
  std::vector<Member> top;
  std::size_t end = 0;
  if (!splitObject(text, end, top) || skipSpace(text, end) != text.size()) {
    json doc;
    result.reason = parseJson(text, doc);
    if (result.reason.empty())
      result.reason = doc.is_object() ? "not a whole object"
                                      : std::string("the top level is ") + doc.type_name() + ", not an object";
    return result;
  }
  // As in any JSON reader, the last of a repeated member counts.
  std::optional<std::string_view> formatText, valuesText;
  for (const Member& m : top) {
    if (m.key == "\"format\"") formatText = m.value;
    if (m.key == "\"values\"") valuesText = m.value;
  }
  if (!formatText) {
    result.reason = "no \"format\" member";
    return result;
  }
  json format;
  if (!parseJson(*formatText, format).empty() || !format.is_number_integer() || format != kFormat) {
    result.reason = "\"format\" is " + shortText(*formatText) + ", expected " + std::to_string(kFormat);
    return result;
  }
  std::vector<Member> members;
  std::size_t valuesEnd = 0;
  if (!valuesText || !splitObject(*valuesText, valuesEnd, members)) {
    result.reason = "\"values\" is missing or not an object";
    return result;
  }

  result.status = ReadStatus::Ok;
  const std::string where = "prefs: " + path.string() + ": ";
  std::map<std::string, int, std::less<>> seen;
  for (const Member& m : members) {
    json keyJson;
    if (!parseJson(m.key, keyJson).empty() || !keyJson.is_string()) {
      log_.write(where + "the key " + shortText(m.key.substr(1, m.key.size() - 2)) +
                 " is not valid UTF-8; kept it and its value as they are");
      result.rawMembers.push_back({std::string(m.key), std::string(m.value)});
      continue;
    }
    const std::string key = keyJson.get<std::string>();
    if (++seen[key] == 2)
      log_.write(where + "key '" + key + "' appears more than once; the last one counts and the others are dropped");
    result.values.erase(key);
    result.heldBack.erase(key);

    json value;
    std::string fault = parseJson(m.value, value);
    // Where inside the value it nests too deep says nothing useful here.
    if (fault.starts_with('/')) fault.erase(0, fault.find(": ") + 2);
    if (fault.empty()) {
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
    }
    const std::string what = fault.empty() ? describeRejected(value) : shortText(m.value) + ", which is " + fault;
    log_.write(where + "key '" + key + "' holds " + what +
               ", not an int32 or a string; kept it as it is in the file, and it reads as missing");
    result.heldBack.emplace(key, std::string(m.value));
  }
  return result;
}

// Returns the new path, or an empty one when the rename fails and the file is still under its old
// name.
fs::path Prefs::setAside(const fs::path& path) const {
  const std::string base = path.string() + ".corrupt-" + std::to_string(std::time(nullptr));
  fs::path aside = base;
  std::error_code ec;
  // rename() silently replaces an existing target, so look for a free name first:
  // "...corrupt-1700000000", then "...corrupt-1700000000-1", and so on. symlink_status() does not
  // follow links, so a dangling link also counts as taken.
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

  auto take = [this](ReadResult& r) {
    values_ = std::move(r.values);
    heldBack_ = std::move(r.heldBack);
    rawMembers_ = std::move(r.rawMembers);
  };
  ReadResult current = read(main);
  if (current.status == ReadStatus::Ok) {
    take(current);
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
      take(previous);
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

// Gives the current prefs.json a second name. The later rename in save() replaces only the name
// prefs.json, so the old contents live on as prefs.prev.json. Returns true when there is nothing
// to keep.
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
    // Taken before unlink(), which may overwrite errno.
    int error = errno;
    ::unlink(staging.c_str());
    log_.write("prefs: cannot keep the previous copy " + prev.string() + ": " + errnoText(error));
    return false;
  }
  return true;
}

bool Prefs::fail(const std::string& reason) {
  saveError_ = reason;
  log_.write("prefs: cannot save " + file().string() + ": " + reason);
  return false;
}

bool Prefs::save() {
  const fs::path main = file();
  const fs::path tmp = directory_ / "prefs.json.tmp";
  auto failed = [&](const std::string& what, int error) { return fail(what + ": " + errnoText(error)); };

  std::error_code ec;
  fs::create_directories(directory_, ec);
  if (ec) return fail("cannot create directory " + directory_.string() + ": " + ec.message());

  // Written member by member: held-back values go back as the file had them. Keys in order,
  // as a JSON object of the library would write them. JSON text must be UTF-8; a string
  // that is not is saved with replacement characters rather than refuse the rest.
  std::set<std::string_view> notUtf8;
  auto dump = [&](std::string_view key, const json& j) {
    try {
      return j.dump();
    } catch (const json::type_error&) {
      notUtf8.insert(key);
      return j.dump(-1, ' ', false, json::error_handler_t::replace);
    }
  };
  std::map<std::string_view, std::string> members;  // key -> value text
  for (const auto& [key, value] : values_)
    members[key] = dump(key, std::visit([](const auto& v) { return json(v); }, value));
  for (const auto& [key, held] : heldBack_) members[key] = held;
  std::string text = "{\n  \"format\": " + std::to_string(kFormat) + ",\n  \"values\": {";
  bool first = true;
  auto add = [&](std::string_view keyText, std::string_view valueText) {
    text += first ? "\n    " : ",\n    ";
    first = false;
    text.append(keyText).append(": ").append(valueText);
  };
  for (const auto& [key, valueText] : members) add(dump(key, json(std::string(key))), valueText);
  for (std::string_view key : notUtf8)
    log_.write("prefs: key '" + std::string(key) + "' is not valid UTF-8; saved it to " + main.string() +
               " with replacement characters");
  for (const RawMember& m : rawMembers_) add(m.key, m.value);
  text += first ? "}\n}\n" : "\n  }\n}\n";

  if (int error = writeSynced(tmp, text, 0644); error != 0) return failed("writing " + tmp.string() + " failed", error);

  // Losing the previous copy only weakens recovery; the save itself can go on.
  if (!mainIsBroken_) keepPreviousCopy();

  if (::rename(tmp.c_str(), main.c_str()) != 0) {
    int error = errno;
    ::unlink(tmp.c_str());
    return failed("renaming " + tmp.string() + " failed", error);
  }
  mainIsBroken_ = false;
  if (int error = syncDirectory(directory_); error != 0)
    return failed("syncing directory " + directory_.string() + " failed", error);
  if (!saveError_.empty()) log_.write("prefs: saved " + main.string() + " again");
  saveError_.clear();
  saveFailureReported_ = false;
  dirty_ = false;
  return true;
}

}  // namespace engine
