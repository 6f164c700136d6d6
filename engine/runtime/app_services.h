#pragma once
// What the game asks of the device: open a link, quit, the installed version.
// The window layer plugs in the real link opener; headless runs record the requests.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Log;

class AppServices {
 public:
  explicit AppServices(Log& log) : log_(log) {}

  void openUrl(const std::string& url);
  void quit();
  bool quitRequested() const { return quit_; }
  const std::vector<std::string>& openedUrls() const { return opened_; }

  std::string version;
  std::function<bool(const std::string&)> urlOpener;  // set by the platform layer

 private:
  Log& log_;
  bool quit_ = false;
  std::vector<std::string> opened_;
};

}  // namespace engine
