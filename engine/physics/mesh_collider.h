#pragma once
// A static triangle mesh, in the object's local space. Under a body it is refused
// (with a log line): moving meshes are not supported.
#include <array>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

class MeshCollider : public Collider {
 public:
  enum class Source {
    Triangles,  // set in code with setTriangles
    Plane,      // a flat grid on local XZ, `primitiveSize.x` by `primitiveSize.z`, facing +Y
    Box,        // a closed box of `primitiveSize`
  };
  friend constexpr std::array<const char*, 3> enumNames(Source) { return {"Triangles", "Plane", "Box"}; }

  // Three indices per triangle; a bad list is refused with a log line.
  void setTriangles(std::vector<Vec3> vertices, std::vector<int> indices);
  void setPrimitive(Source s, const Vec3& size);
  Source source() const { return source_; }
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

  static void describe(TypeBuilder<MeshCollider>& t) {
    t.inherit<Collider>()
        .field("source", &MeshCollider::source_)
        .field("primitiveSize", &MeshCollider::primitiveSize_, {.min = 0, .max = 100000, .unit = "m"});
  }

 protected:
  void buildShape(detail::BuiltShape& out, const Vec3& scale) const override;
  void appendTriangles(const glm::mat4& toWorld, std::vector<float>& v, std::vector<int>& t) const override;
  bool staticOnly() const override { return true; }

 private:
  // The triangles the current source stands for.
  void triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const;

  Source source_ = Source::Triangles;
  Vec3 primitiveSize_{10.0f, 0.0f, 10.0f};
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine
