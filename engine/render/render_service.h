#pragma once
// Draws the world from the main camera, then hosts the frame's interface drawing.
//
// Per frame, render(): the live renderers (signed up by onEnable, signed off by onDisable;
// the world is never searched) are culled against the camera's frustum by bounding sphere
// and sorted into one bucket per mesh, opaque or blended; material values travel per
// instance, so each bucket is one instanced draw call. Then: the shadow map from the
// first directional light, opaque buckets (near to far), the sky gradient and its sun
// behind them, blended buckets (far to near), particles (alpha blended far to near, then
// additive); below full scale the scene is drawn smaller and stretched over the window.
// Then the start of the ImGui frame, in which the interface is drawn at full size
// (drawInterface, then the behaviours' interface pass). endFrame() renders ImGui's draw
// data and presents, and with dynamic resolution tells the governor how long the frame
// took. particles(dt) steps the live particle systems and reports their hits.
//
// Light is worked out per vertex and toned there (the shapes are flat-faced or finely
// divided); a pixel blends its shadowed and sunlit colour by the shadow map and fogs.
//
// World convention: +X right, +Y up, +Z forward (left-handed), as the transforms.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/render/resolution_governor.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_surface.h"
#include "engine/runtime/service.h"

struct ImDrawList;

namespace engine {

class GlTextureCache;
namespace ui {
class TextureCache;
}

class Camera;
struct FrameView;
class DirectionalLight;
class Environment;
class MeshRenderer;
class Runtime;
struct ModelAsset;

struct RenderQuality {
  float resolutionScale = 1;  // of the 3D scene (0.25 to 1); the interface stays sharp
  // Instead of resolutionScale, a scale between these picked each frame to hold the frame
  // cap (ResolutionGovernor).
  bool dynamicResolution = false;
  float dynamicLowest = 0.7f, dynamicHighest = 1;
  bool shadows = true;
  int frameCap = 60;          // 30 or 60 frames per second; applied by the window loop
  float drawDistance = 1;     // of each camera's far clip (0.25 to 1)
  float particles = 1;        // share of live particles drawn (0 to 1)
  // Light and fog per vertex, no shadows: for a weak GPU (a single software thread).
  bool lowLook = false;
};

struct RenderStats {
  int drawCalls = 0;           // every draw call of the frame, the interface's included
  int interfaceDrawCalls = 0;
  int buckets = 0;             // instanced scene draws (camera pass)
  int instances = 0;           // drawn by the camera pass
  int culled = 0;              // renderers outside the camera's view
  int shadowCasters = 0;
  int shadowDrawCalls = 0;
  int particles = 0;           // drawn
  long long triangles = 0;     // submitted by the camera pass
  long long shadowTriangles = 0;
  double buildMs = 0;          // culling, bucketing, the instance upload
  double passesMs = 0;         // issuing the passes (a software GPU does its geometry work here)
  double shadowMs = 0;         // the part of passesMs the shadow map takes
  double interfaceMs = 0;      // issuing ImGui's draw data
  float resolutionScale = 1;   // the 3D scene's, as drawn
};

class RenderService : public Service {
 public:
  // Needs the surface's GL context current. Takes up the renderers already live.
  RenderService(Runtime& runtime, RenderSurface& surface);
  ~RenderService() override;
  RenderService(const RenderService&) = delete;
  RenderService& operator=(const RenderService&) = delete;

  void beginFrame() override;
  void render() override;
  void endFrame() override;
  // The interface textures go; they come back from their files when next drawn.
  void lowMemory() override;
  // A frame waiting to be shown is shown before the app leaves the foreground.
  void appPaused(bool paused) override;
  // Shows the frame a software GPU holds back until the next one starts drawing, for a
  // loop that is about to wait for its frame cap.
  void showHeldFrame();

  RenderQuality& quality() { return quality_; }
  // Particles fade in from nothing at x metres from the camera to whole at y, so dust or
  // smoke reaching the camera does not fill the screen.
  Vec2 particleNearFade{0.3f, 2.0f};
  const RenderStats& stats() const { return stats_; }

  // Draws the interface canvas at the start of the interface frame, into the foreground
  // draw list, with the screen size in interface points. Set by the game (UiService::draw).
  std::function<void(ImDrawList&, Vec2)> drawInterface;


