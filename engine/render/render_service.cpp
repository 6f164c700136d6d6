/*
 * Runs a frame from the sign-up lists to the presented window. Components enter and leave plain
 * pointer lists, and render() reads those to choose the camera, light and environment, fills one
 * FrameView, and hands it to the bucket and pass methods. Drawing needs both gpu_ and surface_;
 * releaseGpu() clears them, after which render() and endFrame() return early. The calls go
 * beginFrame(), render(), endFrame(): the first stamps the start time, the second may open an
 * ImGui frame, the third closes it and either presents or holds the picture for the next render().
 */
#include <epoxy/gl.h>  // before any other GL header

#include "engine/render/render_service.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/render/camera.h"
#include "engine/render/interface_gl.h"
#include "engine/render/directional_light.h"
#include "engine/render/environment.h"
#include "engine/render/gl_texture_cache.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_asset.h"
#include "engine/render/particle_service.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_gpu.h"
#include "engine/render/shadow_fit.h"
#include "engine/runtime/runtime.h"

namespace engine {

RenderService::RenderService(Runtime& runtime, RenderSurface& surface)
    : runtime_(runtime), surface_(&surface), gpu_(std::make_unique<Gpu>()), frame_(std::make_unique<Frame>()) {
  // A failed creation is logged and construction goes on; the passes test their program ids before
  // drawing with them.
  std::string error;
  gpu_->create(error);
  if (!error.empty()) runtime_.log().write("render: " + error);
  adoptLive();
}

// Clearing service_ matters because remove() compares it with this. releaseGpu() may already have
// run by now; gpu_ is then null and is not released twice.
RenderService::~RenderService() {
  // Components outliving the service must not sign off with it.
  for (auto* r : renderers_) r->service_ = nullptr;
  releaseGpu();
}

ui::TextureCache& RenderService::interfaceTextures() {
  if (!interfaceTextures_) interfaceTextures_ = std::make_unique<GlTextureCache>(runtime_.content(), runtime_.log());
  return *interfaceTextures_;
}

// The texture cache object stays and only its GL side is released, while gpu_ itself is destroyed.
void RenderService::releaseGpu() {
  if (interfaceTextures_) interfaceTextures_->releaseGl();
  if (!gpu_) return;
  gpu_->release();
  gpu_.reset();
  surface_ = nullptr;
}

// Picks up components that went live before this service existed. A renderer that already has a
// service is passed over, since a second add() would list it twice and overwrite its slot_.
void RenderService::adoptLive() {
  runtime_.world().forEach([this](SceneObject& o) {
    for (auto& c : o.components()) {
      if (!c->isLive()) continue;
      if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && !r->service_) add(*r);
      else if (auto* cam = dynamic_cast<Camera*>(c.get())) add(*cam);
      else if (auto* l = dynamic_cast<DirectionalLight*>(c.get())) add(*l);
      else if (auto* e = dynamic_cast<Environment*>(c.get())) add(*e);
    }
  });
}

// slot_ records the renderer's index in renderers_, so remove() finds it without a search.
void RenderService::add(MeshRenderer& r) {
  r.service_ = this;
  r.slot_ = renderers_.size();
  renderers_.push_back(&r);
}

// Fills the gap with the last renderer instead of shifting the rest: removing B from [A, B, C, D]
// gives [A, D, C], with D's slot_ now 1. List order is therefore not kept. A renderer that is not
// signed up here fails the first test and nothing changes.
void RenderService::remove(MeshRenderer& r) {
  if (r.service_ != this || r.slot_ >= renderers_.size() || renderers_[r.slot_] != &r) return;
  MeshRenderer* last = renderers_.back();
  renderers_[r.slot_] = last;
  last->slot_ = r.slot_;
  renderers_.pop_back();
  r.service_ = nullptr;
}

// Returns a reference, so the empty case needs a static vector that outlives the call.
const std::vector<ParticleSystem*>& RenderService::particleSystems() const {
  static const std::vector<ParticleSystem*> none;
  auto* ps = runtime_.service<ParticleService>();
  return ps ? ps->systems() : none;
}

// Among several tagged cameras the earliest in sign-up order wins; with none tagged the first live
// one is used, and with no camera the result is null.
Camera* RenderService::mainCamera() {
  for (auto* c : cameras_)
    if (c->object().compareTag("MainCamera")) return c;
  if (cameras_.empty()) return nullptr;
  warnOnce("untagged", "render: no live camera is tagged MainCamera; drawing from '" + cameras_.front()->object().name() + "'");
  return cameras_.front();
}

// emplace() reports an insertion only the first time a key is seen, so the key, not the text,
// decides what counts as a repeat.
void RenderService::warnOnce(const std::string& key, const std::string& line) {
  if (warned_.emplace(key, true).second) runtime_.log().write(line);
}

