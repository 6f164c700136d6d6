#pragma once
namespace engine {
class Registry;
}
namespace kits {
// Every kit's component types, under the names scenes use.
void registerKitTypes(engine::Registry& registry);
}  // namespace kits
