#pragma once
// The interface font in the ImGui atlas at a few pixel sizes, and text measuring and
// line breaking with it. Glyph metrics exist once the atlas is built (the renderer's
// first frame, or io.Fonts->GetTexDataAsRGBA32 on the CPU).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"

struct ImFont;
struct ImFontAtlas;

namespace engine {

class Log;

namespace ui {

inline constexpr const char* kInterfaceFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontSet {
 public:
  // Adds `file` at each size of kSizes to the atlas, before it is built. A missing file
  // is logged (naming it) and ImGui's built-in font stands in. Returns false then.
  bool load(ImFontAtlas& atlas, Log* log, const std::string& file = kInterfaceFont);
  // The smallest loaded size at least `pixelSize` (scaling down stays sharp), else the
  // largest; null when nothing is loaded.
  ImFont* pick(float pixelSize) const;
  bool empty() const { return fonts_.empty(); }

  static constexpr float kSizes[] = {16, 24, 36, 54, 80};

 private:
  std::vector<ImFont*> fonts_;  // ascending size
};

// Width and height of `text` in one line per '\n', at `pixelSize`.
Vec2 measureText(const ImFont& font, float pixelSize, std::string_view text);

// The lines `text` is drawn in: broken at '\n' and, when `width` > 0, between words so
// each fits `width` (a longer word is split). Spaces at a break are dropped.
std::vector<std::string_view> wrapLines(const ImFont& font, float pixelSize, std::string_view text, float width);

}  // namespace ui
}  // namespace engine
