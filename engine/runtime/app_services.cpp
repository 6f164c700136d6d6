/*
 * Records link and quit requests, and passes web and store links to the platform's opener.
 */
#include "engine/runtime/app_services.h"

#include "engine/core/log.h"

namespace engine {

void AppServices::openUrl(const std::string& url) {
  // Recorded before the check, so refused links are listed too.
  opened_.push_back(url);
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0 && url.rfind("market://", 0) != 0) {
    log_.write("open link refused: '" + url + "' is not a web or store address");
    return;
  }
  if (urlOpener && !urlOpener(url)) log_.write("open link: the system could not open " + url);
}

void AppServices::quit() {
  if (!quit_) log_.write("Quit requested.");
  quit_ = true;
}

}  // namespace engine
