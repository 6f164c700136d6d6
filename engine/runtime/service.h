#pragma once
// A subsystem the runtime steps each frame (physics, animation, particles, audio,
// rendering …). Each hook runs at its place in the frame; see Runtime::frame.
namespace engine {

class Service {
 public:
  virtual ~Service() = default;
  virtual void beginFrame() {}
  virtual void physicsStep(float /*step*/) {}
  virtual void animate(float /*dt*/) {}
  virtual void particles(float /*dt*/) {}
  virtual void render() {}
  virtual void endFrame() {}
  // The app lost (true) or regained (false) the foreground.
  virtual void appPaused(bool /*paused*/) {}
  // The system is short of memory: drop whatever can be rebuilt when next needed.
  virtual void lowMemory() {}
};

}  // namespace engine
