#pragma once
// Interface textures: PNG files under content/, decoded here, uploaded by the renderer.
// The window layer derives from TextureCache (upload/release on its GL context) and
// hands it to UiService::setTextures; headless runs have none and draw nothing anyway.
// No ImGui or GL here: a texture's id is whatever the renderer gives ImGui to draw with.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"

namespace engine {

class Content;
class Log;

namespace ui {

// Rows top to bottom, RGBA8.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// The largest side every phone's GPU takes as a texture.
inline constexpr int kMaxImageSide = 4096;

// Any file stb_image reads (PNG in practice). False, with why in `error`, otherwise.
bool decodeImage(const std::filesystem::path& file, Pixels& out, std::string& error);
// The same, with only why ("cannot read the image (…)", "is not a regular file (a
// device)") or empty on success.
std::string readImage(const std::filesystem::path& file, Pixels& out);

struct Texture {
  void* id = nullptr;  // an ImTextureID
  int width = 0, height = 0;
  explicit operator bool() const { return id != nullptr; }
};

class TextureCache {
 public:
  TextureCache(const Content& content, Log& log);
  virtual ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Decoded and uploaded at the first request. A missing or unreadable file is logged
  // once (naming it) and reads as an empty texture from then on; so does an empty ref.
  Texture get(const AssetRef& texture);
  std::size_t loaded() const { return textures_.size(); }
  // Frees every texture (low memory); each is decoded and uploaded again when next asked for.
  void drop() { releaseAll(); }

 protected:
  // The renderer's half: a texture of `pixels` ImGui can draw with; null on failure.
  virtual void* upload(const Pixels& pixels) = 0;
  virtual void release(void* id) = 0;
  // Releases every texture. Derived destructors call it while their context still
  // exists (a base destructor cannot reach release()).
  void releaseAll();

 private:
  const Content& content_;
  Log& log_;
  std::map<std::string, Texture, std::less<>> textures_;
};

}  // namespace ui
}  // namespace engine
