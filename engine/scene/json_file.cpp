/*
 * Turns a path or a text into a JSON tree and reports failure as a short reason string.
 * readJsonFile calls readJson, which gets the bytes from readTextFile and hands them to parseJson;
 * the reason travels back up, and only readJsonFile puts a file name before it. parseJson runs the
 * library's event parser into a builder that tracks the open levels and stops at the depth limit
 * while parsing, so a deeper tree is never built. An empty reason from parseJson means success,
 * and readJson relies on that.
 */
#include "engine/scene/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

using nlohmann::json;

namespace {

// Thrown by the builder to stop at the first level too deep.
struct TooDeep {
  std::string path;
};

// nlohmann prefixes "[json.exception.<kind>.<id>] " and may end with "; last read: '<text>'".
std::string reasonOf(const json::exception& e) {
  // The view points into the exception's own text, so the result is copied into a string before
  // returning.
  std::string_view what = e.what();
  if (auto close = what.find("] "); what.starts_with("[json.exception.") && close != what.npos)
    what.remove_prefix(close + 2);
  // The text after this marker echoes the input, so it is dropped together with whatever follows
  // it.
  if (auto cut = what.find("; last read:"); cut != what.npos) what = what.substr(0, cut);
  if (what.starts_with("parse error ")) what.remove_prefix(12);  // "at line 1, column 2: …"
  std::string out(what);
  return out.starts_with("at line") ? "not valid JSON " + out : "not valid JSON: " + out;
}

}  // namespace

// One pass over the key, so the '~' of an escape just written is not escaped again: "/values" with
// key "a/b~c" gives "/values/a~1b~0c".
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

namespace {

// Builds the tree as the library's own parser does, and refuses to open a list or object
// deeper than the limit. Where each open level is (its key or index in its parent) is kept
// so the refusal can name the path.
class DepthLimitedBuilder {
 public:
  // The second argument lets the library's builder throw on errors instead of returning false.
  explicit DepthLimitedBuilder(json& out) : dom_(out, true) {}

  // Every value passes through element() or open() before it is forwarded, which keeps the list
  // positions right. Both return true, so && only fixes the order.
  bool null() { return element() && dom_.null(); }
  bool boolean(bool v) { return element() && dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return element() && dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return element() && dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return element() && dom_.number_float(v, s); }
  bool string(json::string_t& v) { return element() && dom_.string(v); }
  bool binary(json::binary_t& v) { return element() && dom_.binary(v); }
  bool start_object(std::size_t n) { return open(false) && dom_.start_object(n); }
  // The parser reports a key only inside an open object, so there is always a last level here.
  bool key(json::string_t& k) {
    levels_.back().key = k;
    return dom_.key(k);
  }
  bool end_object() {
    // Back to the parent, whose own index or key still names the container that just closed.
    levels_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return open(true) && dom_.start_array(n); }
  bool end_array() {
    levels_.pop_back();
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
    return dom_.parse_error(at, token, e);  // throws e
  }

 private:
  struct Level {
    bool list;
    std::size_t index;  // in a list: elements begun so far
    std::string key;    // in an object: the current key
  };

  // Only list elements are counted: a value in an object is already named by its key, and the root
  // has no level.
  bool element() {
    if (!levels_.empty() && levels_.back().list) ++levels_.back().index;
    return true;
  }
  bool open(bool list) {
    // Counts the new container in its parent first, so that index - 1 below names it.
    element();
    // Tested before the push: with 128 levels open, the 129th is refused. Each open level adds its
    // current child to the path, so the path ends at the refused container; in a list, index 3
    // means the third element and gives "/2".
    if (static_cast<int>(levels_.size()) >= kMaxJsonDepth) {
      std::string path;
      for (auto& l : levels_) path = l.list ? jsonPath(path, l.index - 1) : jsonPath(path, l.key);
      throw TooDeep{path.empty() ? std::string("/") : path};
    }
    levels_.push_back({list, 0, {}});
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::vector<Level> levels_;
};

}  // namespace

std::string parseJson(std::string_view text, json& out) {
  try {
    // Built in a local, so `out` keeps its old content when parsing fails.
    json parsed;
    DepthLimitedBuilder builder(parsed);
    // The result needs no check, since syntax errors and excess depth arrive as exceptions. Text
    // left over after the first value is a syntax error too.
    json::sax_parse(text.begin(), text.end(), &builder);
    out = std::move(parsed);
    return {};
  } catch (const TooDeep& deep) {
    return deep.path + ": lists and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels";
  } catch (const json::exception& e) {
    return reasonOf(e);
  } catch (const std::exception& e) {
    // Catches what is neither a depth nor a JSON error, such as running out of memory.
    return std::string("cannot be read: ") + e.what();
  }
}

namespace {

// The shifts round down: 1536 bytes reads "1 KiB".
std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10)) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string tooLarge(std::uint64_t bytes, std::size_t maxBytes) {
  return "is " + std::to_string(bytes) + " bytes, more than the " + sizeText(maxBytes) + " a file of this kind may hold";
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

}  // namespace

FileRead readTextFile(const std::filesystem::path& file, std::string& text, std::string& reason,
                      std::size_t maxBytes) {
  // Cleared first, so an early failure does not leave the caller's old text in place.
  text.clear();
  // Non-blocking, so that opening a pipe with no writer returns at once; it is refused below.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR: a folder on the way is a file, so nothing is there either.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    reason = missing ? "missing file" : std::string("cannot be read: ") + std::strerror(errno);
    return missing ? FileRead::Missing : FileRead::Unreadable;
  }
  struct stat st {};
  // Asks about the open descriptor, not the path, so type and size belong to the file that will be
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    reason = std::string("cannot be read: ") + std::strerror(errno);
    ::close(fd);
    return FileRead::Unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = std::string("is not a regular file (") + kindOf(st.st_mode) + ")";
    ::close(fd);
    return FileRead::Unreadable;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    reason = tooLarge(static_cast<std::uint64_t>(st.st_size), maxBytes);
    ::close(fd);
    return FileRead::Unreadable;
  }
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[16 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      text.clear();
      return FileRead::Unreadable;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      // The figure is what has been read plus this chunk, so the file itself may be larger still.
      reason = tooLarge(text.size() + static_cast<std::size_t>(n), maxBytes);
      ::close(fd);
      text.clear();
      return FileRead::Unreadable;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return FileRead::Ok;
}

// Missing stays apart from the other failures so that a caller can treat a file as optional, as
// the settings do.
JsonRead readJson(const std::filesystem::path& file, json& out, std::string& reason, std::size_t maxBytes) {
  std::string text;
  switch (readTextFile(file, text, reason, maxBytes)) {
    case FileRead::Missing: return JsonRead::Missing;
    case FileRead::Unreadable: return JsonRead::Unreadable;
    case FileRead::Ok: break;
  }
  reason = parseJson(text, out);
  return reason.empty() ? JsonRead::Ok : JsonRead::Invalid;
}

bool readJsonFile(const std::filesystem::path& file, const std::string& shown, json& out,
                  std::vector<std::string>& errors, std::size_t maxBytes) {
  std::string reason;
  if (readJson(file, out, reason, maxBytes) == JsonRead::Ok) return true;
  errors.push_back(shown + ": " + reason);
  return false;
}

}  // namespace engine
