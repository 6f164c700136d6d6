#include <epoxy/gl.h>  // before any other GL header

#include "engine/render/render_service.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/environment.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_asset.h"
#include "engine/render/gl_texture_cache.h"
#include "engine/render/particle_service.h"
#include "engine/render/particle_system.h"
#include "engine/render/shaders.h"
#include "engine/runtime/runtime.h"

namespace engine {

namespace {

struct Instance {
  glm::mat4 model;
  Vec4 colour;
  Vec4 emission;  // w unused
};
static_assert(sizeof(Instance) == 96, "the instance attributes assume a packed layout");

struct ParticleInstance {
  Vec4 positionSize;
  Vec4 colour;
};

constexpr int kInstanceAttribute = 2;  // 2..7, see the lit shader
constexpr int kPrimitiveMeshes = 6;    // box … cone, by MeshShape; capsule variants follow

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

using Planes = std::array<Vec4, 6>;

Planes frustumPlanes(const glm::mat4& m) {
  const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
  const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
  const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
  const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
  Planes p{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (auto& q : p) q /= glm::length(Vec3(q));
  return p;
}

bool sphereInside(const Planes& planes, const Vec3& c, float r) {
  for (const auto& p : planes)
    if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
  return true;
}

GLuint compileShader(GLenum type, const char* body, const char* name, std::string& error) {
  const GLuint s = glCreateShader(type);
  const char* parts[2] = {shaders::glslHeader(), body};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error += std::string("the ") + name + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader does not compile: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint linkProgram(const char* vs, const char* fs, const char* name, std::string& error) {
  const GLuint v = compileShader(GL_VERTEX_SHADER, vs, name, error);
  const GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, name, error);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error += std::string("the ") + name + " shaders do not link: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace

struct RenderService::Gpu {
  struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    float radius = 0;
  };
  struct Lit {
    GLuint program = 0;
    GLint viewProjection, cameraPosition, lightDirection, lightColour, ambient, fogColour, fog, shadowsOn,
        lightViewProjection, shadowParams, shadowMap;
  } lit;
  struct Shadow {
    GLuint program = 0;
    GLint lightViewProjection;
  } shadow;
  struct Sky {
    GLuint program = 0;
    GLint inverseViewProjection, cameraPosition, top, horizon, bottom;
  } sky;
  struct Particles {
    GLuint program = 0;
    GLint viewProjection, cameraRight, cameraUp, additive;
    GLuint vao = 0, corners = 0, instances = 0;
    std::size_t instanceBytes = 0;
  } particles;

  std::vector<Mesh> meshes;
  std::map<int, int> capsules;  // height over diameter, in tenths → mesh index
  GLuint instanceBuffer = 0;
  std::size_t instanceBytes = 0;
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowMap = 0;
  int shadowSize = 0;
  GLuint sceneFbo = 0, sceneColour = 0, sceneDepth = 0;
  int sceneWidth = 0, sceneHeight = 0;
  GLint maxTexture = 4096;

  int addMesh(const MeshData& d) {
    Mesh m;
    m.indexCount = static_cast<GLsizei>(d.indices.size());
    m.radius = d.radius;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(MeshData::Vertex)), d.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshData::Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshData::Vertex),
                          reinterpret_cast<void*>(offsetof(MeshData::Vertex, normal)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(std::uint32_t)), d.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (int k = 0; k < 6; ++k) {
      glEnableVertexAttribArray(kInstanceAttribute + k);
      glVertexAttribPointer(kInstanceAttribute + k, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(k * 16));
      glVertexAttribDivisor(kInstanceAttribute + k, 1);
    }
    glBindVertexArray(0);
    meshes.push_back(m);
    return static_cast<int>(meshes.size() - 1);
  }

  // The mesh for a shape and the scale that takes it to `size`.
  int meshFor(MeshShape shape, const Vec3& size, Vec3& scale) {
    scale = size;
    switch (shape) {
      case MeshShape::Plane:
        scale.y = 1;
        return static_cast<int>(MeshShape::Plane);
      case MeshShape::Capsule: {
        const float d = std::max(size.x, 1e-4f);
        const int tenths = std::max(10, static_cast<int>(std::lround(size.y / d * 10)));
        scale = {d, d, std::max(size.z, 1e-4f)};
        if (tenths == 20) return static_cast<int>(MeshShape::Capsule);
        auto it = capsules.find(tenths);
        if (it != capsules.end()) return it->second;
        const int id = addMesh(makeCapsule(static_cast<float>(tenths) / 10.0f));
        capsules.emplace(tenths, id);
        return id;
      }
      case MeshShape::Model:  // not a mesh; callers draw the parts
        return static_cast<int>(MeshShape::Box);
      default:
        return static_cast<int>(shape);
    }
  }

