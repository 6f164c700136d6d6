#include "engine/animation/animation_service.h"

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/core/log.h"

namespace engine {

AnimationService::AnimationService() = default;
AnimationService::~AnimationService() {
  // The runtime destroys its world first; should an animator still outlive the service,
  // it must not reach back into it.
  for (Animator* a : live_)
    if (a) a->service_ = nullptr;
}

void AnimationService::animate(float dt) {
  stepping_ = true;
  // Animators enabled during the step wait for the next frame.
  const std::size_t n = live_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Animator* a = live_[i]; a && a->started()) a->step(dt);
  stepping_ = false;
  live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
}

void AnimationService::add(Animator& a) { live_.push_back(&a); }

void AnimationService::remove(Animator& a) {
  auto it = std::find(live_.begin(), live_.end(), &a);
  if (it == live_.end()) return;
  if (stepping_) *it = nullptr;
  else live_.erase(it);
}

std::size_t AnimationService::liveAnimators() const {
  return static_cast<std::size_t>(std::count_if(live_.begin(), live_.end(), [](Animator* a) { return a != nullptr; }));
}

std::shared_ptr<const ControllerAsset> AnimationService::controller(const std::filesystem::path& root,
                                                                    const std::string& relative, Log& log) {
  if (auto it = controllers_.find(relative); it != controllers_.end()) return it->second;
  // A broken clip's faults are repeated for every controller that names it.
  ClipSource clips = [&](const std::string& rel, std::vector<std::string>& errors) -> std::shared_ptr<const Clip> {
    if (auto it = clips_.find(rel); it != clips_.end()) {
      if (!it->second) {
        auto& e = clipErrors_[rel];
        errors.insert(errors.end(), e.begin(), e.end());
      }
      return it->second;
    }
    std::vector<std::string> mine;
    auto clip = loadClip(root, rel, mine);
    clips_[rel] = clip;
    if (!clip) clipErrors_[rel] = mine;
    errors.insert(errors.end(), mine.begin(), mine.end());
    return clip;
  };
  std::vector<std::string> errors;
  auto asset = loadController(root, relative, clips, errors);
  for (auto& e : errors) log.write(e);
  controllers_[relative] = asset;
  return asset;
}

}  // namespace engine
