/*
 * Writes or copies a file and syncs it to disk before reporting success, and syncs a directory's
 * entries. Each function returns 0 or an errno value. Opening truncates the target, and a later
 * failure removes it, so its former content is lost either way.
 */
#include "engine/core/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

namespace {

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take fewer bytes than offered: if 4 of 10 go out, the next turn offers the other
    // 6.
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int writeSynced(const std::filesystem::path& path, std::string_view text, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  int error = 0;
  // errno is saved before close and unlink can overwrite it.
  if (!writeAll(fd, text) || ::fsync(fd) != 0) error = errno ? errno : EIO;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(path.c_str());
  return error;
}

int copySynced(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  int error = 0;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 bytes is the end of the file, not an error, and leaves the loop below.
    if (n < 0 || (n > 0 && !writeAll(out, {buffer, static_cast<std::size_t>(n)}))) {
      error = errno;
      break;
    }
    if (n == 0) break;
  }
  if (error == 0 && ::fsync(out) != 0) error = errno;
  // A close failure is reported only when no earlier error was recorded, so the first cause is
  // kept.
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  if (error != 0) ::unlink(to.c_str());
  return error;
}

int syncDirectory(const std::filesystem::path& dir) {
  // Opened read-only is enough to sync the entries; EINVAL: the filesystem cannot.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error == EINVAL ? 0 : error;
}

}  // namespace engine
