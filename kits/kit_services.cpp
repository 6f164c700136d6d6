#include "kits/kit_services.h"

#include <memory>

#include "engine/runtime/runtime.h"
#include "kits/ads/house_ads.h"

namespace kits {

void addKitServices(engine::Runtime& runtime) {
  // Our own ad network; a run that brought its own SDK (a test's stand-in) keeps it.
  if (!runtime.service<ads::AdSdk>()) runtime.addService(std::make_unique<ads::HouseAds>(runtime));
}

}  // namespace kits
