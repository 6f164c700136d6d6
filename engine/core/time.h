#pragma once
#include <cstdint>

namespace engine {

// Game time advances by the frame step times the time scale; unscaled time by the
// frame step alone. Fixed steps run at 1/60 s of game time, so a time scale of 0
// holds them along with every game-time wait.
class Time {
 public:
  static constexpr float kFixedStep = 1.0f / 60.0f;
  static constexpr float kMaxFrameStep = 1.0f / 3.0f;  // a long hitch is not replayed in full

  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  // The frame's game-time step; inside fixed-step hooks, the fixed step.
  float deltaTime() const { return inFixedStep_ ? kFixedStep : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float fixedDeltaTime() const { return kFixedStep; }
  double fixedTime() const { return fixedTime_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  std::uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }
  // Held (a full-screen ad is up): no game time passes, whatever the time scale says.
  // Not a pause of the application, and the time scale the game set is kept.
  void setHeld(bool on) { held_ = on; }
  bool held() const { return held_; }
  // No game time passes this frame: held, or scaled to nothing (a pause).
  bool standingStill() const { return held_ || timeScale_ == 0; }
  // A hit-stop: game time stops for the next `seconds` of unscaled time, then runs on at
  // the time scale. Overlapping stops do not add up; the one that ends last holds. Not a
  // standing still: blows landing in it still count.
  void stopFor(float seconds) {
    if (seconds > stopLeft_) stopLeft_ = seconds;
  }
  float stopLeft() const { return stopLeft_; }
  void clearStop() { stopLeft_ = 0; }
  // A scene starts its clock's phase afresh: a stop, or the part of a fixed step that the
  // last scene's stops left over, must not move the next scene's physics onto other frames.
  void startScene() {
    stopLeft_ = 0;
    fixedBudget_ = 0;
  }

  // Runtime side.
  void beginFrame(double unscaledStep) {
    if (unscaledStep < 0) unscaledStep = 0;
    if (unscaledStep > kMaxFrameStep) unscaledStep = kMaxFrameStep;
    ++frameCount_;
    double running = unscaledStep;
    if (stopLeft_ > 0) {
      const double stopped = running < stopLeft_ ? running : stopLeft_;
      stopLeft_ -= static_cast<float>(stopped);
      running -= stopped;
    }
    const double scaled = held_ ? 0.0 : running * timeScale_;
    unscaledDeltaTime_ = static_cast<float>(unscaledStep);
    unscaledTime_ += unscaledStep;
    deltaTime_ = static_cast<float>(scaled);
    time_ += scaled;
    fixedBudget_ += scaled;
  }
  // True while another fixed step is due this frame; consumes it.
  bool takeFixedStep() {
    constexpr double step = 1.0 / 60.0;
    if (fixedBudget_ + 1e-9 < step) return false;
    fixedBudget_ -= step;
    if (fixedBudget_ < 0) fixedBudget_ = 0;
    fixedTime_ += step;
    return true;
  }
  void setInFixedStep(bool v) { inFixedStep_ = v; }

 private:
  double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0, fixedBudget_ = 0;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1, stopLeft_ = 0;
  std::uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
  bool held_ = false;
};

}  // namespace engine