std::shared_ptr<const ModelAsset> RenderService::model(const std::string& path) {
  if (auto it = models_.find(path); it != models_.end()) return it->second;
  std::shared_ptr<ModelAsset> asset;
  const std::string shown = runtime_.content().shown(path);
  const auto file = runtime_.content().resolve(path);
  std::vector<std::string> errors;
  if (file.empty()) {
    errors.push_back(shown + ": the model file is missing");
  } else {
    auto a = std::make_shared<ModelAsset>();
    a->path = path;
    // A model that fails to load is dropped whole, so callers get null and not a half-filled
    // asset.
    if (loadModel(file, shown, *a, errors)) asset = a;
  }
  for (auto& e : errors) runtime_.log().write("render: " + e);
  // Failures are stored too, as null: later requests for the path return at the top without
  // touching the file or logging again.
  models_.emplace(path, asset);
  return asset;
}

void RenderService::render() {
  stats_ = {};
  if (!gpu_ || !surface_) return;
  if (presentPending_) {
    // A capture asked for since waits for the frame drawn now: the one before is left
    // unshown (showing it would hand it the capture).
    presentPending_ = false;
    if (!surface_->presentAtOnce()) surface_->present();
    // Timed even when the surface presents by itself, and before governor_.scale() is read below,
    // so this frame's scale can take the last one into account.
    timeFrame(pendingStarted_);
  }
  const auto started = std::chrono::steady_clock::now();
  // Without a camera this stays equal to started, and buildMs comes out as zero.
  auto built = started;
  Gpu& g = *gpu_;
  const PixelSize full = surface_->drawableSize();
  float scale = std::clamp(quality_.resolutionScale, 0.25f, 1.0f);
  if (quality_.dynamicResolution) {
    governor_.setRange(quality_.dynamicLowest, quality_.dynamicHighest);
    scale = governor_.scale();
  }
  stats_.resolutionScale = scale;
  FrameView v;
  // From 0.999 up the scene goes straight to the window with no upscale. At 0.7 a 1920 by 1080
  // window gives a 1344 by 756 scene. The floor of 1 keeps a zero-sized window from dividing by
  // zero in the aspect below.
  v.scaled = scale < 0.999f;
  v.width = std::max(1, v.scaled ? static_cast<int>(std::lround(full.width * scale)) : full.width);
  v.height = std::max(1, v.scaled ? static_cast<int>(std::lround(full.height * scale)) : full.height);

  Environment defaults;
  const Environment& env = environment() ? *environment() : defaults;
  Camera* camera = mainCamera();
  DirectionalLight* light = mainLight();

  // Later steps count on this state. glClear obeys the scissor and the write masks, so a leftover
  // depth mask of false would leave old depth in place.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes keep cross(b - a, c - a) outward; in this left-handed world seen through a
  // left-handed projection, such faces turn clockwise on screen.
  glFrontFace(GL_CW);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  if (!camera) {
    warnOnce("nocamera", "render: no live camera in the scene; only the sky colour is drawn");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, full.width, full.height);
    glClearColor(env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    const float aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
    // The camera component is given the window's own aspect and size, not the scaled scene's,
    // whose rounded sides can differ slightly in ratio.
    camera->aspect_ = static_cast<float>(full.width) / static_cast<float>(std::max(1, full.height));
    camera->screen_ = {static_cast<float>(full.width), static_cast<float>(full.height)};
    const float farScale = std::clamp(quality_.drawDistance, 0.25f, 1.0f);
    v.viewProjection = camera->projection(aspect, farScale) * camera->view();
    v.cameraPlanes = frustumPlanes(v.viewProjection);
    v.cameraPosition = camera->transform().position();
    v.cameraForward = camera->transform().forward();
    // Uses the full window height, so the value does not move with the resolution scale. A 1080
    // high window at 90 degrees gives 540 / tan(45°) = 540.
    v.pixelsPerUnitAtOneMetre = static_cast<float>(full.height) * 0.5f / std::tan(glm::radians(camera->fieldOfView) * 0.5f);

    v.shadows = light && light->shadows && quality_.shadows && !quality_.lowLook && g.programs.shadow.program;
    if (v.shadows) {
      g.ensureShadowMap(light->shadowMapSize);
      ShadowView& sv = v.shadowView;
      sv.position = v.cameraPosition;
      sv.forward = v.cameraForward;
      sv.right = camera->transform().right();
      sv.up = camera->transform().up();
      sv.fieldOfView = camera->fieldOfView;
      sv.aspect = aspect;
      sv.nearClip = camera->nearClip;
      // Shadows reach no further than what is drawn: a far clip of 100 at half draw distance gives
      // 50, which wins over a shadowDistance of 80.
      sv.range = std::min(camera->farClip * farScale, light->shadowDistance);
      v.lightDirection = light->direction();
      v.fit = fitShadow(sv, v.lightDirection, g.shadowSize);
      v.lightPlanes = frustumPlanes(v.fit.lightViewProjection);
    }

    // Runs before the shadow rectangle is worked out, because shadowFootprint() reads v.receivers.
    buildBuckets(v);
    // Receivers sample a normal offset and a filter's reach away from their footprint.
    if (v.shadows) v.shadowRect = shadowFootprint(v.shadowView, v.receivers, v.fit, g.shadowSize, 4);
    uploadInstances();
    built = std::chrono::steady_clock::now();

    if (v.shadows) shadowPass(v);

    // shadowPass() leaves its own framebuffer and viewport set, so both are set again here.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (v.scaled) {
      g.ensureSceneTarget(v.width, v.height);
      glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
    }
    glViewport(0, 0, v.width, v.height);
    const bool sky = camera->clear == CameraClear::Sky && g.programs.sky.program;
    const Color clear = sky ? env.skyHorizon : camera->clearColour;
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool lit = (quality_.lowLook ? g.programs.lowLit : g.programs.lit).program;
    unsigned litProgram = 0;
    if (lit) {
      litProgram = useLit(v, light, env);
      opaquePass();
    }
    if (sky) skyPass(v, light, env);
    if (lit) {
      // skyPass() leaves its own program bound. The lit uniforms set in useLit() belong to the
      // program object and survive the switch, so binding is enough.
      glUseProgram(litProgram);
      blendedPass();
    }
    particlePass(v, *camera);
    // Each mesh has two buckets, opaque at 2i and blended at 2i + 1, so a mesh using both counts
    // twice.
    for (const auto& b : frame_->camera)
      if (!b.items.empty()) ++stats_.buckets;

    if (v.scaled) upscalePass(v, full);
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glViewport(0, 0, full.width, full.height);
  const auto drawn = std::chrono::steady_clock::now();
  stats_.buildMs = std::chrono::duration<double, std::milli>(built - started).count();
  stats_.passesMs = std::chrono::duration<double, std::milli>(drawn - built).count();

  if (ImGui::GetCurrentContext()) {
    interfaceGlNewFrame();
    surface_->beginInterfaceFrame();
    ImGui::NewFrame();
    // Tells endFrame() that there is an ImGui frame to close, so ImGui::Render() runs only after a
    // matching NewFrame().
    interfaceFrameOpen_ = true;
    if (drawInterface) {
      const ImVec2 s = ImGui::GetIO().DisplaySize;
      drawInterface(*ImGui::GetForegroundDrawList(), Vec2(s.x, s.y));
    }
  }
}

