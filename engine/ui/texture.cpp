/*
 * Reads image files into RGBA pixels and keeps one texture per content path. TextureCache::get
 * resolves the path, decodes the file and hands the pixels to the derived class's upload; each
 * failure is logged and leaves an empty entry that later requests get back.
 */
#include "engine/ui/texture.h"

#include <stb_image.h>

#include "engine/core/log.h"
#include "engine/scene/content.h"
#include "engine/scene/json_file.h"

namespace engine::ui {

namespace {

// Why the file could not be read, or empty. Only a regular file within the content size is
// read, and only an image a phone can hold as a texture is decoded.
std::string decode(const std::filesystem::path& file, Pixels& out) {
  std::string bytes, why;
  if (readTextFile(file, bytes, why) != FileRead::Ok) return why;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Reads only the header, so an oversized image is refused before memory for its pixels is
  // allocated.
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
    const char* reason = stbi_failure_reason();
    return std::string("cannot read the image (") + (reason ? reason : "unknown reason") + ")";
  }
  if (w > kMaxImageSide || h > kMaxImageSide)
    return "is " + std::to_string(w) + "x" + std::to_string(h) + " pixels; an image may be at most " +
           std::to_string(kMaxImageSide) + " on a side";
  // The 4 asks for RGBA whatever the file holds; `channels` still receives the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return std::string("cannot read the image (") + (reason ? reason : "unknown reason") + ")";
  }
  // `out` is touched only from here on, so a failed decode leaves it as it was.
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return {};
}

}  // namespace

std::string readImage(const std::filesystem::path& file, Pixels& out) { return decode(file, out); }

bool decodeImage(const std::filesystem::path& file, Pixels& out, std::string& error) {
  std::string why = decode(file, out);
  if (why.empty()) return true;
  error = file.string() + ": " + why;
  return false;
}

TextureCache::TextureCache(const Content& content, Log& log) : content_(content), log_(log) {}

TextureCache::~TextureCache() = default;

Texture TextureCache::get(const AssetRef& ref) {
  if (ref.empty()) return {};
  if (auto it = textures_.find(ref.path); it != textures_.end()) return it->second;
  // Map references survive later insertions, so `t` can be filled in step by step. Failed entries
  // count in loaded() too.
  Texture& t = textures_[ref.path];  // a failure is remembered too, so it is told once
  const std::filesystem::path file = content_.resolve(ref.path);
  if (file.empty()) {
    log_.write(content_.shown(ref.path) + ": texture not found");
    return t;
  }
  Pixels px;
  if (std::string why = decode(file, px); !why.empty()) {
    log_.write(content_.shown(ref.path) + ": " + why);
    return t;
  }
  t.id = upload(px);
  if (!t.id) {
    log_.write(content_.shown(ref.path) + ": the renderer could not make a texture of it");
    return t;
  }
  t.width = px.width;
  t.height = px.height;
  return t;
}

void TextureCache::releaseAll() {
  // Failed entries have no id to release. Clearing forgets them as well, so a missing file is
  // tried and logged again at its next request; Texture copies handed out earlier now hold
  // released ids.
  for (auto& [path, t] : textures_)
    if (t.id) release(t.id);
  textures_.clear();
}

}  // namespace engine::ui
