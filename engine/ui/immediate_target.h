#pragma once
// Where immediate drawing goes this frame; set by UiService::draw, cleared at frame end.
// Internal to engine/ui.
struct ImDrawList;

namespace engine::ui {

class FontSet;
class TextureCache;

struct ImmediateTarget {
  ImDrawList* list = nullptr;
  const FontSet* fonts = nullptr;
  TextureCache* textures = nullptr;
};
void setImmediateTarget(const ImmediateTarget& target);
void clearImmediateTarget();

}  // namespace engine::ui
