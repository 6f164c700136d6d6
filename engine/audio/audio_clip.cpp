/*
 * Turns a .wav or .ogg file into an AudioClip by one of two routes. For a device, SDL_mixer
 * decodes the file and the length is worked out from the converted samples; otherwise SDL or
 * stb_vorbis opens the file just to learn its length. Either way the duration is a count of whole
 * sample frames divided by a sample rate. Faults travel back as text, and loadAudioClip() puts the
 * file's shown name in front of them.
 */
#include "engine/audio/audio_clip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>

#define STB_VORBIS_HEADER_ONLY  // the decoder itself is in libstb
#include <stb_vorbis.h>

#include "engine/scene/content.h"

namespace engine {

// The clip owns its chunk, which is why it cannot be copied: two clips with one chunk would free
// it twice.
AudioClip::~AudioClip() {
  if (chunk_) Mix_FreeChunk(chunk_);
}

namespace {

std::string lowerExtension(const std::filesystem::path& p) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

// Bytes that one sample for each channel takes together: 16-bit stereo gives 16 / 8 * 2 = 4.
int bytesPerFrame(Uint16 format, int channels) { return SDL_AUDIO_BITSIZE(format) / 8 * channels; }

// The length of a WAV without a device: SDL decodes every encoding it knows, which also
// checks the file the way the device path would.
bool wavLength(const std::filesystem::path& file, double& seconds, std::string& fault) {
  SDL_AudioSpec layout{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.c_str(), &layout, &buffer, &length)) {
    fault = SDL_GetError();
    return false;
  }
  // The samples are not needed here; `layout` and `length` are separate copies and stay valid
  // after the buffer is freed.
  SDL_FreeWAV(buffer);
  const int frame = bytesPerFrame(layout.format, layout.channels);
  if (frame <= 0 || layout.freq <= 0) {
    fault = "unusable sample format";
    return false;
  }
  // The integer division drops a partial last frame: 176402 bytes at 4 per frame are 44100 frames,
  // exactly 1 s at 44100 Hz.
  seconds = static_cast<double>(length / frame) / layout.freq;
  return true;
}

bool oggLength(const std::filesystem::path& file, double& seconds, std::string& fault) {
  int err = 0;
  stb_vorbis* v = stb_vorbis_open_filename(file.c_str(), &err, nullptr);
  if (!v) {
    fault = "not a readable Ogg Vorbis file (decoder error " + std::to_string(err) + ")";
    return false;
  }
  // Both values are read before the decoder is closed, because `v` is gone afterwards.
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  const unsigned frames = stb_vorbis_stream_length_in_samples(v);
  stb_vorbis_close(v);
  if (info.sample_rate == 0) {
    fault = "no sample rate in the stream";
    return false;
  }
  seconds = static_cast<double>(frames) / info.sample_rate;
  return true;
}

}  // namespace

std::shared_ptr<AudioClip> loadAudioClip(const std::filesystem::path& file, const std::string& relative,
                                         bool forDevice, std::string& error) {
  const std::string shown = Content::display(file);
  const std::string ext = lowerExtension(file);
  if (ext != ".wav" && ext != ".ogg") {
    error = shown + ": unsupported sound format '" + ext + "' (use .wav or .ogg)";
    return nullptr;
  }
  std::string fault;
  if (forDevice) {
    // Despite its name, Mix_LoadWAV also reads Ogg files, so both extensions share this call.
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) {
      error = shown + ": cannot load sound: " + Mix_GetError();
      return nullptr;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // Asks for what the mixer really opened with, which may differ from what was requested; the
    // chunk's byte count makes sense only in that format.
    Mix_QuerySpec(&freq, &format, &channels);
    const int frame = bytesPerFrame(format, channels);
    // The chunk holds the samples already converted to the device's format.
    const double seconds = frame > 0 && freq > 0 ? static_cast<double>(chunk->alen / frame) / freq : 0.0;
    return std::make_shared<AudioClip>(relative, seconds, chunk);
  }
  double seconds = 0;
  const bool ok = ext == ".wav" ? wavLength(file, seconds, fault) : oggLength(file, seconds, fault);
  if (!ok) {
    error = shown + ": cannot load sound: " + fault;
    return nullptr;
  }
  return std::make_shared<AudioClip>(relative, seconds);
}

}  // namespace engine
