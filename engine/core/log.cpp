/*
 * Keeps each written line in memory and copies it to stderr and an optional append file, under one
 * mutex that readers share. Readers get copies, so a caller can poll by passing an earlier size()
 * to lines(); clear() restarts that count.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

Log::Log() = default;

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
  if (echo_) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (file_) {
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    // Flushed per line, so lines already written are not left in the process's buffer if it
    // crashes.
    std::fflush(file_);
  }
}

std::vector<std::string> Log::lines(std::size_t since) const {
  std::lock_guard lock(mutex_);
  if (since >= lines_.size()) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(since), lines_.end()};
}

std::size_t Log::size() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

bool Log::contains(std::string_view line) const {
  std::lock_guard lock(mutex_);
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

void Log::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

void Log::setEcho(bool toStderr) {
  std::lock_guard lock(mutex_);
  echo_ = toStderr;
}

bool Log::openFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    // write() takes the mutex, which is not recursive, so this must come before the lock below.
    write("log: cannot open " + path + ": " + std::strerror(errno));
    return false;
  }
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = f;
  return true;
}

}  // namespace engine
