#pragma once
// The root of an interface: every object under it (with or without a UiRect) is laid
// out inside the whole screen and drawn by UiService in hierarchy order, parents first,
// later siblings on top. A canvas below another canvas is just a group of the outer one.
//
// Scaling: content is authored at `referenceSize` and scaled by a blend of the width and
// height ratios, taken in log space so a screen twice as wide and half as tall stays at
// scale 1: `matchHeight` 0 follows the width only, 1 the height only, 0.5 (the default)
// sits between, which keeps a 1920×1080 layout usable from 4:3 tablets to 20:9 phones.
// `fit` instead takes the smaller ratio, so the whole reference rect is always on the
// screen: a wider screen adds room at the sides, a taller one above and below, and
// nothing authored inside the reference rect is ever cut off. On phones, whose landscape
// height is about the same few centimetres whatever their pixels, this scale follows the
// screen's density.
#include "engine/core/component.h"

namespace engine {

class UiService;

class Canvas : public Component {
 public:
  Vec2 referenceSize{1920, 1080};
  float matchHeight = 0.5f;
  bool fit = false;  // the smaller of the two ratios; matchHeight is then unused
  std::int32_t drawOrder = 0;  // among canvases: higher is drawn later (on top) and hit first

  // Screen pixels per reference pixel.
  float scaleFor(Vec2 screen) const;

  static void describe(TypeBuilder<Canvas>& t) {
    t.field("referenceSize", &Canvas::referenceSize, {.min = 1, .max = 100000, .unit = "px"})
        .field("matchHeight", &Canvas::matchHeight, {.min = 0, .max = 1})
        .field("fit", &Canvas::fit)
        .field("drawOrder", &Canvas::drawOrder);
  }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class UiService;
  UiService* service_ = nullptr;
};

}  // namespace engine
