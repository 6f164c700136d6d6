#pragma once
// A private X server for the picture tests, started and stopped by the test itself so
// the tests run the same from ctest, an IDE or a shell with no display.
#include <string>

namespace render_testing {

class Xvfb {
 public:
  // Starts Xvfb on a free display and points DISPLAY at it. On failure (no Xvfb on
  // PATH, or it did not come up) running() is false and why() says so.
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& why() const { return why_; }

 private:
  int pid_ = -1;
  std::string why_;
};

}  // namespace render_testing
