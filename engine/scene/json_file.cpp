#include "engine/scene/json_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

using nlohmann::json;

namespace {

// Thrown from the parser callback to stop at the first level too deep.
struct TooDeep {
  std::string path;
};

// nlohmann prefixes "[json.exception.<kind>.<id>] " and may end with "; last read: '<text>'".
std::string reasonOf(const json::exception& e) {
  std::string_view what = e.what();
  if (auto close = what.find("] "); what.starts_with("[json.exception.") && close != what.npos)
    what.remove_prefix(close + 2);
  if (auto cut = what.find("; last read:"); cut != what.npos) what = what.substr(0, cut);
  if (what.starts_with("parse error ")) what.remove_prefix(12);  // "at line 1, column 2: …"
  std::string out(what);
  return out.starts_with("at line") ? "not valid JSON " + out : "not valid JSON: " + out;
}

}  // namespace

std::string jsonPath(const std::string& at, std::string_view key) {
  std::string out = at + "/";
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string jsonPath(const std::string& at, std::size_t index) { return at + "/" + std::to_string(index); }

std::string parseJson(std::string_view text, json& out) {
  // Where the parser is, so a refusal can name the path. Each open list or object is one
  // entry: its key or index within its parent.
  struct Level {
    bool list;
    long index;  // in a list: the element being read
    std::string key;
  };
  std::vector<Level> levels;
  auto here = [&] {
    std::string p;
    for (std::size_t i = 0; i + 1 < levels.size(); ++i)
      p = levels[i].list ? jsonPath(p, static_cast<std::size_t>(levels[i].index)) : jsonPath(p, levels[i].key);
    return p.empty() ? std::string("/") : p;
  };
  auto open = [&](bool list) {
    if (!levels.empty() && levels.back().list) ++levels.back().index;
    levels.push_back({list, -1, {}});
    if (static_cast<int>(levels.size()) > kMaxJsonDepth) throw TooDeep{here()};
  };
  json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open(false); break;
      case json::parse_event_t::array_start: open(true); break;
      case json::parse_event_t::key:
        if (parsed.is_string()) levels.back().key = parsed.get<std::string>();
        break;
      case json::parse_event_t::value:
        if (!levels.empty() && levels.back().list) ++levels.back().index;
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end: levels.pop_back(); break;
    }
    return true;
  };
  try {
    json parsed = json::parse(text.begin(), text.end(), watch);
    out = std::move(parsed);
    return {};
  } catch (const TooDeep& deep) {
    return deep.path + ": lists and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels";
  } catch (const json::exception& e) {
    return reasonOf(e);
  } catch (const std::exception& e) {
    return std::string("cannot be read: ") + e.what();
  }
}

JsonRead readJson(const std::filesystem::path& file, json& out, std::string& reason) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR: a folder on the way is a file, so nothing is there either.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    reason = missing ? "missing file" : std::string("cannot be read: ") + std::strerror(errno);
    return missing ? JsonRead::Missing : JsonRead::Unreadable;
  }
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A folder opens but does not read (EISDIR).
      reason = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return JsonRead::Unreadable;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  reason = parseJson(text, out);
  return reason.empty() ? JsonRead::Ok : JsonRead::Invalid;
}

bool readJsonFile(const std::filesystem::path& file, const std::string& shown, json& out,
                  std::vector<std::string>& errors) {
  std::string reason;
  if (readJson(file, out, reason) == JsonRead::Ok) return true;
  errors.push_back(shown + ": " + reason);
  return false;
}

}  // namespace engine
