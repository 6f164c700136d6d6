#pragma once
// Dynamic resolution: picks the 3D scene's scale so whole frames fit the frame cap. Fed
// each frame's busy time (from the frame's start to its present, the cap's sleep left
// out); every `kWindow` frames it looks at their mean. Over the budget, the scale drops at
// once by the share of pixels that would bring the mean to 90 % of it (the scene's cost
// is mostly per pixel); well under, it climbs one step. Scales are whole steps, so the
// scene target is not remade each frame.
//
// A drop has to pay: where the window after it is not clearly faster (a GPU whose cost is
// not in the pixels, or whose stretch of the smaller picture costs what it saves), the
// scale goes back and stays at least there for a while.
namespace engine {

class ResolutionGovernor {
 public:
  static constexpr float kStep = 0.05f;
  static constexpr int kWindow = 20;
  static constexpr int kRememberWindows = 60;  // how long a drop that did not pay is not tried again

  float scale() const { return scale_; }
  void setRange(float lowest, float highest);
  // Starts again at the top of the range, forgetting what it learnt.
  void reset();
  // One frame took `busyMs` against a budget of `budgetMs` (1000 / frame cap).
  void frame(double busyMs, double budgetMs);

 private:
  float snap(float s) const;
  void window(double mean, double budgetMs);
  float lowest_ = 0.7f, highest_ = 1;
  float scale_ = 1;
  double sum_ = 0;
  int frames_ = 0;
  float droppedFrom_ = 0;  // the scale before the last drop, while it is on trial
  double meanBeforeDrop_ = 0;
  float floor_ = 0;        // no lower than this for `remember_` more windows
  int remember_ = 0;
};

}  // namespace engine
