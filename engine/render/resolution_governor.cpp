#include "engine/render/resolution_governor.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Climbing happens only with this much room, so one step up does not go over at once
// (a step from 70 % adds 15 % more pixels).
constexpr double kClimbBelow = 0.78;
constexpr double kAimAt = 0.9;
// A drop pays when the next window is at least this much faster.
constexpr double kPaysBelow = 0.95;

}  // namespace

void ResolutionGovernor::setRange(float lowest, float highest) {
  lowest_ = std::clamp(lowest, 0.25f, 1.0f);
  highest_ = std::clamp(highest, lowest_, 1.0f);
  scale_ = std::clamp(scale_, lowest_, highest_);
}

void ResolutionGovernor::reset() {
  scale_ = highest_;
  sum_ = 0;
  frames_ = 0;
  droppedFrom_ = 0;
  remember_ = 0;
}

float ResolutionGovernor::snap(float s) const {
  const float floor = remember_ > 0 ? std::max(floor_, lowest_) : lowest_;
  return std::clamp(std::floor(s / kStep + 1e-3f) * kStep, floor, highest_);
}

void ResolutionGovernor::frame(double busyMs, double budgetMs) {
  if (!(busyMs >= 0) || !(budgetMs > 0)) return;
  sum_ += busyMs;
  if (++frames_ < kWindow) return;
  const double mean = sum_ / frames_;
  sum_ = 0;
  frames_ = 0;
  window(mean, budgetMs);
}

void ResolutionGovernor::window(double mean, double budgetMs) {
  if (remember_ > 0) --remember_;
  if (droppedFrom_ > 0) {
    const float from = droppedFrom_;
    droppedFrom_ = 0;
    if (mean > kPaysBelow * meanBeforeDrop_) {
      floor_ = from;
      remember_ = kRememberWindows;
      scale_ = std::clamp(from, lowest_, highest_);
    }
    return;
  }
  if (mean > budgetMs) {
    const float wanted = scale_ * static_cast<float>(std::sqrt(kAimAt * budgetMs / mean));
    const float next = snap(std::min(wanted, scale_ - kStep));
    if (next < scale_) {
      droppedFrom_ = scale_;
      meanBeforeDrop_ = mean;
    }
    scale_ = next;
  } else if (mean < kClimbBelow * budgetMs) {
    scale_ = snap(scale_ + kStep);
  }
}

}  // namespace engine
