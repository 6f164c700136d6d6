// Culling and bucketing: the live renderers against the camera's and the light's view,
// sorted into one bucket per mesh (opaque or blended for the camera, one for the shadow
// map), then uploaded as one instance buffer for both passes.
#include <epoxy/gl.h>  // before any other GL header

#include <algorithm>
#include <cmath>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_asset.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_gpu.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/content.h"

namespace engine {

namespace {

// Screen radius under which round shapes are drawn with their coarse twin; the low look
// draws them so at any size.
constexpr float kCoarseBelowPixels = 24;
// Screen radius under which a shape is not drawn at all: a figure's eyes or thumbs at a
// distance cover less than a pixel, and a software rasterizer still sets up each triangle.
constexpr float kSkipBelowPixels = 1;
// Radius under which a shape casts no shadow: fingers, eyes, brows and trim make no shape
// in a map whose texels are a few centimetres, yet each costs its triangles again.
constexpr float kSmallestCasterMetres = 0.1f;

}  // namespace

void RenderService::buildBuckets(FrameView& v) {
  Gpu& g = *gpu_;
  Frame& f = *frame_;
  const std::size_t meshCount = g.meshes.size() + 16;  // room for capsules (and their twins) made this frame
  if (f.camera.size() < meshCount * 2) f.camera.resize(meshCount * 2);
  if (f.shadow.size() < meshCount) f.shadow.resize(meshCount);
  for (auto& b : f.camera) {
    b.items.clear();
    b.depth.clear();
  }
  for (auto& b : f.shadow) b.items.clear();
  f.casters.clear();
  // The heights between which something in view stands within the shadow range.
  float bottom = 1e30f, top = -1e30f;

  auto emit = [&](int mesh, const glm::mat4& m, const Vec4& colour, const Vec4& emission, bool visible, bool caster,
                  const Vec3& centre, float radius) {
    if (static_cast<std::size_t>(mesh) >= meshCount) return;  // capsule variants beyond the frame's room
    const float depth = glm::dot(centre - v.cameraPosition, v.cameraForward);
    if (depth > 0 && radius * v.pixelsPerUnitAtOneMetre < kSkipBelowPixels * depth) {
      visible = false;
      caster = false;  // its shadow would be smaller still
    }
    if (visible) {
      const bool blended = colour.w < 0.999f;
      // A round shape a few pixels across looks the same with its coarse twin, at a
      // fraction of the triangles.
      std::size_t drawn = static_cast<std::size_t>(mesh);
      if ((quality_.lowLook || (depth > 0 && radius * v.pixelsPerUnitAtOneMetre < kCoarseBelowPixels * depth)) &&
          static_cast<std::size_t>(g.coarseMesh[drawn]) < meshCount)
        drawn = static_cast<std::size_t>(g.coarseMesh[drawn]);
      auto& b = f.camera[drawn * 2 + (blended ? 1 : 0)];
      b.items.push_back({m, colour, emission});
      // Opaque ones by their far side: the ground and the road slabs, whose centres lie
      // among the buildings', come after what stands on them, and the pixels hidden
      // behind those fail the depth test instead of being shaded twice.
      b.depth.push_back(blended ? depth : depth + radius);
      ++stats_.instances;
      if (v.shadows && depth - radius <= v.shadowView.range) {
        const Vec3& h = g.meshes[static_cast<std::size_t>(mesh)].halfExtent;
        const float up = std::abs(m[0].y) * h.x + std::abs(m[1].y) * h.y + std::abs(m[2].y) * h.z;
        bottom = std::min(bottom, centre.y - up);
        top = std::max(top, centre.y + up);
      }
    }
    // A patterned twin casts as the shape it copies: a shadow has no pattern. Round shapes
    // cast as their coarse twins, whose outline is as smooth as the map's filtered texels.
    if (caster && radius >= kSmallestCasterMetres) {
      const int plain = g.meshes[static_cast<std::size_t>(mesh)].plain;
      std::size_t cast = static_cast<std::size_t>(plain >= 0 ? plain : mesh);
      if (static_cast<std::size_t>(g.coarseMesh[cast]) < meshCount) cast = static_cast<std::size_t>(g.coarseMesh[cast]);
      f.casters.push_back({cast, {m, colour, emission}, centre, radius});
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
    // The instance's spare lane carries the surface pattern to the shader.
    const Vec4 emission{e.r, e.g, e.b, static_cast<float>(mat.pattern)};
    if (r->shape != MeshShape::Model) {
      Vec3 s;
      int mesh = g.meshFor(r->shape, r->size, s);
      if (mat.pattern != SurfacePattern::None) mesh = g.patternedTwin(mesh);
      glm::mat4 m = world;
      m[0] *= s.x;
      m[1] *= s.y;
      m[2] *= s.z;
      const Vec3 centre(m[3]);
      const float radius = g.meshes[static_cast<std::size_t>(mesh)].radius * maxScale(m);
      const bool visible = sphereInside(v.cameraPlanes, centre, radius);
      const bool caster = v.shadows && r->castShadows && sphereInside(v.lightPlanes, centre, radius);
      if (!visible) ++stats_.culled;
      if (visible || caster) {
        const Color b = shiftHue(mat.baseColour, mat.hueShift);
        emit(mesh, m, {b.r, b.g, b.b, b.a}, emission, visible, caster, centre, radius);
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
      meshes[i] = g.meshFor(parts[i].shape, parts[i].size, s, parts[i].taper);
      glm::mat4 m = (bone ? bone->transform().localToWorld() : world) * parts[i].local;
      m[0] *= s.x;
      m[1] *= s.y;
      m[2] *= s.z;
      f.partWorld[i] = m;
      radius = std::max(radius, glm::length(Vec3(m[3]) - origin) + g.meshes[static_cast<std::size_t>(meshes[i])].radius * maxScale(m));
    }
    const bool visible = sphereInside(v.cameraPlanes, origin, radius);
    const bool caster = v.shadows && r->castShadows && sphereInside(v.lightPlanes, origin, radius);
    if (!visible) ++stats_.culled;
    if (!visible && !caster) continue;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const Color& pc = parts[i].colour;
      // Untinted parts (eyes, glass, a costume's trim) keep their own colour and hue.
      const Color b = parts[i].tint ? shiftHue({mat.baseColour.r * pc.r, mat.baseColour.g * pc.g, mat.baseColour.b * pc.b,
                                                mat.baseColour.a * pc.a},
                                               mat.hueShift)
                                    : Color{pc.r, pc.g, pc.b, pc.a * mat.baseColour.a};
      const Vec4 colour{b.r, b.g, b.b, b.a};
      const float partRadius = g.meshes[static_cast<std::size_t>(meshes[i])].radius * maxScale(f.partWorld[i]);
      emit(meshes[i], f.partWorld[i], colour, emission, visible, caster, Vec3(f.partWorld[i][3]), partRadius);
    }
  }

  // Only casters whose shadow can fall on something shadowed go into the map.
  if (!v.shadows) return;
  v.receivers = shadowReceivers(v.shadowView, bottom, top);
  for (const auto& c : f.casters)
    if (shadowReachesView(v.receivers, v.lightDirection, v.fit.depthRange, c.centre, c.radius)) {
      f.shadow[c.mesh].items.push_back(c.instance);
      ++stats_.shadowCasters;
    }
}

void RenderService::uploadInstances() {
  Gpu& g = *gpu_;
  Frame& f = *frame_;
  // Blended items far to near, so they blend right; opaque ones near to far, so hidden
  // pixels fail the depth test before they are shaded. Then one upload for both passes.
  f.upload.clear();
  for (std::size_t i = 0; i < f.camera.size(); ++i) {
    auto& b = f.camera[i];
    if (b.items.size() > 1) {
      const bool blended = i % 2 == 1;
      f.order.resize(b.items.size());
      for (std::uint32_t k = 0; k < f.order.size(); ++k) f.order[k] = k;
      std::sort(f.order.begin(), f.order.end(),
                [&](std::uint32_t a, std::uint32_t c) { return blended ? b.depth[a] > b.depth[c] : b.depth[a] < b.depth[c]; });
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
  g.stream(g.instanceBuffer, g.instanceBytes, f.upload.data(), f.upload.size() * sizeof(RenderInstance));
}

}  // namespace engine
