#pragma once
// A text label drawn inside its element's rect with the interface font (DejaVu Sans).
// `fontSize` is in reference pixels (the line height), scaled with the canvas. Lines
// break at '\n' and, with `wrap`, between words to fit the rect's width (a word wider
// than the rect is split). Text past the rect is still drawn.
#include <array>
#include <string>

#include "engine/core/component.h"

namespace engine {

class Text : public Component {
 public:
  enum class Align { Left, Centre, Right };
  friend constexpr std::array<const char*, 3> enumNames(Align) { return {"Left", "Centre", "Right"}; }
  enum class VAlign { Top, Middle, Bottom };
  friend constexpr std::array<const char*, 3> enumNames(VAlign) { return {"Top", "Middle", "Bottom"}; }

  std::string text;
  float fontSize = 32;
  Color colour{1, 1, 1, 1};
  Align align = Align::Left;
  VAlign verticalAlign = VAlign::Top;
  bool wrap = true;
  // Labels let presses through to what is below them unless asked otherwise.
  bool hitTarget = false;

  static void describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize, {.min = 1, .max = 1000, .unit = "px"})
        .field("colour", &Text::colour)
        .field("align", &Text::align)
        .field("verticalAlign", &Text::verticalAlign)
        .field("wrap", &Text::wrap)
        .field("hitTarget", &Text::hitTarget);
  }
};

}  // namespace engine
