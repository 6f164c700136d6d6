#pragma once
// Steps every live Animator once per frame with the frame's game time, and keeps the
// controller assets (and their clips), each loaded once per runtime and shared.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/controller.h"
#include "engine/runtime/service.h"

namespace engine {

class Animator;
class Log;

class AnimationService : public Service {
 public:
  AnimationService();
  ~AnimationService() override;

  void animate(float dt) override;

  // content/<relative> under `contentRoot`, loaded at the first request. A missing or
  // broken controller writes its faults to `log` once and reads as null from then on.
  std::shared_ptr<const ControllerAsset> controller(const std::filesystem::path& contentRoot,
                                                    const std::string& relative, Log& log);

  std::size_t liveAnimators() const;

 private:
  friend class Animator;
  void add(Animator& a);
  void remove(Animator& a);

  std::vector<Animator*> live_;  // null slots left by removals during a step are compacted after it
  bool stepping_ = false;
  std::map<std::string, std::shared_ptr<const ControllerAsset>, std::less<>> controllers_;
  std::map<std::string, std::shared_ptr<const Clip>, std::less<>> clips_;
  std::map<std::string, std::vector<std::string>, std::less<>> clipErrors_;
};

}  // namespace engine
