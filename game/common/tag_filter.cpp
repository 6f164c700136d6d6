/*
 * Hands back a reference into the caller's list, so the result must not outlive it.
 */
#include "game/common/tag_filter.h"

namespace game {

const std::string& findTag(const std::vector<engine::Tag>& tags, std::string_view objectTag) {
  static const std::string none;
  for (const auto& t : tags)
    if (!t.name.empty() && t.name == objectTag) return t.name;
  return none;
}

}  // namespace game
