#pragma once
// The desktop window: SDL2 video, an OpenGL 3.3 core or ES 3.0 context (through libepoxy), the
// Dear ImGui context with its SDL2 and OpenGL3 backends, the event pump and screen
// captures. One window per process; the renderer draws into it (see RenderSurface).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_surface.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

class Runtime;

struct WindowSettings {
  std::string title = "Roarstrike";
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = true;  // when the driver offers it
  bool visible = true;
  // OpenGL ES 3.0 instead of desktop 3.3 core: the phones' path, with the ES shader header.
#if defined(ROARSTRIKE_GLES_DEFAULT) || defined(__ANDROID__)
  bool gles = true;
#else
  bool gles = false;
#endif
  // A debug context whose messages go to stderr (and to `onGlMessage` when set).
  bool glDebug = false;
};

// Rows top to bottom, RGBA8.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Writes a PNG; on failure returns false and says why in `error` (naming the file).
bool writePng(const std::filesystem::path& file, const Image& image, std::string& error);

// "1280x720" → 1280, 720. False (and why) for anything else.
bool parseWindowSize(std::string_view text, int& width, int& height, std::string& error);

class Window final : public RenderSurface {
 public:
  // Null, with a message in `error`, when there is no display (the message points to
  // --headless and --screenshot), SDL cannot start, or OpenGL 3.3 (ES 3.0) is unavailable.
  // SDL's offscreen driver counts as "no display" unless SDL_VIDEODRIVER asks for it.
  static std::unique_ptr<Window> open(const WindowSettings& settings, std::string& error);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl() const { return window_; }
  const std::string& videoDriver() const { return driver_; }
  const std::string& glRenderer() const { return glRenderer_; }
  bool vsync() const { return vsync_; }
  bool gles() const { return gles_; }
  // "OpenGL ES 3.0 Mesa ..." or "4.5 (Core Profile) Mesa ...".
  const std::string& glVersion() const { return glVersion_; }
  // Messages of a debug context, as logged ("GL error: ..."); most recent last.
  const std::vector<std::string>& glMessages() const { return glMessages_; }

  // Drains SDL's queue: every event goes to ImGui and then to `handler`. Focus changes
  // and the trips to the background reach `runtime` as the app pause (going to the
  // background saves first), low-memory warnings as lowMemory(), closing the window asks
  // it to quit, F12 saves a capture into screenshotFolder (when set). Null runtime: only
  // the handler is told.
  void pumpEvents(Runtime* runtime, const std::function<void(const SDL_Event&)>& handler = {});
  bool closeRequested() const { return closeRequested_; }
  std::filesystem::path screenshotFolder;

  // The next present() reads the finished frame back before the swap; with a file it
  // also writes a PNG there. lastCapture() holds the picture, captureError() why not.
  void requestCapture(std::filesystem::path pngFile = {});
  bool capturePending() const { return captureRequested_; }
  const std::optional<Image>& lastCapture() const { return lastCapture_; }
  const std::string& captureError() const { return captureError_; }
  const std::filesystem::path& lastCaptureFile() const { return lastCaptureFile_; }
  // Counts finished captures, so a caller reports each one once.
  std::uint64_t captureCount() const { return captureCount_; }

  // While on, every present() first copies the finished frame on the GPU, so the last
  // frame drawn can be saved at any time after its swap (scripted screenshots).
  void keepFrames(bool on);
  // The last frame kept; null before the first one.
  std::optional<Image> keptFrame() const;

  // The default framebuffer as it is now (top row first).
  Image readPixels() const { return readFramebuffer(0); }

  // RenderSurface
  PixelSize drawableSize() const override;
  void beginInterfaceFrame() override;
  void present() override;
  bool presentAtOnce() const override { return captureRequested_ || keepFrames_; }

 private:
  Window() = default;
  void saveF12Capture();
  void setAppState(Runtime* runtime, bool focused, bool background);
  void keepFrame();
  void releaseKept();
  Image readFramebuffer(unsigned framebuffer) const;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool imgui_ = false;
  bool vsync_ = false;
  bool closeRequested_ = false;
  bool pads_ = false;  // the game-controller subsystem is ours to quit
  bool focused_ = true;
  bool background_ = false;
  bool gles_ = false;
  std::string driver_, glRenderer_, glVersion_;
  std::vector<std::string> glMessages_;
  friend struct GlDebugSink;

  bool captureRequested_ = false;
  std::filesystem::path captureFile_, lastCaptureFile_;
  std::optional<Image> lastCapture_;
  std::string captureError_;
  std::uint64_t captureCount_ = 0;

  bool keepFrames_ = false, kept_ = false;
  unsigned keptFbo_ = 0, keptColour_ = 0;
  PixelSize keptSize_;
};

}  // namespace engine
