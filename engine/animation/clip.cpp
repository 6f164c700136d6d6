/*
 * Reads a clip's JSON into keyed tracks and samples those tracks at a time in seconds. loadClip
 * passes each bone's lists through readKeys, which checks the keys one by one and goes on past a
 * bad one, so a single load can report several mistakes. The clip is handed out only if no fault
 * was added on the way. The sampling code relies on that: it expects sorted, non-empty keys and
 * checks neither. timeAt turns a normalized time into the seconds that rotationAt and positionAt
 * take.
 */
#include "engine/animation/clip.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/json_read.h"
#include "engine/scene/content.h"

namespace engine {

using anim_json::json;
using anim_json::Reader;

namespace {

// The index of the last key at or before t (keys sorted, t inside their span).
template <class K>
std::size_t keyBefore(const std::vector<K>& keys, float t) {
  // upper_bound finds the first key later than t, so the one before it is the answer: with keys at
  // 0, 0.5 and 1, t = 0.5 finds index 2 and returns 1. A t before the first key would wrap the
  // unsigned index, which the end checks in sample prevent.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const K& k) { return x < k.t; });
  return static_cast<std::size_t>(it - keys.begin()) - 1;
}

template <class K, class Mix>
auto sample(const std::vector<K>& keys, float t, Mix mix) {
  if (t <= keys.front().t) return keys.front().value;
  if (t >= keys.back().t) return keys.back().value;
  const std::size_t i = keyBefore(keys, t);
  const K& a = keys[i];
  const K& b = keys[i + 1];
  return mix(a.value, b.value, (t - a.t) / (b.t - a.t));
}

// Reads the key list at `path`; `value` fills one key's value from its object.
template <class K, class Value>
void readKeys(Reader& r, const json& list, const std::string& path, std::vector<K>& out, Value value) {
  if (!list.is_array() || list.empty()) {
    r.fail(path, "expected a non-empty list of keys");
    return;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = path + "/" + std::to_string(i);
    const json& k = list[i];
    if (!r.isObject(k, at)) continue;
    K key;
    if (!r.number(k, at, "t", key.t, true)) continue;
    if (key.t < 0) {
      r.fail(at + "/t", "a key time is 0 or more");
      continue;
    }
    // Compares with the last accepted key, not the previous list entry, so a rejected key does not
    // affect its successors. Equal times are refused too, which keeps the divisor in sample above
    // 0.
    if (!out.empty() && key.t <= out.back().t) {
      r.fail(at + "/t", "key times must increase (previous key at " + std::to_string(out.back().t) + ")");
      continue;
    }
    if (value(k, at, key)) out.push_back(key);
  }
}

}  // namespace

Quat BoneTrack::rotationAt(float t) const {
  return sample(rotation, t, [](const Quat& a, const Quat& b, float f) { return glm::slerp(a, b, f); });
}

Vec3 BoneTrack::positionAt(float t) const {
  return sample(position, t, [](const Vec3& a, const Vec3& b, float f) { return a + (b - a) * f; });
}

float Clip::timeAt(float normalizedTime, bool looping) const {
  // For a 2 s clip at 2.25 passes, looping gives 0.25 * 2 = 0.5 s and not looping gives 2 s. At
  // exactly 1 a looping clip is back at 0.
  if (normalizedTime <= 0) return 0;
  if (!looping) return std::min(normalizedTime, 1.0f) * length;
  return (normalizedTime - std::floor(normalizedTime)) * length;
}

std::shared_ptr<const Clip> loadClip(const std::filesystem::path& root, const std::string& relative,
                                     std::vector<std::string>& errors) {
  Reader r(Content::shownIn(root, relative), errors);
  const std::size_t before = r.errorCount();
  json j;
  if (!r.load(root / relative, j) || !r.isObject(j, "")) return nullptr;
  r.knownKeys(j, "", {"length", "loop", "bones"});

  auto clip = std::make_shared<Clip>();
  clip->path = relative;
  r.boolean(j, "", "loop", clip->loop);
  // A written length is checked as it stands, while a missing one is taken from the last key, so
  // the two cases must stay distinguishable.
  const bool hasLength = j.contains("length");
  r.number(j, "", "length", clip->length);

  float lastKey = 0;
  auto bones = j.find("bones");
  if (bones == j.end() || !bones->is_object() || bones->empty()) {
    r.fail("/bones", "expected an object of bone name to tracks, with at least one bone");
  } else {
    for (auto it = bones->begin(); it != bones->end(); ++it) {
      const std::string at = "/bones/" + it.key();
      if (!r.isObject(*it, at)) continue;
      r.knownKeys(*it, at, {"rotation", "position"});
      BoneTrack track;
      track.bone = it.key();
      if (auto rot = it->find("rotation"); rot != it->end())
        readKeys(r, *rot, at + "/rotation", track.rotation, [&](const json& k, const std::string& p, RotationKey& key) {
          r.knownKeys(k, p, {"t", "euler", "quat"});
          const bool e = k.contains("euler"), q = k.contains("quat");
          // Equal flags mean both forms or neither were given.
          if (e == q) {
            r.fail(p, "a rotation key has either \"euler\" (degrees) or \"quat\" ([w, x, y, z])");
            return false;
          }
          float v[4];
          if (e) {
            if (!r.numbers(k["euler"], p + "/euler", 3, v)) return false;
            key.value = Quat(glm::radians(Vec3(v[0], v[1], v[2])));
            return true;
          }
          if (!r.numbers(k["quat"], p + "/quat", 4, v)) return false;
          Quat q4(v[0], v[1], v[2], v[3]);
          // A quaternion this short has no usable direction. Others need not have unit length in
          // the file: [2, 0, 0, 0] is stored as [1, 0, 0, 0].
          if (glm::length(q4) < 1e-6f) {
            r.fail(p + "/quat", "a rotation cannot be all zeros");
            return false;
          }
          key.value = glm::normalize(q4);
          return true;
        });
      if (auto pos = it->find("position"); pos != it->end())
        readKeys(r, *pos, at + "/position", track.position, [&](const json& k, const std::string& p, PositionKey& key) {
          r.knownKeys(k, p, {"t", "v"});
          if (!k.contains("v")) {
            r.fail(p + "/v", "missing (a position, a list of 3 numbers)");
            return false;
          }
          // Writes three floats starting at x, which relies on Vec3 holding x, y and z side by
          // side.
          return r.numbers(k["v"], p + "/v", 3, &key.value.x);
        });
      // Dropping a track without keys keeps sample's precondition. The message is only for a bone
      // that has neither list; a list that yielded no keys was reported while it was read.
      if (track.rotation.empty() && track.position.empty()) {
        if (!it->contains("rotation") && !it->contains("position")) r.fail(at, "a bone needs \"rotation\" or \"position\" keys");
        continue;
      }
      if (!track.rotation.empty()) lastKey = std::max(lastKey, track.rotation.back().t);
      if (!track.position.empty()) lastKey = std::max(lastKey, track.position.back().t);
      clip->tracks.push_back(std::move(track));
    }
  }
  if (!hasLength) clip->length = lastKey;
  if (clip->length <= 0) {
    r.fail("/length", hasLength ? "a clip's length is more than 0 seconds"
                                : "missing, and the last key is at 0 (give the length in seconds)");
  } else if (lastKey > clip->length + 1e-6f) {
    r.fail("/length", "the last key (at " + std::to_string(lastKey) + " s) lies past the length");
  }
  if (r.errorCount() != before) return nullptr;
  return clip;
}

}  // namespace engine
