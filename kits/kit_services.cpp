#include "kits/kit_services.h"

#include <memory>

#include "engine/runtime/runtime.h"
#include "engine/settings/settings.h"
#include "engine/ui/log_console.h"
#include "kits/ads/house_ads.h"

namespace kits {

void addKitServices(engine::Runtime& runtime) {
  for (const char* key : {"ads.houseLatencySeconds", "ads.houseFillRate", "ads.houseSeed", "ads.minSecondsBetweenFullScreen",
                          "ads.fullScreenGraceSeconds"})
    runtime.settings().declare(key);
  // Our own ad network; a run that brought its own SDK (a test's stand-in) keeps it.
  if (!runtime.service<ads::AdSdk>()) runtime.addService(std::make_unique<ads::HouseAds>(runtime));
  // "failed to load with error code: NoFill" is how every ad log line words an empty answer;
  // a network with no ad to give is ordinary, not an error.
  if (auto* console = runtime.service<engine::LogConsole>())
    console->readAs(std::string("error code: ") + ads::errorName(ads::ErrorCode::NoFill), engine::LogKind::Info);
}

}  // namespace kits
