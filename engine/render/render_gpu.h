#pragma once
// Inside the render service: its GL objects (programs, meshes, instance buffers, the
// shadow map and the scaled scene target). Included only by the service's own files,
// after epoxy/gl.h.
#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

#include "engine/render/gl_programs.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_service.h"

namespace engine {

// Whether a GL_RENDERER string names a rasterizer that runs on the CPU.
bool isSoftwareRenderer(std::string_view renderer);

struct RenderService::Gpu {
  struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    float radius = 0;
    Vec3 halfExtent{0};  // of the vertices' box about the origin
    int plain = -1;      // a patterned twin: the mesh it copies, whose shadow it casts
  };
  GlPrograms programs;
  std::vector<Mesh> meshes;
  // For each mesh, its coarse twin (itself when it has none): round shapes cast their
  // shadows with it, as a shadow-map texel spans centimetres, and are drawn with it when
  // a few pixels across. A software rasterizer pays for every triangle it sets up.
  std::vector<int> coarseMesh;
  // Boxes and planes with a surface pattern draw as these copies, in buckets of their
  // own, with the patterned lit program.
  int patternedBox = -1, patternedPlane = -1;
  std::map<int, int> capsules;  // height over diameter in tenths × 100 + taper in tenths → mesh index
  GLuint instanceBuffer = 0;
  std::size_t instanceBytes = 0;
  GLuint particleVao = 0, particleCorners = 0, particleInstances = 0;
  std::size_t particleInstanceBytes = 0;
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowMap = 0;
  int shadowSize = 0;
  GLuint sceneFbo = 0, sceneColour = 0, sceneDepth = 0;
  int sceneWidth = 0, sceneHeight = 0;
  GLint maxTexture = 4096;
  // The GL runs on the CPU: its rasterizer threads start on what is flushed to them while
  // the calling thread works the next draws' vertices. A tiling GPU would instead pay a
  // partial render for each flush, so only a software one gets them.
  bool software = false;

  // Programs, buffers and the primitive meshes (index = MeshShape); `error` says what
  // did not build.
  void create(std::string& error);
  int addMesh(const MeshData& d);
  // The patterned twin of a box or plane mesh; any other mesh draws without its pattern.
  int patternedTwin(int mesh) const;
  // A coarse copy of `mesh`, for its shadow and for when it is small on screen.
  void addCoarseTwin(int mesh, const MeshData& coarse);
  // The mesh for a shape and the scale that takes it to `size` (`taper`: a capsule's, as
  // on a model part).
  int meshFor(MeshShape shape, const Vec3& size, Vec3& scale, float taper = 1);
  // Binds `buffer` as the array buffer (the instance attributes are pointed at it) and
  // fills it with `bytes` of `data` in a fresh store of at least that `capacity`, grown
  // by half when short.
  void stream(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes);
  void ensureShadowMap(int size);
  void ensureSceneTarget(int w, int h);
  void release();
};

}  // namespace engine
