/*
 * Turns a caller's triangle list, a plane or a box into local triangles. Both consumers start from
 * triangles(): buildShape scales them into buffers for a Bullet BVH mesh, and appendTriangles
 * moves them to world space. The setters only store the source and call changed(), so building
 * happens later.
 */
#include "engine/physics/mesh_collider.h"

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace engine {

void MeshCollider::setTriangles(std::vector<Vec3> vertices, std::vector<int> indices) {
  const std::string where = "MeshCollider on '" + (attached() ? object().name() : std::string("?")) + "'";
  if (indices.size() % 3 != 0) {
    log(where + ": " + std::to_string(indices.size()) + " indices is not a whole number of triangles; mesh kept");
    return;
  }
  for (std::size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size()) {
      log(where + ": index " + std::to_string(i) + " is " + std::to_string(indices[i]) + ", outside the " +
          std::to_string(vertices.size()) + " vertices; mesh kept");
      return;
    }
  // Reached only once the whole list has passed, so a refused call leaves the old mesh and source
  // intact.
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  source_ = Source::Triangles;
  changed();
}

void MeshCollider::setPrimitive(Source s, const Vec3& size) {
  source_ = s;
  primitiveSize_ = size;
  changed();
}

void MeshCollider::triangles(std::vector<Vec3>& v, std::vector<int>& t) const {
  switch (source_) {
    case Source::Triangles:
      v = vertices_;
      t = indices_;
      break;
    case Source::Plane: {
      const float x = primitiveSize_.x * 0.5f, z = primitiveSize_.z * 0.5f;
      v = {{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}};
      // With a 10 by 10 size the corners lie at 5 either way, and the first triangle's (v1 - v0) x
      // (v2 - v0) is (0, 100, 0).
      t = {0, 1, 2, 0, 2, 3};  // facing +Y
      break;
    }
    case Source::Box:
      v.clear();
      t.clear();
      detail::boxTriangles(primitiveSize_ * 0.5f, v, t);
      break;
  }
}

void MeshCollider::buildShape(detail::BuiltShape& out, const Vec3& scale) const {
  std::vector<Vec3> v;
  std::vector<int> t;
  triangles(v, t);
  if (t.empty()) {
    // resolveCollider sets a user pointer on the shape, so even an empty mesh must supply one.
    out.shape = std::make_unique<btCompoundShape>();  // nothing to touch
    return;
  }
  out.vertices.reserve(v.size() * 3);
  for (const Vec3& p : v)
    for (int k = 0; k < 3; ++k) out.vertices.push_back(p[k] * scale[k]);
  out.indices = std::move(t);
  // Bullet keeps these pointers rather than copying the data, so both buffers are filled first and
  // must not be resized while the shape lives.
  out.mesh = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(out.indices.size() / 3), out.indices.data(), static_cast<int>(3 * sizeof(int)),
      static_cast<int>(v.size()), out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
  out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
}

void MeshCollider::appendTriangles(const glm::mat4& toWorld, std::vector<float>& v, std::vector<int>& t) const {
  std::vector<Vec3> mv;
  std::vector<int> mt;
  triangles(mv, mt);
  // v holds floats: 12 already there are 4 vertices, so mesh index 0 becomes 4.
  const int base = static_cast<int>(v.size() / 3);
  for (const Vec3& p : mv) {
    const Vec3 w(toWorld * Vec4(p, 1.0f));
    v.insert(v.end(), {w.x, w.y, w.z});
  }
  for (int i : mt) t.push_back(base + i);
}

}  // namespace engine
