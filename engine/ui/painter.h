#pragma once
// Interface drawing into an ImGui draw list, shared by the canvas and the immediate pass.
// Internal to engine/ui (it includes imgui.h).
#include <imgui.h>

#include <string_view>

#include "engine/input/touch_controls.h"  // Rect
#include "engine/ui/text.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_image.h"

namespace engine::ui {

class FontSet;

ImU32 packColor(const Color& c);

struct ImageStyle {
  Color colour{1, 1, 1, 1};
  UiImage::Fill fill = UiImage::Fill::Whole;
  float level = 1;
  bool reversed = false;
  bool keepAspect = false;
};

struct TextStyle {
  float pixelSize = 32;
  Color colour{1, 1, 1, 1};
  Text::Align align = Text::Align::Left;
  Text::VAlign verticalAlign = Text::VAlign::Top;
  bool wrap = true;
};

class Painter {
 public:
  // Null fonts: the draw list's current font. Without a texture an image is a flat rect.
  Painter(ImDrawList& list, const FontSet* fonts) : list_(list), fonts_(fonts) {}

  void image(const Rect& r, const Texture& texture, const ImageStyle& style);
  // False when the text does not fit the rect (more lines than its height holds, or a
  // word wider than it): a player would see it cut off or spilling over.
  bool text(const Rect& r, std::string_view text, const TextStyle& style);
  ImDrawList& list() { return list_; }

 private:
  // A fan from the rect's centre over `turns` of a full turn (clockwise unless reversed),
  // with the rect's corners as rim points so its sides stay straight.
  void radial(const Rect& r, ImTextureID tex, ImVec2 uv0, ImVec2 uv1, float turns, bool reversed, ImU32 col);
  ImFont* font(float pixelSize) const;

  ImDrawList& list_;
  const FontSet* fonts_;
};

}  // namespace engine::ui
