#pragma once
// Procedural primitives as triangle lists (position, normal). Every shape fills the unit
// box centred on the origin, so one mesh serves every size through the instance matrix;
// only a capsule's proportions change its mesh.
#include <cstdint>
#include <vector>

#include "engine/core/types.h"

namespace engine {

struct MeshData {
  struct Vertex {
    Vec3 position;
    Vec3 normal;
  };
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  float radius = 0;  // bounding sphere about the origin
};

MeshData makeBox();
MeshData makeSphere(int segments = 24, int rings = 16);
MeshData makeCylinder(int segments = 24);
MeshData makeCone(int segments = 24);
MeshData makePlane();
// Diameter 1; `height` is the total height over the diameter (at least 1). `taper` (0.2
// to 1) narrows the lower (-Y) end to that share of the upper end's width, for limbs.
MeshData makeCapsule(float height, int segments = 20, int capRings = 6, float taper = 1);

}  // namespace engine
