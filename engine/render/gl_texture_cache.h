#pragma once
// Interface textures on the render service's GL context: the GL half of ui::TextureCache.
#include "engine/ui/texture.h"

namespace engine {

class GlTextureCache final : public ui::TextureCache {
 public:
  using ui::TextureCache::TextureCache;
  ~GlTextureCache() override;
  // Frees every texture while the context still exists; nothing uploads after.
  void releaseGl();

 protected:
  void* upload(const ui::Pixels& pixels) override;
  void release(void* id) override;

 private:
  bool alive_ = true;
};

}  // namespace engine