void RenderService::lowMemory() {
  // Counted before drop(), which would otherwise empty the figure being logged.
  const std::size_t n = interfaceTextures_ ? interfaceTextures_->loaded() : 0;
  if (interfaceTextures_) interfaceTextures_->drop();
  runtime_.log().write("render: low memory; " + std::to_string(n) + " interface textures dropped");
}

void RenderService::beginFrame() { frameStarted_ = std::chrono::steady_clock::now(); }

void RenderService::endFrame() {
  if (!gpu_ || !surface_) return;
  if (interfaceFrameOpen_) {
    interfaceFrameOpen_ = false;
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    // Counts only commands that draw something: callbacks and empty commands are left out.
    int calls = 0;
    if (data)
      for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
          if (!cmd.UserCallback && cmd.ElemCount > 0) ++calls;
    stats_.interfaceDrawCalls = calls;
    stats_.drawCalls += calls;
    const auto started = std::chrono::steady_clock::now();
    interfaceGlRender(data);
    stats_.interfaceMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  }
  if (gpu_->software && !surface_->presentAtOnce()) {
    glFlush();
    presentPending_ = true;
    // The start time is copied because the next beginFrame() overwrites frameStarted_ before
    // render() gets to time this frame.
    pendingStarted_ = frameStarted_;
    return;
  }
  presentFrame(frameStarted_);
}

void RenderService::presentFrame(std::chrono::steady_clock::time_point started) {
  presentPending_ = false;
  surface_->present();
  timeFrame(started);
}

void RenderService::timeFrame(std::chrono::steady_clock::time_point started) {
  // A default time point means beginFrame() has not run yet, and measuring from it would report a
  // huge frame time.
  if (quality_.dynamicResolution && started != std::chrono::steady_clock::time_point{}) {
    const double busy = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The budget is in milliseconds: a cap of 30 gives 33.3, and a cap of zero or less falls back
    // to 60, giving 16.7.
    governor_.frame(busy, 1000.0 / (quality_.frameCap > 0 ? quality_.frameCap : 60));
  }
}

void RenderService::appPaused(bool paused) {
  if (paused) showHeldFrame();
}

void RenderService::showHeldFrame() {
  // presentFrame() clears the flag, so calling this again, or with nothing held, does nothing.
  if (presentPending_ && surface_) presentFrame(pendingStarted_);
}

}  // namespace engine
