/*
 * Looks up a tag by exact match in a list, passing over empty entries.
 */
#include "game/flow/tag_filter.h"

namespace game {

const std::string& findTag(const std::vector<std::string>& tags, std::string_view objectTag) {
  // Static, as a reference to it is returned.
  static const std::string none;
  for (const auto& t : tags)
    if (!t.empty() && t == objectTag) return t;
  return none;
}

}  // namespace game