  void ensureShadowMap(int size) {
    size = std::clamp(size, 256, std::min<int>(maxTexture, 8192));
    if (shadowMap && size == shadowSize) return;
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    glGenTextures(1, &shadowMap);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize = size;
  }

  void ensureSceneTarget(int w, int h) {
    if (sceneFbo && w == sceneWidth && h == sceneHeight) return;
    if (!sceneFbo) {
      glGenFramebuffers(1, &sceneFbo);
      glGenRenderbuffers(1, &sceneColour);
      glGenRenderbuffers(1, &sceneDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    sceneWidth = w;
    sceneHeight = h;
  }

  void release() {
    for (auto& m : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (GLuint p : {lit.program, shadow.program, sky.program, particles.program})
      if (p) glDeleteProgram(p);
    glDeleteVertexArrays(1, &particles.vao);
    glDeleteBuffers(1, &particles.corners);
    glDeleteBuffers(1, &particles.instances);
    glDeleteBuffers(1, &instanceBuffer);
    glDeleteVertexArrays(1, &emptyVao);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    if (sceneFbo) {
      glDeleteFramebuffers(1, &sceneFbo);
      glDeleteRenderbuffers(1, &sceneColour);
      glDeleteRenderbuffers(1, &sceneDepth);
    }
  }
};

struct RenderService::Frame {
  struct Bucket {
    std::vector<Instance> items;
    std::vector<float> depth;  // blended buckets: view depth per item, for sorting
    std::size_t first = 0;     // in the uploaded buffer
  };
  // Camera pass: two per mesh (opaque, blended); shadow pass: one per mesh.
  std::vector<Bucket> camera, shadow;
  std::vector<Instance> upload;
  std::vector<std::uint32_t> order;
  std::vector<Instance> sorted;
  std::vector<glm::mat4> partWorld;
  std::vector<int> partMesh;
  std::vector<ParticleInstance> alphaParticles, additiveParticles, particleUpload;
  std::vector<float> particleDepth;
  std::vector<std::uint32_t> particleOrder;
};

RenderService::RenderService(Runtime& runtime, RenderSurface& surface)
    : runtime_(runtime), surface_(&surface), gpu_(std::make_unique<Gpu>()), frame_(std::make_unique<Frame>()) {
  Gpu& g = *gpu_;
  std::string error;
  g.lit.program = linkProgram(shaders::kLitVertex, shaders::kLitFragment, "lit", error);
  g.shadow.program = linkProgram(shaders::kShadowVertex, shaders::kShadowFragment, "shadow", error);
  g.sky.program = linkProgram(shaders::kSkyVertex, shaders::kSkyFragment, "sky", error);
  g.particles.program = linkProgram(shaders::kParticleVertex, shaders::kParticleFragment, "particle", error);
  if (!error.empty()) runtime_.log().write("render: " + error);
  auto u = [](GLuint p, const char* n) { return p ? glGetUniformLocation(p, n) : -1; };
  auto& l = g.lit;
  l.viewProjection = u(l.program, "uViewProjection");
  l.cameraPosition = u(l.program, "uCameraPosition");
  l.lightDirection = u(l.program, "uLightDirection");
  l.lightColour = u(l.program, "uLightColour");
  l.ambient = u(l.program, "uAmbient");
  l.fogColour = u(l.program, "uFogColour");
  l.fog = u(l.program, "uFog");
  l.shadowsOn = u(l.program, "uShadowsOn");
  l.lightViewProjection = u(l.program, "uLightViewProjection");
  l.shadowParams = u(l.program, "uShadowParams");
  l.shadowMap = u(l.program, "uShadowMap");
  g.shadow.lightViewProjection = u(g.shadow.program, "uLightViewProjection");
  auto& s = g.sky;
  s.inverseViewProjection = u(s.program, "uInverseViewProjection");
  s.cameraPosition = u(s.program, "uCameraPosition");
  s.top = u(s.program, "uSkyTop");
  s.horizon = u(s.program, "uSkyHorizon");
  s.bottom = u(s.program, "uSkyBottom");

  auto& pp = g.particles;
  pp.viewProjection = u(pp.program, "uViewProjection");
  pp.cameraRight = u(pp.program, "uCameraRight");
  pp.cameraUp = u(pp.program, "uCameraUp");
  pp.additive = u(pp.program, "uAdditive");
  glGenVertexArrays(1, &pp.vao);
  glGenBuffers(1, &pp.corners);
  glGenBuffers(1, &pp.instances);
  glBindVertexArray(pp.vao);
  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  glBindBuffer(GL_ARRAY_BUFFER, pp.corners);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, pp.instances);
  for (int k = 0; k < 2; ++k) {
    glEnableVertexAttribArray(1 + k);
    glVertexAttribPointer(1 + k, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(k * 16));
    glVertexAttribDivisor(1 + k, 1);
  }
  glBindVertexArray(0);

  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g.maxTexture);
  glGenBuffers(1, &g.instanceBuffer);
  glGenVertexArrays(1, &g.emptyVao);
  // Same order as MeshShape, so a primitive's mesh index is its shape.
  g.addMesh(makeBox());
  g.addMesh(makeSphere());
  g.addMesh(makeCapsule(2.0f));
  g.addMesh(makeCylinder());
  g.addMesh(makePlane());
  g.addMesh(makeCone());
  adoptLive();
}

RenderService::~RenderService() {
  // Components outliving the service must not sign off with it.
  for (auto* r : renderers_) r->service_ = nullptr;
  releaseGpu();
}

ui::TextureCache& RenderService::interfaceTextures() {
  if (!interfaceTextures_) interfaceTextures_ = std::make_unique<GlTextureCache>(runtime_.content(), runtime_.log());
  return *interfaceTextures_;
}

void RenderService::releaseGpu() {
  if (interfaceTextures_) interfaceTextures_->releaseGl();
  if (!gpu_) return;
  gpu_->release();
  gpu_.reset();
  surface_ = nullptr;
}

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

void RenderService::add(MeshRenderer& r) {
  r.service_ = this;
  r.slot_ = renderers_.size();
  renderers_.push_back(&r);
}

void RenderService::remove(MeshRenderer& r) {
  if (r.service_ != this || r.slot_ >= renderers_.size() || renderers_[r.slot_] != &r) return;
  MeshRenderer* last = renderers_.back();
  renderers_[r.slot_] = last;
  last->slot_ = r.slot_;
  renderers_.pop_back();
  r.service_ = nullptr;
}

const std::vector<ParticleSystem*>& RenderService::particleSystems() const {
  static const std::vector<ParticleSystem*> none;
  auto* ps = runtime_.service<ParticleService>();
  return ps ? ps->systems() : none;
}

Camera* RenderService::mainCamera() {
  for (auto* c : cameras_)
    if (c->object().compareTag("MainCamera")) return c;
  if (cameras_.empty()) return nullptr;
  warnOnce("untagged", "render: no live camera is tagged MainCamera; drawing from '" + cameras_.front()->object().name() + "'");
  return cameras_.front();
}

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
    if (loadModel(file, shown, *a, errors)) asset = a;
  }
  for (auto& e : errors) runtime_.log().write("render: " + e);
  models_.emplace(path, asset);
  return asset;
}

