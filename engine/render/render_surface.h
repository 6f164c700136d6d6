#pragma once
// Where the renderer draws: the window on a desktop, something else on other devices.
// The surface owns the GL context and the ImGui context's platform half.
namespace engine {

struct PixelSize {
  int width = 0, height = 0;
};

class RenderSurface {
 public:
  virtual ~RenderSurface() = default;
  // The default framebuffer's size in pixels (not window points).
  virtual PixelSize drawableSize() const = 0;
  // The platform half of starting an ImGui frame (display size, input state).
  virtual void beginInterfaceFrame() = 0;
  // The frame is finished: show it.
  virtual void present() = 0;
  // Someone waits for the frame drawn now (a capture), so it must be shown before the
  // next one starts rather than when the renderer finds it best.
  virtual bool presentAtOnce() const { return false; }
};

}  // namespace engine
