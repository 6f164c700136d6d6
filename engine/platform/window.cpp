/*
 * Opens an SDL window with its OpenGL context and ImGui, turns SDL events into pause, quit and
 * capture requests, and puts finished frames on the screen. Window::open builds in stages and on
 * failure lets the destructor undo what the flags and pointers say was reached. pumpEvents only
 * marks an F12 capture; present() carries it out on the next finished frame, before the swap.
 * present() can also copy each frame into a GPU buffer, which keptFrame() reads later through the
 * same read-back code as a normal capture. The GL work needs this window's context to be current.
 */
#include <epoxy/gl.h>  // before any other GL header

#include "engine/platform/window.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/render/interface_gl.h"
#include "engine/runtime/runtime.h"

namespace engine {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontPixels = 18.0f;

// The reason goes inside the parentheses, so it should read as a phrase without a full stop.
std::string noDisplayMessage(const std::string& why) {
  return "there is no display to open a window on (" + why +
         "). Run with --headless to play without a window, or take a picture with "
         "SDL_VIDEODRIVER=offscreen and --screenshot FILE --after SECONDS.";
}

// A variable that is set but empty counts as not chosen. The value itself is not compared, since
// the caller checks which driver SDL really started.
bool driverChosenExplicitly() {
  const char* env = std::getenv("SDL_VIDEODRIVER");
  return env && *env;
}

}  // namespace

// Debug-context messages: logged and kept, so a test can ask for none.
struct GlDebugSink {
  // GL calls this with the pointer registered in Window::open, which is the Window itself.
  static void GLAPIENTRY message(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length, const GLchar* text,
                                 const void* user) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    auto* w = static_cast<Window*>(const_cast<void*>(user));
    const char* kind = type == GL_DEBUG_TYPE_ERROR ? "error"
                       : type == GL_DEBUG_TYPE_PERFORMANCE ? "performance"
                       : type == GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR || type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR ? "misuse"
                       : "note";
    // GL may pass a negative length for text that ends in a null; otherwise the text need not end
    // in one, hence the explicit count.
    const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    std::string line = std::string("GL ") + kind + ": " + std::string(text, n);
    std::fprintf(stderr, "window: %s\n", line.c_str());
    // Storage stops at 256 messages so that a driver repeating itself each frame cannot grow the
    // list without end. The 257th is still printed but not kept. The move comes last because the
    // print above still needs the text.
    if (w->glMessages_.size() < 256) w->glMessages_.push_back(std::move(line));
  }
};

bool writePng(const std::filesystem::path& file, const Image& image, std::string& error) {
  // The cast comes first so that the product is computed in size_t. A 2x2 picture needs 16 bytes;
  // a shorter buffer would be read past its end.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
    error = "cannot write " + file.string() + ": the picture is empty";
    return false;
  }
  std::error_code ec;
  // The error code keeps this call from throwing. A folder that could not be made shows up as the
  // failed write below, whose message covers it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    error = "cannot write the PNG file " + file.string() + " (is the folder writable?)";
    return false;
  }
  return true;
}