void RenderService::render() {
  stats_ = {};
  if (!gpu_ || !surface_) return;
  const auto started = std::chrono::steady_clock::now();
  auto built = started;
  Gpu& g = *gpu_;
  Frame& f = *frame_;
  const PixelSize full = surface_->drawableSize();
  const float scale = std::clamp(quality_.resolutionScale, 0.25f, 1.0f);
  const bool scaled = scale < 0.999f;
  const int width = std::max(1, scaled ? static_cast<int>(std::lround(full.width * scale)) : full.width);
  const int height = std::max(1, scaled ? static_cast<int>(std::lround(full.height * scale)) : full.height);

  Environment defaults;
  const Environment& env = environment() ? *environment() : defaults;
  Camera* camera = mainCamera();
  DirectionalLight* light = mainLight();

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
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    camera->aspect_ = static_cast<float>(full.width) / static_cast<float>(std::max(1, full.height));
    camera->screen_ = {static_cast<float>(full.width), static_cast<float>(full.height)};
    const glm::mat4 view = camera->view();
    const glm::mat4 viewProjection = camera->projection(aspect) * view;
    const Planes cameraPlanes = frustumPlanes(viewProjection);
    const Vec3 cameraPosition = camera->transform().position();
    const Vec3 cameraForward = camera->transform().forward();

    // The shadow map covers a sphere around the camera's near range, in light space
    // snapped to whole texels so it does not shimmer as the camera moves.
    const bool shadows = light && light->shadows && quality_.shadows && g.shadow.program;
    glm::mat4 lightViewProjection(1.0f);
    Planes lightPlanes{};
    float texelWorld = 0, depthRange = 1;
    if (shadows) {
      g.ensureShadowMap(light->shadowMapSize);
      const Vec3 dir = light->direction();
      const float nearD = camera->nearClip, farD = std::max(nearD + 0.1f, std::min(camera->farClip, light->shadowDistance));
      const float ty = std::tan(glm::radians(camera->fieldOfView) * 0.5f), tx = ty * aspect;
      const Vec3 right = camera->transform().right(), up = camera->transform().up();
      Vec3 corners[8];
      int n = 0;
      for (float d : {nearD, farD})
        for (float sx : {-1.0f, 1.0f})
          for (float sy : {-1.0f, 1.0f}) corners[n++] = cameraPosition + cameraForward * d + right * (sx * tx * d) + up * (sy * ty * d);
      Vec3 centre(0);
      for (auto& c : corners) centre += c / 8.0f;
      float radius = 0;
      for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
      radius = std::ceil(radius * 4.0f) / 4.0f;
      const Vec3 lightUp = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
      const glm::mat4 lightView = glm::lookAtLH(Vec3(0), dir, lightUp);
      Vec3 c = Vec3(lightView * Vec4(centre, 1));
      texelWorld = 2 * radius / static_cast<float>(g.shadowSize);
      c.x = std::floor(c.x / texelWorld) * texelWorld;
      c.y = std::floor(c.y / texelWorld) * texelWorld;
      const float pullBack = 60;  // casters up-light of the covered sphere still shadow it
      depthRange = 2 * radius + pullBack;
      const glm::mat4 lightProjection =
          glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - pullBack, c.z + radius);
      lightViewProjection = lightProjection * lightView;
      lightPlanes = frustumPlanes(lightViewProjection);
    }

    // Buckets.
    const std::size_t meshCount = g.meshes.size() + 8;  // room for capsules made this frame
    if (f.camera.size() < meshCount * 2) f.camera.resize(meshCount * 2);
    if (f.shadow.size() < meshCount) f.shadow.resize(meshCount);
    for (auto& b : f.camera) {
      b.items.clear();
      b.depth.clear();
    }
    for (auto& b : f.shadow) b.items.clear();

    auto emit = [&](int mesh, const glm::mat4& m, const Vec4& colour, const Vec4& emission, bool visible, bool caster,
                    const Vec3& centre) {
      if (static_cast<std::size_t>(mesh) >= meshCount) return;  // capsule variants beyond the frame's room
      if (visible) {
        const bool blended = colour.w < 0.999f;
        auto& b = f.camera[static_cast<std::size_t>(mesh) * 2 + (blended ? 1 : 0)];
        b.items.push_back({m, colour, emission});
        if (blended) b.depth.push_back(glm::dot(centre - cameraPosition, cameraForward));
        ++stats_.instances;
      }
      if (caster) {
        f.shadow[static_cast<std::size_t>(mesh)].items.push_back({m, colour, emission});
        ++stats_.shadowCasters;
      }
    };
    auto maxScale = [](const glm::mat4& m) {
      return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
    };

    for (MeshRenderer* r : renderers_) {
      const glm::mat4& world = r->transform().localToWorld();
      const Material& mat = r->material;
      // Hue shifts are per instance, so they are done here rather than per vertex.
      const Color e = shiftHue(mat.emission, mat.hueShift);
      const Vec4 emission{e.r, e.g, e.b, 0};
      if (r->shape != MeshShape::Model) {
        Vec3 s;
        const int mesh = g.meshFor(r->shape, r->size, s);
        glm::mat4 m = world;
        m[0] *= s.x;
        m[1] *= s.y;
        m[2] *= s.z;
        const Vec3 centre(m[3]);
        const float radius = g.meshes[static_cast<std::size_t>(mesh)].radius * maxScale(m);
        const bool visible = sphereInside(cameraPlanes, centre, radius);
        const bool caster = shadows && r->castShadows && sphereInside(lightPlanes, centre, radius);
        if (!visible) ++stats_.culled;
        if (visible || caster) {
          const Color b = shiftHue(mat.baseColour, mat.hueShift);
          emit(mesh, m, {b.r, b.g, b.b, b.a}, emission, visible, caster, centre);
        }
        continue;
      }
      // A composite model: parts follow their bones; one sphere around all of them.
      if (!r->assetTried_) {
        r->assetTried_ = true;
        if (r->model.empty()) {
          warnOnce("model:" + r->object().name(), "render: '" + r->object().name() + "': MeshRenderer shape is model but no model is set");
        } else if ((r->asset_ = model(r->model.path))) {
          for (auto& part : r->asset_->parts) {
            SceneObject* bone = part.bone.empty() ? nullptr : r->object().findChild(part.bone);
            if (!part.bone.empty() && !bone)
              warnOnce("bone:" + r->object().name() + "/" + part.bone,
                       "render: '" + r->object().name() + "': " + runtime_.content().shown(r->model.path) + ": bone '" + part.bone +
                           "' is not a child of the object; the part follows the object");
            r->bones_.emplace_back(bone);
          }
        }
      }
      if (!r->asset_) continue;
      const auto& parts = r->asset_->parts;
      f.partWorld.resize(parts.size());
      const Vec3 origin(world[3]);
      float radius = 0;
      std::vector<int>& meshes = f.partMesh;
      meshes.resize(parts.size());
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const SceneObject* bone = r->bones_[i].get();
        Vec3 s;
        meshes[i] = g.meshFor(parts[i].shape, parts[i].size, s);
        glm::mat4 m = (bone ? bone->transform().localToWorld() : world) * parts[i].local;
        m[0] *= s.x;
        m[1] *= s.y;
        m[2] *= s.z;
        f.partWorld[i] = m;
        radius = std::max(radius, glm::length(Vec3(m[3]) - origin) + g.meshes[static_cast<std::size_t>(meshes[i])].radius * maxScale(m));
      }
      const bool visible = sphereInside(cameraPlanes, origin, radius);
      const bool caster = shadows && r->castShadows && sphereInside(lightPlanes, origin, radius);
      if (!visible) ++stats_.culled;
      if (!visible && !caster) continue;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const Color& pc = parts[i].colour;
        const Color b = shiftHue({mat.baseColour.r * pc.r, mat.baseColour.g * pc.g, mat.baseColour.b * pc.b, mat.baseColour.a * pc.a},
                                 mat.hueShift);
        const Vec4 colour{b.r, b.g, b.b, b.a};
        emit(meshes[i], f.partWorld[i], colour, emission, visible, caster, Vec3(f.partWorld[i][3]));
      }
    }

    // Blended items far to near, then one upload for both passes.
    f.upload.clear();
    for (std::size_t i = 0; i < f.camera.size(); ++i) {
      auto& b = f.camera[i];
      if (i % 2 == 1 && b.items.size() > 1) {
        f.order.resize(b.items.size());
        for (std::uint32_t k = 0; k < f.order.size(); ++k) f.order[k] = k;
        std::sort(f.order.begin(), f.order.end(), [&](std::uint32_t a, std::uint32_t c) { return b.depth[a] > b.depth[c]; });
        f.sorted.clear();
        for (auto k : f.order) f.sorted.push_back(b.items[k]);
        b.items.swap(f.sorted);
      }
      b.first = f.upload.size();
      f.upload.insert(f.upload.end(), b.items.begin(), b.items.end());
    }
    for (auto& b : f.shadow) {
      b.first = f.upload.size();
      f.upload.insert(f.upload.end(), b.items.begin(), b.items.end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    const std::size_t bytes = f.upload.size() * sizeof(Instance);
    if (bytes > g.instanceBytes) {
      g.instanceBytes = std::max(bytes, g.instanceBytes * 3 / 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceBytes), nullptr, GL_STREAM_DRAW);
    } else if (bytes > 0) {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceBytes), nullptr, GL_STREAM_DRAW);  // orphan last frame's
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), f.upload.data());
    built = std::chrono::steady_clock::now();

    auto drawBucket = [&](std::size_t mesh, const Frame::Bucket& b) {
      if (b.items.empty()) return;
      const Gpu::Mesh& m = g.meshes[mesh];
      glBindVertexArray(m.vao);
      for (int k = 0; k < 6; ++k)
        glVertexAttribPointer(kInstanceAttribute + k, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(b.first * sizeof(Instance) + static_cast<std::size_t>(k) * 16));
      glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.items.size()));
      ++stats_.drawCalls;
    };

    if (shadows) {
      glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
      glViewport(0, 0, g.shadowSize, g.shadowSize);
      glClear(GL_DEPTH_BUFFER_BIT);
      glDisable(GL_CULL_FACE);  // planes and open shapes cast from both sides
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1.5f, 3.0f);
      glUseProgram(g.shadow.program);
      glUniformMatrix4fv(g.shadow.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
      for (std::size_t i = 0; i < g.meshes.size() && i < f.shadow.size(); ++i) drawBucket(i, f.shadow[i]);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glEnable(GL_CULL_FACE);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (scaled) {
      g.ensureSceneTarget(width, height);
      glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
    }
    glViewport(0, 0, width, height);
    const bool sky = camera->clear == CameraClear::Sky && g.sky.program;
    const Color clear = sky ? env.skyHorizon : camera->clearColour;
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (sky) {
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glUseProgram(g.sky.program);
      const glm::mat4 inv = glm::inverse(viewProjection);
      glUniformMatrix4fv(g.sky.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inv));
      glUniform3fv(g.sky.cameraPosition, 1, glm::value_ptr(cameraPosition));
      glUniform3fv(g.sky.top, 1, glm::value_ptr(rgb(env.skyTop)));
      glUniform3fv(g.sky.horizon, 1, glm::value_ptr(rgb(env.skyHorizon)));
      glUniform3fv(g.sky.bottom, 1, glm::value_ptr(rgb(env.skyBottom)));
      glBindVertexArray(g.emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats_.drawCalls;
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
    }

    if (g.lit.program) {
      const auto& l = g.lit;
      glUseProgram(l.program);
      glUniformMatrix4fv(l.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
      glUniform3fv(l.cameraPosition, 1, glm::value_ptr(cameraPosition));
      const Vec3 lightDir = light ? light->direction() : Vec3(0, -1, 0);
      const Vec3 lightColour = light ? rgb(light->colour) * light->intensity : Vec3(0);
      glUniform3fv(l.lightDirection, 1, glm::value_ptr(lightDir));
      glUniform3fv(l.lightColour, 1, glm::value_ptr(lightColour));
      glUniform3fv(l.ambient, 1, glm::value_ptr(rgb(env.ambientColour)));
      glUniform3fv(l.fogColour, 1, glm::value_ptr(rgb(env.fogColour)));
      glUniform3f(l.fog, env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);
      glUniform1i(l.shadowsOn, shadows ? 1 : 0);
      glUniformMatrix4fv(l.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
      glUniform3f(l.shadowParams, 1.0f / static_cast<float>(std::max(1, g.shadowSize)), texelWorld * 1.5f, texelWorld / depthRange);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, shadows ? g.shadowMap : 0);
      glUniform1i(l.shadowMap, 0);
      for (std::size_t i = 0; i < g.meshes.size() && i * 2 < f.camera.size(); ++i) drawBucket(i, f.camera[i * 2]);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      for (std::size_t i = 0; i < g.meshes.size() && i * 2 + 1 < f.camera.size(); ++i) drawBucket(i, f.camera[i * 2 + 1]);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }

    // Particles: every system's in two draws, alpha blended (far to near) then additive.
    f.alphaParticles.clear();
    f.additiveParticles.clear();
    f.particleDepth.clear();
    for (ParticleSystem* p : particleSystems()) {
      const bool additive = p->blend == ParticleBlend::Additive;
      for (const auto& q : p->particles()) {
        const Vec3 pos = p->worldPosition(q);
        const float size = p->sizeAt(q);
        if (!sphereInside(cameraPlanes, pos, size)) continue;
        const Color c = p->colourAt(q);
        const ParticleInstance inst{{pos, size}, {c.r, c.g, c.b, c.a}};
        if (additive) {
          f.additiveParticles.push_back(inst);
        } else {
          f.alphaParticles.push_back(inst);
          f.particleDepth.push_back(glm::dot(pos - cameraPosition, cameraForward));
        }
      }
    }
    if (g.particles.program && (!f.alphaParticles.empty() || !f.additiveParticles.empty())) {
      f.particleOrder.resize(f.alphaParticles.size());
      for (std::uint32_t k = 0; k < f.particleOrder.size(); ++k) f.particleOrder[k] = k;
      std::sort(f.particleOrder.begin(), f.particleOrder.end(),
                [&](std::uint32_t a, std::uint32_t b) { return f.particleDepth[a] > f.particleDepth[b]; });
      f.particleUpload.clear();
      for (auto k : f.particleOrder) f.particleUpload.push_back(f.alphaParticles[k]);
      f.particleUpload.insert(f.particleUpload.end(), f.additiveParticles.begin(), f.additiveParticles.end());
      auto& pp = g.particles;
      glBindBuffer(GL_ARRAY_BUFFER, pp.instances);
      const std::size_t pbytes = f.particleUpload.size() * sizeof(ParticleInstance);
      if (pbytes > pp.instanceBytes) pp.instanceBytes = std::max(pbytes, pp.instanceBytes * 3 / 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pp.instanceBytes), nullptr, GL_STREAM_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(pbytes), f.particleUpload.data());
      glUseProgram(pp.program);
      glUniformMatrix4fv(pp.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
      glUniform3fv(pp.cameraRight, 1, glm::value_ptr(camera->transform().right()));
      glUniform3fv(pp.cameraUp, 1, glm::value_ptr(camera->transform().up()));
      glBindVertexArray(pp.vao);
      glDisable(GL_CULL_FACE);
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      auto drawRange = [&](std::size_t first, std::size_t count, bool additive) {
        if (count == 0) return;
        for (int k = 0; k < 2; ++k)
          glVertexAttribPointer(1 + k, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                                reinterpret_cast<void*>(first * sizeof(ParticleInstance) + static_cast<std::size_t>(k) * 16));
        glUniform1i(pp.additive, additive ? 1 : 0);
        if (additive) glBlendFunc(GL_ONE, GL_ONE);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
        ++stats_.drawCalls;
      };
      drawRange(0, f.alphaParticles.size(), false);
      drawRange(f.alphaParticles.size(), f.additiveParticles.size(), true);
      stats_.particles = static_cast<int>(f.particleUpload.size());
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
      glEnable(GL_CULL_FACE);
    }
    for (std::size_t i = 0; i < f.camera.size(); ++i)
      if (!f.camera[i].items.empty()) ++stats_.buckets;

    if (scaled) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, width, height, 0, 0, full.width, full.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glViewport(0, 0, full.width, full.height);
  const auto drawn = std::chrono::steady_clock::now();
  stats_.buildMs = std::chrono::duration<double, std::milli>(built - started).count();
  stats_.passesMs = std::chrono::duration<double, std::milli>(drawn - built).count();

  if (ImGui::GetCurrentContext()) {
    ImGui_ImplOpenGL3_NewFrame();
    surface_->beginInterfaceFrame();
    ImGui::NewFrame();
    interfaceFrameOpen_ = true;
    if (drawInterface) {
      const ImVec2 s = ImGui::GetIO().DisplaySize;
      drawInterface(*ImGui::GetForegroundDrawList(), Vec2(s.x, s.y));
    }
  }
}

void RenderService::endFrame() {
  if (!gpu_ || !surface_) return;
  if (interfaceFrameOpen_) {
    interfaceFrameOpen_ = false;
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    int calls = 0;
    if (data)
      for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
          if (!cmd.UserCallback && cmd.ElemCount > 0) ++calls;
    stats_.interfaceDrawCalls = calls;
    stats_.drawCalls += calls;
    ImGui_ImplOpenGL3_RenderDrawData(data);
  }
  surface_->present();
}

}  // namespace engine
