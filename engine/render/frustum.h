#pragma once
// View volumes as six planes, and the bounding-sphere test the renderer culls with.
// Plain math on the CPU: no GL, so tests and tools can use it too.
#include <array>

#include <glm/mat4x4.hpp>

#include "engine/core/types.h"

namespace engine {

// Left, right, bottom, top, near, far; each (normal, distance) with the normal pointing
// inwards and of unit length, so a plane's value at a point is its signed distance.
using FrustumPlanes = std::array<Vec4, 6>;

// The planes of a view-projection matrix (clip z from -w to w, as GL's).
FrustumPlanes frustumPlanes(const glm::mat4& viewProjection);

// False only when the sphere lies wholly outside one plane; a sphere outside the volume
// near a corner may still pass, which costs a draw but never drops a visible object.
bool sphereInside(const FrustumPlanes& planes, const Vec3& centre, float radius);

}  // namespace engine
