#include <epoxy/gl.h>  // before any other GL header

#include "engine/render/render_gpu.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_frame.h"

namespace engine {

namespace {

// Round the coarse twins: a smooth outline at shadow-map texels or a few screen pixels.
constexpr int kCoarseSegments = 10;

}  // namespace

bool isSoftwareRenderer(std::string_view renderer) {
  // Mesa's CPU drivers and the common CPU implementations of GL ES name themselves so.
  for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
    if (renderer.find(name) != std::string_view::npos) return true;
  return false;
}

void RenderService::Gpu::create(std::string& error) {
  programs.build(error);

  glGenVertexArrays(1, &particleVao);
  glGenBuffers(1, &particleCorners);
  glGenBuffers(1, &particleInstances);
  glBindVertexArray(particleVao);
  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  glBindBuffer(GL_ARRAY_BUFFER, particleCorners);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, particleInstances);
  for (int k = 0; k < 2; ++k) {
    glEnableVertexAttribArray(1 + k);
    glVertexAttribPointer(1 + k, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(k * 16));
    glVertexAttribDivisor(1 + k, 1);
  }
  glBindVertexArray(0);

  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  software = renderer && isSoftwareRenderer(renderer);
  glGenBuffers(1, &instanceBuffer);
  glGenVertexArrays(1, &emptyVao);
  // Same order as MeshShape, so a primitive's mesh index is its shape.
  addMesh(makeBox());
  // Figures are dozens of round parts each: spheres and capsules with as many facets as
  // keep their outline smooth within a pixel at the sizes they are drawn (an 18-gon strays
  // under 2 % of its radius), since a software rasterizer sets up every triangle.
  addMesh(makeSphere(18, 12));
  addMesh(makeCapsule(2.0f, 16, 4));
  addMesh(makeCylinder(16));
  addMesh(makePlane());
  addMesh(makeCone(16));
  addCoarseTwin(static_cast<int>(MeshShape::Sphere), makeSphere(kCoarseSegments, kCoarseSegments / 2));
  addCoarseTwin(static_cast<int>(MeshShape::Capsule), makeCapsule(2.0f, kCoarseSegments, 2));
  addCoarseTwin(static_cast<int>(MeshShape::Cylinder), makeCylinder(kCoarseSegments));
  addCoarseTwin(static_cast<int>(MeshShape::Cone), makeCone(kCoarseSegments));
  patternedBox = addMesh(makeBox());
  meshes[static_cast<std::size_t>(patternedBox)].plain = static_cast<int>(MeshShape::Box);
  patternedPlane = addMesh(makePlane());
  meshes[static_cast<std::size_t>(patternedPlane)].plain = static_cast<int>(MeshShape::Plane);
}

int RenderService::Gpu::patternedTwin(int mesh) const {
  if (mesh == static_cast<int>(MeshShape::Box)) return patternedBox;
  if (mesh == static_cast<int>(MeshShape::Plane)) return patternedPlane;
  return mesh;
}

void RenderService::Gpu::addCoarseTwin(int mesh, const MeshData& coarse) {
  // addMesh() also appends to coarseMesh, so the entry is looked up only once it has returned.
  const int twin = addMesh(coarse);
  coarseMesh[static_cast<std::size_t>(mesh)] = twin;
}

int RenderService::Gpu::addMesh(const MeshData& d) {
  Mesh m;
  m.indexCount = static_cast<GLsizei>(d.indices.size());
  m.radius = d.radius;
  // The largest distance from the origin on each axis, so vertices with x from -0.2 to 0.5 give
  // 0.5.
  for (const auto& vtx : d.vertices) m.halfExtent = glm::max(m.halfExtent, glm::abs(vtx.position));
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
  // The VAO remembers the element buffer, so this binding has to happen while the VAO is bound and
  // must not be undone before it is unbound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(std::uint32_t)), d.indices.data(), GL_STATIC_DRAW);
  // glVertexAttribPointer records the array buffer bound at the time. stream() replaces the store
  // but keeps the buffer's name, so these pointers outlive each refill.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (int k = 0; k < 6; ++k) {
    glEnableVertexAttribArray(kInstanceAttribute + k);
    glVertexAttribPointer(kInstanceAttribute + k, 4, GL_FLOAT, GL_FALSE, sizeof(RenderInstance), reinterpret_cast<void*>(k * 16));
    glVertexAttribDivisor(kInstanceAttribute + k, 1);
  }
  glBindVertexArray(0);
  meshes.push_back(m);
  // Grows in step with meshes, so one index serves both; a new mesh starts as its own twin.
  coarseMesh.push_back(static_cast<int>(meshes.size() - 1));
  return static_cast<int>(meshes.size() - 1);
}

