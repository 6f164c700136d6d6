#pragma once
// The engine's log: one level of plain lines. Kept in memory (for tests and the
// automation interface), echoed to stderr, and optionally appended to a file.
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void write(std::string_view line);

  // Lines written so far; `since` is a cursor returned by an earlier call to size().
  std::vector<std::string> lines(std::size_t since = 0) const;
  std::size_t size() const;
  bool contains(std::string_view line) const;
  void clear();

  void setEcho(bool toStderr);
  // Appends every later line to `path`; returns false (and logs why) when it cannot be opened.
  bool openFile(const std::string& path);

 private:
  mutable std::mutex mutex_;  // the background scene load writes from its thread
  std::vector<std::string> lines_;
  bool echo_ = true;
  std::FILE* file_ = nullptr;
};

}  // namespace engine
