/*
 * Forwards requests from the screens to the ad manager or the runtime, reaching both through the
 * calling component's world. A world without a runtime makes links and quitting do nothing and
 * settings read as their fallback. The store link is built from two such settings.
 */
#include "game/common/device_calls.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/runtime/runtime.h"
#include "engine/web/web_client.h"

namespace game {

void requestAd(const engine::Component& caller, AdRequest request) {
  engine::SceneObject* holder = caller.world().find("Ads_Manager");
  if (auto* ads = holder ? holder->getComponent<AdRequests>() : nullptr) (ads->*request)();
}

void openLink(const engine::Component& caller, const std::string& url) {
  if (url.empty()) {
    caller.log("open link: no address is configured");
    return;
  }
  if (!caller.world().runtime()) return;
  auto& app = caller.runtime().app();
  // Logged only when no opener is set; the call below is made either way.
  if (!app.urlOpener) caller.log("open link: " + url);
  app.openUrl(url);
}

void quitApp(const engine::Component& caller) {
  if (!caller.world().runtime()) return;
  auto& rt = caller.runtime();
  if (rt.prefs().dirty()) rt.prefs().save();
  rt.app().quit();
}

std::string setting(const engine::Component& caller, std::string_view key, std::string_view fallback) {
  if (!caller.world().runtime()) return std::string(fallback);
  return caller.runtime().settings().get(key, fallback);
}

std::string storeDetailsLink(const engine::Component& caller) {
  std::string base = setting(caller, "storeBaseUrl");
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The slashes at the end of the base are gone by now, so the path joined below starts with
  // exactly one.
  const std::string id = setting(caller, "packageId");
  if (base.empty() || id.empty()) return {};
  return base + "/store/apps/details?id=" + engine::urlEncode(id);
}

}  // namespace game
