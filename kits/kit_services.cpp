#include "kits/kit_services.h"

#include "engine/runtime/runtime.h"

namespace kits {

void addKitServices(engine::Runtime&) {}

}  // namespace kits
