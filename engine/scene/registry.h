#pragma once
// Component types by the names scenes use. Filled once at start-up, read-only after,
// so the background loader may read it from its thread.
#include <map>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace engine {

class Registry {
 public:
  template <class T>
  void add(std::string name) {
    auto& info = const_cast<TypeInfo&>(typeInfoOf<T>());
    info.name = name;
    types_[std::move(name)] = &info;
  }
  const TypeInfo* find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
  }
  const std::map<std::string, const TypeInfo*, std::less<>>& all() const { return types_; }

 private:
  std::map<std::string, const TypeInfo*, std::less<>> types_;
};

}  // namespace engine
