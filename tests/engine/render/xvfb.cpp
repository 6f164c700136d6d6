/*
 * Runs an X server as a child process and learns its display number through a pipe the child
 * inherits. The constructor finds the binary, forks, and reads digits up to a newline; pid_ is set
 * after that, so an object that failed on the way owns no process and its destructor does nothing.
 * DISPLAY is changed for this whole process and keeps its value after the destructor has stopped
 * the server.
 */
#include "tests/engine/render/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace render_testing {

namespace {

std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // With an error_code, a PATH entry that is missing or unreadable counts as no match instead of
    // throwing.
    std::error_code ec;
    auto p = std::filesystem::path(dir) / name;
    if (std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

}  // namespace

Xvfb::Xvfb() {
  const std::string exe = findOnPath("Xvfb");
  if (exe.empty()) {
    why_ = "Xvfb is not installed (the xvfb package); the picture test needs a virtual X display";
    return;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    why_ = "cannot make a pipe to start Xvfb";
    return;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    // -noreset: a test that closes its window and opens another would otherwise meet the
    // server resetting as its last client left, and fail to connect.
    ::execl(exe.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    why_ = "cannot start Xvfb (fork failed)";
    return;
  }
  // Xvfb writes the display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The 10 s wait starts again for each byte. If the child exits early, read returns 0 and ends
  // the loop, which works because the parent has closed its own write end.
  while (::poll(&p, 1, 10000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    why_ = "Xvfb did not report a display within 10 s";
    return;
  }
  pid_ = pid;
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace render_testing
