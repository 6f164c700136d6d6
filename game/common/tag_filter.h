#pragma once
// The tag filter many components share: an object passes when its tag equals one of the
// list's entries exactly (case-sensitive); an empty list passes nothing.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"

namespace game {

// The matching entry, or the empty string when none matches.
const std::string& findTag(const std::vector<engine::Tag>& tags, std::string_view objectTag);
inline bool passesTag(const std::vector<engine::Tag>& tags, std::string_view objectTag) {
  return !findTag(tags, objectTag).empty();
}

}  // namespace game
