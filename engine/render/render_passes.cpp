// The GL passes of a frame, in the order render() issues them: the shadow map, the
// opaque buckets, the sky behind them, the blended buckets, the particles.
#include <epoxy/gl.h>  // before any other GL header

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/environment.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_gpu.h"

namespace engine {

namespace {

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The shaders' tone curve (kToneCurve), for colours handed to them already toned.
Vec3 toned(Vec3 c) {
  constexpr float knee = 0.72f;
  for (int k = 0; k < 3; ++k)
    if (c[k] > knee) c[k] = knee + (1 - knee) * (c[k] - knee) / (c[k] - knee + (1 - knee));
  return c;
}

}  // namespace

// Draws `count` instances starting at `first` by moving the attribute pointers to that instance.
// The pointers take whichever array buffer is bound, and binding a VAO does not change that, so
// the instance buffer must still be bound here. This is why particlePass(), which binds its own
// buffer, has to come after the bucket passes.
void RenderService::drawBucket(std::size_t mesh, std::size_t first, std::size_t count) {
  if (count == 0) return;
  const Gpu::Mesh& m = gpu_->meshes[mesh];
  glBindVertexArray(m.vao);
  // With `first` at 10 the model matrix starts at byte 960 and the colour, k = 4, at byte 1024.
  for (int k = 0; k < 6; ++k)
    glVertexAttribPointer(kInstanceAttribute + k, 4, GL_FLOAT, GL_FALSE, sizeof(RenderInstance),
                          reinterpret_cast<void*>(first * sizeof(RenderInstance) + static_cast<std::size_t>(k) * 16));
  glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
  ++stats_.drawCalls;
  stats_.triangles += static_cast<long long>(m.indexCount / 3) * static_cast<long long>(count);
}

void RenderService::shadowPass(const FrameView& v) {
  Gpu& g = *gpu_;
  Frame& f = *frame_;
  const auto started = std::chrono::steady_clock::now();
  const int callsBefore = stats_.drawCalls;
  const long long trianglesBefore = stats_.triangles;
  glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
  glViewport(0, 0, g.shadowSize, g.shadowSize);
  // Texels outside the receivers' footprint are never sampled: clearing or drawing there
  // is wasted fill (a whole 2048² map is 16 MB to clear each frame).
  const TexelRect& rect = v.shadowRect;
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.x, rect.y, rect.width, rect.height);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(g.programs.shadow.program);
  glUniformMatrix4fv(g.programs.shadow.lightViewProjection, 1, GL_FALSE, glm::value_ptr(v.fit.lightViewProjection));
  // Closed shapes leave the same depth with their far sides culled, at half the fill;
  // planes are open and cast from both sides.
  const std::size_t plane = static_cast<std::size_t>(MeshShape::Plane);
  for (std::size_t i = 0; i < g.meshes.size() && i < f.shadow.size(); ++i)
    if (i != plane) drawBucket(static_cast<std::size_t>(g.coarseMesh[i]), f.shadow[i].first, f.shadow[i].items.size());
  if (plane < f.shadow.size()) {
    glDisable(GL_CULL_FACE);
    drawBucket(plane, f.shadow[plane].first, f.shadow[plane].items.size());
    glEnable(GL_CULL_FACE);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SCISSOR_TEST);
  stats_.shadowDrawCalls = stats_.drawCalls - callsBefore;
  stats_.shadowTriangles = stats_.triangles - trianglesBefore;
  stats_.triangles = trianglesBefore;
  stats_.shadowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

void RenderService::skyPass(const FrameView& v, const DirectionalLight* light, const Environment& env) {
  const auto& s = gpu_->programs.sky;
  // Drawn on the far plane after the opaque buckets, so only the pixels they left are shaded.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  // Its triangle turns counter-clockwise, the back of this renderer's faces.
  glDisable(GL_CULL_FACE);
  glUseProgram(s.program);
  const glm::mat4 inv = glm::inverse(v.viewProjection);
  glUniformMatrix4fv(s.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(s.cameraPosition, 1, glm::value_ptr(v.cameraPosition));
  glUniform3fv(s.top, 1, glm::value_ptr(rgb(env.skyTop)));
  glUniform3fv(s.horizon, 1, glm::value_ptr(rgb(env.skyHorizon)));
  glUniform3fv(s.bottom, 1, glm::value_ptr(rgb(env.skyBottom)));
  // The sun sits where the main light comes from, in its colour.
  const bool sun = light && env.sun;
  const Vec3 toSun = light ? -light->direction() : Vec3(0, 1, 0);
  const Vec3 sunColour = sun ? rgb(light->colour) * std::min(light->intensity, 1.5f) : Vec3(0);
  const float disc = glm::radians(std::clamp(env.sunSize, 0.1f, 20.0f)) * 0.5f;
  glUniform3fv(s.sunDirection, 1, glm::value_ptr(toSun));
  glUniform3fv(s.sunColour, 1, glm::value_ptr(sunColour));
  glUniform2f(s.sun, std::cos(disc), std::cos(std::min(disc * 8, 1.4f)));
  glBindVertexArray(gpu_->emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  glEnable(GL_CULL_FACE);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
}

unsigned RenderService::useLit(const FrameView& v, const DirectionalLight* light, const Environment& env) {
  Gpu& g = *gpu_;
  // Every build of the lit program in use takes the frame's values; the plain one stays bound.
  const GlPrograms::Lit* low[] = {&g.programs.lowLit};
  const GlPrograms::Lit* full[] = {&g.programs.litPatterned, &g.programs.lit};
  const auto programs = quality_.lowLook ? std::span<const GlPrograms::Lit* const>(low) : std::span<const GlPrograms::Lit* const>(full);
  for (const GlPrograms::Lit* each : programs) {
    const auto& l = *each;
    if (!l.program) continue;
    glUseProgram(l.program);
    glUniformMatrix4fv(l.viewProjection, 1, GL_FALSE, glm::value_ptr(v.viewProjection));
    glUniform3fv(l.cameraPosition, 1, glm::value_ptr(v.cameraPosition));
    const Vec3 lightDir = light ? light->direction() : Vec3(0, -1, 0);
    const Vec3 lightColour = light ? rgb(light->colour) * light->intensity : Vec3(0);
    glUniform3fv(l.lightDirection, 1, glm::value_ptr(lightDir));
    glUniform3fv(l.lightColour, 1, glm::value_ptr(lightColour));
    glUniform3fv(l.ambient, 1, glm::value_ptr(rgb(env.ambientColour)));
    glUniform3fv(l.fogColour, 1, glm::value_ptr(toned(rgb(env.fogColour))));
    glUniform3f(l.fog, env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);
    glUniform1i(l.shadowsOn, v.shadows ? 1 : 0);
    glUniformMatrix4fv(l.lightViewProjection, 1, GL_FALSE, glm::value_ptr(v.fit.lightViewProjection));
    glUniform4f(l.shadowReach, v.cameraForward.x, v.cameraForward.y, v.cameraForward.z, v.shadowView.range);
    glUniform3f(l.shadowParams, 1.0f / static_cast<float>(std::max(1, g.shadowSize)), v.fit.texelWorld * 1.5f, v.fit.texelWorld / v.fit.depthRange);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, v.shadows ? g.shadowMap : 0);
    glUniform1i(l.shadowMap, 0);
  }
  return (quality_.lowLook ? g.programs.lowLit : g.programs.lit).program;
}

void RenderService::drawLitBucket(std::size_t mesh, std::size_t first, std::size_t count) {
  if (count == 0) return;
  // The low look leaves the patterns out with the rest of the per-pixel work.
  const bool patterned = !quality_.lowLook && gpu_->meshes[mesh].plain >= 0 && gpu_->programs.litPatterned.program;
  if (patterned) glUseProgram(gpu_->programs.litPatterned.program);
  drawBucket(mesh, first, count);
  if (patterned) glUseProgram(gpu_->programs.lit.program);
}

void RenderService::opaquePass() {
  Frame& f = *frame_;
  // Patterned surfaces are the facades, the biggest occluders in a street: drawn first,
  // the ground and whatever stands behind them fail the depth test instead of being shaded.
  // On a software GPU each bucket is handed on once issued: its rasterizer threads start
  // on it while the next one's vertices are worked, instead of taking the whole pass at
  // the end.
  for (const bool patterned : {true, false})
    for (std::size_t i = 0; i < gpu_->meshes.size() && i * 2 < f.camera.size(); ++i) {
      if ((gpu_->meshes[i].plain >= 0) != patterned || f.camera[i * 2].items.empty()) continue;
      drawLitBucket(i, f.camera[i * 2].first, f.camera[i * 2].items.size());
      if (gpu_->software) glFlush();
    }
}

void RenderService::blendedPass() {
  Frame& f = *frame_;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (std::size_t i = 0; i < gpu_->meshes.size() && i * 2 + 1 < f.camera.size(); ++i)
    drawLitBucket(i, f.camera[i * 2 + 1].first, f.camera[i * 2 + 1].items.size());
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void RenderService::upscalePass(const FrameView& v, PixelSize full) {
  Gpu& g = *gpu_;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, full.width, full.height);
  if (!g.programs.upscale.program) {  // a blit does the same, at a higher cost
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
    glBlitFramebuffer(0, 0, v.width, v.height, 0, 0, full.width, full.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glUseProgram(g.programs.upscale.program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.sceneColour);
  glUniform1i(g.programs.upscale.scene, 0);
  glBindVertexArray(g.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  glBindTexture(GL_TEXTURE_2D, 0);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
}

void RenderService::particlePass(const FrameView& v, const Camera& camera) {
  Gpu& g = *gpu_;
  Frame& f = *frame_;
  // Every system's particles in two draws, alpha blended (far to near) then additive.
  f.alphaParticles.clear();
  f.additiveParticles.clear();
  f.particleDepth.clear();
  // Lower quality draws an even share of each system's particles: keep the i-th when the
  // running share crosses a whole number.
  const float share = std::clamp(quality_.particles, 0.0f, 1.0f);
  for (ParticleSystem* p : particleSystems()) {
    const bool additive = p->blend == ParticleBlend::Additive;
    std::size_t index = 0;
    for (const auto& q : p->particles()) {
      ++index;
      if (share < 1 && std::floor(index * share) == std::floor((index - 1) * share)) continue;
      const Vec3 pos = p->worldPosition(q);
      const float size = p->sizeAt(q);
      if (!sphereInside(v.cameraPlanes, pos, size)) continue;
      const Color c = p->colourAt(q);
      const ParticleInstance inst{{pos, size}, {c.r, c.g, c.b, c.a}};
      if (additive) {
        f.additiveParticles.push_back(inst);
      } else {
        f.alphaParticles.push_back(inst);
        f.particleDepth.push_back(glm::dot(pos - v.cameraPosition, v.cameraForward));
      }
    }
  }
  const auto& pp = g.programs.particles;
  if (!pp.program || (f.alphaParticles.empty() && f.additiveParticles.empty())) return;
  f.particleOrder.resize(f.alphaParticles.size());
  for (std::uint32_t k = 0; k < f.particleOrder.size(); ++k) f.particleOrder[k] = k;
  std::sort(f.particleOrder.begin(), f.particleOrder.end(),
            [&](std::uint32_t a, std::uint32_t b) { return f.particleDepth[a] > f.particleDepth[b]; });
  f.particleUpload.clear();
  for (auto k : f.particleOrder) f.particleUpload.push_back(f.alphaParticles[k]);
  f.particleUpload.insert(f.particleUpload.end(), f.additiveParticles.begin(), f.additiveParticles.end());
  g.stream(g.particleInstances, g.particleInstanceBytes, f.particleUpload.data(),
           f.particleUpload.size() * sizeof(ParticleInstance));
  glUseProgram(pp.program);
  glUniformMatrix4fv(pp.viewProjection, 1, GL_FALSE, glm::value_ptr(v.viewProjection));
  glUniform3fv(pp.cameraRight, 1, glm::value_ptr(camera.transform().right()));
  glUniform3fv(pp.cameraUp, 1, glm::value_ptr(camera.transform().up()));
  glUniform3fv(pp.cameraPosition, 1, glm::value_ptr(v.cameraPosition));
  glUniform2f(pp.nearFade, particleNearFade.x, particleNearFade.y);
  glBindVertexArray(g.particleVao);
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

}  // namespace engine
