#pragma once
// A clip: keyframed local rotations and positions of named bones. Authored as JSON
// under content/ (our rigs are built from primitive shapes, so clips are written by
// hand):
//   {"length": 1.0, "loop": true,
//    "bones": {"Arm.L": {"rotation": [{"t": 0, "euler": [0, 0, 0]}, {"t": 0.5, "quat": [w, x, y, z]}],
//                        "position": [{"t": 0, "v": [0, 1.2, 0]}]}}}
// Times are seconds from the clip's start, strictly increasing per track. Euler angles are
// degrees (x pitch, y yaw, z roll) like scene rotations. Rotations interpolate along the
// shorter arc, so keys more than 180 degrees apart need a key in between.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/types.h"

namespace engine {

struct RotationKey {
  float t = 0;
  Quat value{1, 0, 0, 0};
};
struct PositionKey {
  float t = 0;
  Vec3 value{0, 0, 0};
};

struct BoneTrack {
  std::string bone;  // a descendant's name, or a path of names ("Hips/Spine")
  std::vector<RotationKey> rotation;
  std::vector<PositionKey> position;

  // At `t` seconds; holds the first and last keys outside them. Tracks are never empty
  // where these are called.
  Quat rotationAt(float t) const;
  Vec3 positionAt(float t) const;
};

struct Clip {
  std::string path;  // relative to content/
  float length = 0;  // seconds, > 0
  bool loop = false;
  std::vector<BoneTrack> tracks;

  // The clip time of a state's normalized time: wraps when looping, else holds the end.
  float timeAt(float normalizedTime, bool looping) const;
};

// Loads content/<relative>; null with messages ("content/<relative>: /bones/Arm/rotation/2/t: ...").
std::shared_ptr<const Clip> loadClip(const std::filesystem::path& contentRoot, const std::string& relative,
                                     std::vector<std::string>& errors);

}  // namespace engine
