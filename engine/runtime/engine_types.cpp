#include "engine/runtime/engine_types.h"

#include "engine/animation/animation_service.h"
#include "engine/animation/animator.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/registry.h"
#include "engine/ui/button.h"

namespace engine {

void registerEngineTypes(Registry& r) {
  r.add<Button>("Button");
  r.add<Animator>("Animator");
}

void addStandardServices(Runtime& rt) { rt.addService(std::make_unique<AnimationService>()); }

}  // namespace engine
