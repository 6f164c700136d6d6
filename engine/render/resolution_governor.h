#pragma once
// Dynamic resolution: picks the 3D scene's scale so whole frames fit the frame cap. Fed
// each frame's busy time (from the frame's start to its present, the cap's sleep left
// out); every `window` frames it looks at their mean. Over the budget, the scale drops at
// once by the share of pixels that would bring the mean to 90 % of it (the scene's cost
// is mostly per pixel); well under, it climbs one step. Scales are whole steps, so the
// scene target is not remade each frame.
namespace engine {

class ResolutionGovernor {
 public:
  static constexpr float kStep = 0.05f;
  static constexpr int kWindow = 20;

  float scale() const { return scale_; }
  void setRange(float lowest, float highest);
  // Starts again at the top of the range.
  void reset();
  // One frame took `busyMs` against a budget of `budgetMs` (1000 / frame cap).
  void frame(double busyMs, double budgetMs);

 private:
  float snap(float s) const;
  float lowest_ = 0.7f, highest_ = 1;
  float scale_ = 1;
  double sum_ = 0;
  int frames_ = 0;
};

}  // namespace engine
