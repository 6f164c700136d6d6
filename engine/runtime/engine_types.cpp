#include "engine/runtime/engine_types.h"

#include "engine/scene/registry.h"
#include "engine/ui/button.h"

namespace engine {

void registerEngineTypes(Registry& r) { r.add<Button>("Button"); }

}  // namespace engine