int RenderService::Gpu::meshFor(MeshShape shape, const Vec3& size, Vec3& scale, float taper) {
  scale = size;
  switch (shape) {
    case MeshShape::Plane:
      scale.y = 1;
      return static_cast<int>(MeshShape::Plane);
    case MeshShape::Capsule: {
      const float d = std::max(size.x, 1e-4f);
      const int tenths = std::max(10, static_cast<int>(std::lround(size.y / d * 10)));
      // Tapers in tenths too, so limbs of a few proportions share a handful of meshes.
      const int taperTenths = std::clamp(static_cast<int>(std::lround(taper * 10)), 2, 10);
      scale = {d, d, std::max(size.z, 1e-4f)};
      if (tenths == 20 && taperTenths == 10) return static_cast<int>(MeshShape::Capsule);
      const int key = tenths * 100 + taperTenths;
      auto it = capsules.find(key);
      if (it != capsules.end()) return it->second;
      const float h = static_cast<float>(tenths) / 10.0f, t = static_cast<float>(taperTenths) / 10.0f;
      // Tapered ones are limbs, a few dozen pixels across at most: fewer facets than the
      // stock capsule, whose triangles a software rasterizer pays for one by one.
      const int id = taperTenths < 10 ? addMesh(makeCapsule(h, 14, 4, t)) : addMesh(makeCapsule(h, 16, 4, t));
      addCoarseTwin(id, makeCapsule(h, kCoarseSegments, 2, t));
      capsules.emplace(key, id);
      return id;
    }
    case MeshShape::Model:  // not a mesh; callers draw the parts
      return static_cast<int>(MeshShape::Box);
    default:
      return static_cast<int>(shape);
  }
}

void RenderService::Gpu::ensureShadowMap(int size) {
  size = std::clamp(size, 256, std::min<int>(maxTexture, 8192));
  if (shadowMap && size == shadowSize) return;
  if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
  if (shadowMap) glDeleteTextures(1, &shadowMap);
  glGenTextures(1, &shadowMap);
  glBindTexture(GL_TEXTURE_2D, shadowMap);
  // 16 bits part the depths within the map's reach (a hundred metres or so) finely enough
  // for its bias, and halve what the shadow pass writes and the lit pass reads.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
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

void RenderService::Gpu::stream(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (bytes == 0) return;
  // With a capacity of 1000, a need of 1200 grows it to 1500 and a need of 5000 to 5000. It does
  // not shrink.
  if (bytes > capacity) capacity = std::max(bytes, capacity * 3 / 2);
  // A fresh store each time: the GPU may still be reading last frame's.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void RenderService::Gpu::ensureSceneTarget(int w, int h) {
  if (sceneFbo && w == sceneWidth && h == sceneHeight) return;
  if (!sceneFbo) {
    glGenFramebuffers(1, &sceneFbo);
    glGenTextures(1, &sceneColour);
    glGenRenderbuffers(1, &sceneDepth);
  }
  // A texture, so the upscale pass samples it. A software GPU stretches it with the
  // nearest texel: there a filtered stretch of the whole window cost about what drawing
  // 70 % of the pixels saved (level_render at two threads: 56 fps at 100 %, 59 at 70 %
  // filtered, 62 at 70 % unfiltered).
  glBindTexture(GL_TEXTURE_2D, sceneColour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const GLint filter = software ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  sceneWidth = w;
  sceneHeight = h;
}

void RenderService::Gpu::release() {
  for (auto& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  meshes.clear();
  coarseMesh.clear();
  programs.release();
  glDeleteVertexArrays(1, &particleVao);
  glDeleteBuffers(1, &particleCorners);
  glDeleteBuffers(1, &particleInstances);
  glDeleteBuffers(1, &instanceBuffer);
  glDeleteVertexArrays(1, &emptyVao);
  if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
  if (shadowMap) glDeleteTextures(1, &shadowMap);
  if (sceneFbo) {
    glDeleteFramebuffers(1, &sceneFbo);
    glDeleteTextures(1, &sceneColour);
    glDeleteRenderbuffers(1, &sceneDepth);
  }
}

}  // namespace engine