// The outputs are assigned only after every check, so a refused text leaves the caller's width and
// height as they were.
bool parseWindowSize(std::string_view text, int& width, int& height, std::string& error) {
  const auto x = text.find_first_of("xX");
  auto number = [](std::string_view s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole piece must be digits: "1280x720x2" splits at the first x, and "720x2" stops
    // parsing after 720, so it is refused. A number too large for int fails here too, with the
    // format message rather than the range one.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  };
  int w = 0, h = 0;
  if (x == std::string_view::npos || !number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) {
    error = "the window size '" + std::string(text) + "' is not WIDTHxHEIGHT (like 1280x720)";
    return false;
  }
  if (w < 160 || h < 120 || w > 16384 || h > 16384) {
    error = "the window size '" + std::string(text) + "' is out of range (160x120 to 16384x16384)";
    return false;
  }
  width = w;
  height = h;
  return true;
}

std::unique_ptr<Window> Window::open(const WindowSettings& s, std::string& error) {
  // Nothing needs undoing on this failure, because no Window exists yet and its destructor will
  // not run.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = noDisplayMessage(std::string("SDL could not start video: ") + SDL_GetError());
    return nullptr;
  }
  // From here on, a return of null destroys this object, and ~Window releases what was set up so
  // far, including the video subsystem started above.
  std::unique_ptr<Window> w(new Window());
  // Gamepads: without this subsystem SDL sends no controller events at all. A machine
  // without one still plays, with the keyboard.
  w->pads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!w->pads_) std::fprintf(stderr, "window: gamepads are off: %s\n", SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  w->driver_ = driver ? driver : "";
  // SDL quietly falls back to rendering offscreen; a player would see nothing.
  if (w->driver_ == "offscreen" && !driverChosenExplicitly()) {
    error = noDisplayMessage("SDL found no display server; only its offscreen driver is available");
    return nullptr;
  }

  w->gles_ = s.gles;
  const char* const wanted = s.gles ? "an OpenGL ES 3.0" : "an OpenGL 3.3 core";
  // These attributes must be set before SDL_CreateWindow, which uses them to choose the window's
  // pixel format.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, s.gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, s.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, (s.gles ? 0 : SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG) |
                                                (s.glDebug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0));
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // The desktop kind of fullscreen keeps the display's current mode instead of switching to the
  // requested width and height.
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= s.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  w->window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height, flags);
  if (!w->window_) {
    error = std::string("cannot open a ") + std::to_string(s.width) + "x" + std::to_string(s.height) +
            " window (video driver " + w->driver_ + "): " + SDL_GetError();
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    error = std::string("cannot create ") + wanted + " context (video driver " + w->driver_ + "): " + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // A driver may hand back another kind or version than requested. epoxy gives the version as
  // major times ten plus minor, so desktop 3.2 is 32, below 33, and is refused with "3.2" in the
  // message.
  if (epoxy_is_desktop_gl() == s.gles || epoxy_gl_version() < (s.gles ? 30 : 33)) {
    error = std::string("the OpenGL driver offers ") + (epoxy_is_desktop_gl() ? "desktop " : "ES ") +
            std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10) + "; the game needs " +
            (s.gles ? "ES 3.0" : "3.3");
    return nullptr;
  }
  // glGetString can return null, which must not be assigned to a std::string.
  if (const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) w->glRenderer_ = r;
  if (const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION))) w->glVersion_ = v;
  if (s.glDebug) {
    // Core from desktop 4.3 and ES 3.2; an extension before.
    if (epoxy_gl_version() >= (s.gles ? 32 : 43) || epoxy_has_gl_extension("GL_KHR_debug")) {
      glEnable(GL_DEBUG_OUTPUT);
      // Synchronous messages arrive inside the GL call that caused them, on the same thread, so
      // the sink can append to glMessages_ without a lock.
      glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
      // The raw pointer stays good when the unique_ptr is handed to the caller, since the Window
      // itself does not move.
      glDebugMessageCallback(&GlDebugSink::message, w.get());
    } else {
      std::fprintf(stderr, "window: the GL driver has no debug output (GL_KHR_debug); its messages are not logged\n");
    }
  }

  // A driver that refuses both intervals does not fail the opening; vsync_ just stays false.
  if (s.vsync) {
    // Adaptive first (late frames tear instead of halving the rate), then plain.
    w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  } else {
    SDL_GL_SetSwapInterval(0);
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the game
  io.LogFilename = nullptr;
  if (!io.Fonts->AddFontFromFileTTF(kFontFile, kFontPixels)) {
    std::fprintf(stderr, "window: the font %s is missing; using ImGui's built-in font\n", kFontFile);
    io.Fonts->AddFontDefault();
  }
  // imgui_ is still false here, so the destructor would skip ImGui. The context is therefore
  // destroyed by hand on failure.
  if (!ImGui_ImplSDL2_InitForOpenGL(w->window_, w->context_)) {
    ImGui::DestroyContext();
    error = "cannot start ImGui's SDL2 backend";
    return nullptr;
  }
  interfaceGlInit();
  w->imgui_ = true;
  return w;
}

// The order runs opposite to open(). The kept frame and the interface renderer own GL objects, so
// they go while the context exists, and the context goes before its window.
Window::~Window() {
  if (context_) releaseKept();
  if (imgui_) {
    interfaceGlShutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (pads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The handler cannot swallow an event: the switch below runs for each one regardless. Close
// requests and the pause flags are recorded even with a null runtime.
void Window::pumpEvents(Runtime* runtime, const std::function<void(const SDL_Event&)>& handler) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (imgui_) ImGui_ImplSDL2_ProcessEvent(&e);
    if (handler) handler(e);
    switch (e.type) {
      case SDL_QUIT:
        closeRequested_ = true;
        if (runtime) runtime->app().quit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          closeRequested_ = true;
          if (runtime) runtime->app().quit();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          // Only the focus half changes; background_ is passed back as it is.
          setAppState(runtime, e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED, background_);
        }
        break;
      // The phone's life cycle (SDL sends the same on Android): the save cannot wait for
      // the next frame, the app may be ended in the background without another word.
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        // The WILL and DID events come as a pair. The first sets background_ through setAppState,
        // so the second does not call enteringBackground() again; the check must stay before that
        // call.
        if (!background_ && runtime) runtime->enteringBackground();
        setAppState(runtime, focused_, true);
        break;
      case SDL_APP_WILLENTERFOREGROUND:
      case SDL_APP_DIDENTERFOREGROUND:
        setAppState(runtime, focused_, false);
        break;
      case SDL_APP_LOWMEMORY:
        if (runtime) runtime->lowMemory();
        break;
      case SDL_KEYDOWN:
        // Key repeats are ignored, so holding F12 takes one picture.
        if (e.key.keysym.scancode == SDL_SCANCODE_F12 && !e.key.repeat && !screenshotFolder.empty()) saveF12Capture();
        break;
      default:
        break;
    }
  }
}