  // Frees every GL object while the context still exists; the service draws nothing after.
  void releaseGpu();
  // Textures for interface images, on this service's GL context.
  ui::TextureCache& interfaceTextures();

  // content/<path>, loaded once; null (faults logged once) when missing or broken.
  std::shared_ptr<const ModelAsset> model(const std::string& path);

  std::size_t liveRenderers() const { return renderers_.size(); }
  Camera* mainCamera();
  DirectionalLight* mainLight() const { return lights_.empty() ? nullptr : lights_.front(); }
  Environment* environment() const { return environments_.empty() ? nullptr : environments_.front(); }
  Runtime& runtime() const { return runtime_; }

  // Sign-up, called by the components' onEnable / onDisable.
  void add(MeshRenderer& r);
  void remove(MeshRenderer& r);
  void add(Camera& c) { cameras_.push_back(&c); }
  void remove(Camera& c) { erase(cameras_, &c); }
  void add(DirectionalLight& l) { lights_.push_back(&l); }
  void remove(DirectionalLight& l) { erase(lights_, &l); }
  void add(Environment& e) { environments_.push_back(&e); }
  void remove(Environment& e) { erase(environments_, &e); }
  // Stepped by the ParticleService; drawn here.
  const std::vector<ParticleSystem*>& particleSystems() const;
  std::size_t liveParticleSystems() const { return particleSystems().size(); }

 private:
  struct Gpu;
  struct Frame;
  template <class T>
  static void erase(std::vector<T*>& v, T* p) {
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i] == p) {
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  void warnOnce(const std::string& key, const std::string& line);
  void adoptLive();
  // A frame's steps (render_buckets.cpp, render_passes.cpp).
  void buildBuckets(FrameView& v);
  void uploadInstances();
  void drawBucket(std::size_t mesh, std::size_t first, std::size_t count);
  // The camera pass's draw: patterned twins switch to the patterned lit program and back.
  void drawLitBucket(std::size_t mesh, std::size_t first, std::size_t count);
  void shadowPass(const FrameView& v);
  void skyPass(const FrameView& v, const DirectionalLight* light, const Environment& env);
  // Returns the program in use: the lit one, or the low look's.
  unsigned useLit(const FrameView& v, const DirectionalLight* light, const Environment& env);
  void opaquePass();
  void blendedPass();
  void particlePass(const FrameView& v, const Camera& camera);
  // The scene drawn at a lower resolution, stretched over the window.
  void upscalePass(const FrameView& v, PixelSize full);

  Runtime& runtime_;
  RenderSurface* surface_;
  RenderQuality quality_;
  RenderStats stats_;
  ResolutionGovernor governor_;
  std::chrono::steady_clock::time_point frameStarted_{};
  // On a software GPU the finished frame is shown when the next one begins to draw: its
  // last draws rasterize meanwhile, beside the next frame's simulation, instead of the
  // swap waiting for them. `pendingStarted_` is when that frame began.
  bool presentPending_ = false;
  std::chrono::steady_clock::time_point pendingStarted_{};
  void presentFrame(std::chrono::steady_clock::time_point started);
  // The dynamic resolution learns how long the frame begun at `started` took to show.
  void timeFrame(std::chrono::steady_clock::time_point started);
  std::unique_ptr<Gpu> gpu_;
  std::unique_ptr<GlTextureCache> interfaceTextures_;
  std::unique_ptr<Frame> frame_;
  bool interfaceFrameOpen_ = false;
  std::vector<MeshRenderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<DirectionalLight*> lights_;
  std::vector<Environment*> environments_;
  std::map<std::string, std::shared_ptr<const ModelAsset>, std::less<>> models_;
  std::map<std::string, bool, std::less<>> warned_;
};

// Frees a render service's GL side when it goes out of scope: the service stays with
// the runtime, but its window (and GL context) usually closes first.
class GpuReleaseGuard {
 public:
  explicit GpuReleaseGuard(RenderService& s) : service_(&s) {}
  ~GpuReleaseGuard() { service_->releaseGpu(); }
  GpuReleaseGuard(const GpuReleaseGuard&) = delete;
  GpuReleaseGuard& operator=(const GpuReleaseGuard&) = delete;

 private:
  RenderService* service_;
};

}  // namespace engine
