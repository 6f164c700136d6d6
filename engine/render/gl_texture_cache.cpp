/*
 * Creates and deletes GL textures for the interface's texture cache. alive_ tells whether the GL
 * context may still be used: once releaseGl() clears it, upload() returns null and release() does
 * nothing.
 */
#include <epoxy/gl.h>

#include "engine/render/gl_texture_cache.h"

#include <cstdint>

namespace engine {

GlTextureCache::~GlTextureCache() { releaseGl(); }

void GlTextureCache::releaseGl() {
  // Must come before alive_ is cleared, because release() deletes nothing afterwards.
  releaseAll();
  alive_ = false;
}

void* GlTextureCache::upload(const ui::Pixels& p) {
  // An empty image gets no texture, so callers receive null.
  if (!alive_ || p.width <= 0 || p.height <= 0) return nullptr;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // ImGui's GL backend reads its texture id as the GL name.
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(t));
}

void GlTextureCache::release(void* id) {
  if (!alive_) return;
  auto t = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(id));
  glDeleteTextures(1, &t);
}

}  // namespace engine