// Paused while out of focus or in the background; the runtime hears only the changes.
void Window::setAppState(Runtime* runtime, bool focused, bool background) {
  // Focus and background are separate causes of one pause. Losing focus pauses; going to the
  // background after that changes nothing; returning to the foreground still without focus stays
  // paused; only regaining focus resumes.
  const bool wasPaused = !focused_ || background_;
  focused_ = focused;
  background_ = background;
  const bool paused = !focused_ || background_;
  if (paused != wasPaused && runtime) runtime->setAppPaused(paused);
}

// The stamp is precise to a second, so further pictures in that second get "-2", "-3" and so on.
// The file is written later, by present().
void Window::saveF12Capture() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::filesystem::path file = screenshotFolder / ("screenshot-" + std::string(stamp) + ".png");
  std::error_code ec;
  for (int i = 2; std::filesystem::exists(file, ec) && i < 100; ++i)
    file = screenshotFolder / ("screenshot-" + std::string(stamp) + "-" + std::to_string(i) + ".png");
  requestCapture(file);
}

// There is one slot: a second request before the next present() replaces the first one's file.
void Window::requestCapture(std::filesystem::path pngFile) {
  captureRequested_ = true;
  captureFile_ = std::move(pngFile);
}

Image Window::readFramebuffer(unsigned framebuffer) const {
  // The kept copy has its own size, because the window may have been resized since it was made.
  const PixelSize size = framebuffer ? keptSize_ : drawableSize();
  Image img;
  img.width = size.width;
  img.height = size.height;
  img.rgba.resize(static_cast<std::size_t>(size.width) * size.height * 4);
  GLint before = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &before);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // A larger alignment left by other code would pad rows: with 8, a row of 5 pixels grows from 20
  // to 24 bytes and the read would overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(before));
  // GL counts rows from the bottom; pictures from the top.
  const std::size_t row = static_cast<std::size_t>(size.width) * 4;
  std::vector<std::uint8_t> tmp(row);
  // Rows are swapped in pairs from the outside in. With 5 rows, 0 swaps with 4 and 1 with 3, and
  // row 2 stays.
  for (int y = 0; y < size.height / 2; ++y) {
    std::uint8_t* a = &img.rgba[y * row];
    std::uint8_t* b = &img.rgba[(size.height - 1 - y) * row];
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // the window is opaque
  return img;
}

// This is in pixels, which on a high-DPI display can be more than the window's size in screen
// units.
PixelSize Window::drawableSize() const {
  PixelSize s;
  SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
  return s;
}

void Window::beginInterfaceFrame() {
  if (imgui_) ImGui_ImplSDL2_NewFrame();
}

void Window::keepFrames(bool on) {
  keepFrames_ = on;
  if (!on) releaseKept();
}

std::optional<Image> Window::keptFrame() const {
  if (!kept_) return std::nullopt;
  return readFramebuffer(keptFbo_);
}

// Zeroing the names makes the next keepFrame() allocate again, even at an unchanged size.
void Window::releaseKept() {
  if (keptFbo_) glDeleteFramebuffers(1, &keptFbo_);
  if (keptColour_) glDeleteRenderbuffers(1, &keptColour_);
  keptFbo_ = keptColour_ = 0;
  kept_ = false;
}

// A GPU copy of the back buffer: far cheaper than reading every frame back.
void Window::keepFrame() {
  const PixelSize size = drawableSize();
  // With no drawable area there is nothing to copy, and the earlier kept frame stays available.
  if (size.width <= 0 || size.height <= 0) return;
  GLint readBefore = 0, drawBefore = 0, renderbufferBefore = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBefore);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBefore);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbufferBefore);
  // Storage is made again only when the size changes, so most frames cost just the blit.
  if (!keptFbo_ || size.width != keptSize_.width || size.height != keptSize_.height) {
    if (!keptFbo_) {
      glGenFramebuffers(1, &keptFbo_);
      glGenRenderbuffers(1, &keptColour_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, keptColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, keptFbo_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, keptColour_);
    keptSize_ = size;
  }
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);  // a blit is clipped by it
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, keptFbo_);
  glBlitFramebuffer(0, 0, size.width, size.height, 0, 0, size.width, size.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // An incomplete framebuffer leaves kept_ false, so keptFrame() returns nothing instead of
  // reading it.
  kept_ = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (scissor) glEnable(GL_SCISSOR_TEST);
  // The caller's bindings are put back so that drawing code does not go on rendering into the kept
  // copy.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBefore));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBefore));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbufferBefore));
}

// Both copies come before the swap, after which the back buffer's contents are undefined.
void Window::present() {
  if (captureRequested_) {
    // The request is cleared up front, so a failed write is not tried again on the next frame.
    captureRequested_ = false;
    captureError_.clear();
    lastCapture_ = readPixels();
    lastCaptureFile_.clear();
    if (!captureFile_.empty()) {
      if (writePng(captureFile_, *lastCapture_, captureError_)) lastCaptureFile_ = captureFile_;
      else std::fprintf(stderr, "window: %s\n", captureError_.c_str());
    }
    // Failed writes count too. The caller then sees a new count with captureError() filled and
    // lastCaptureFile() empty, while lastCapture() still holds the picture.
    ++captureCount_;
  }
  if (keepFrames_) keepFrame();
  SDL_GL_SwapWindow(window_);
}

}  // namespace engine
