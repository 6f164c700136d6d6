#pragma once
// A sound file (.wav or .ogg under the content folders), loaded once per path and shared
// by every source that plays it. With a sound device the samples are decoded into the
// device's format; with the null mixer only the length is read, so a broken file is
// still reported and durations are the same either way.
#include <filesystem>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace engine {

class AudioClip {
 public:
  AudioClip(std::string path, double duration, Mix_Chunk* chunk = nullptr)
      : path_(std::move(path)), duration_(duration), chunk_(chunk) {}
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& path() const { return path_; }  // content-relative, as scenes name it
  double duration() const { return duration_; }      // seconds of playback
  Mix_Chunk* chunk() const { return chunk_; }        // null with the null mixer

 private:
  std::string path_;
  double duration_;
  Mix_Chunk* chunk_;
};

// Reads `file`. `relative` is the content path (kept on the clip and named in messages).
// `forDevice`: decode with the open mixer; otherwise read the length only. On failure
// returns null and sets `error` to a line naming the file and the fault.
std::shared_ptr<AudioClip> loadAudioClip(const std::filesystem::path& file, const std::string& relative,
                                         bool forDevice, std::string& error);

}  // namespace engine
