#pragma once
// Loads scenes by name or list index, replacing the current one at the end of the
// frame (objects kept across loads stay). A background load parses and builds the
// scene on a worker thread; the switch itself always happens on the main thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/scene/content.h"

namespace engine {

class Log;
class World;

class AsyncLoad {
 public:
  ~AsyncLoad();
  // 0..1; holds at 0.9 while the activation is held, 1 once the scene is in.
  float progress() const;
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  bool allowActivation() const { return allow_; }
  void setAllowActivation(bool allow) { allow_ = allow; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  std::string name_;
  std::thread worker_;
  std::atomic<float> prepared_{0};  // preparation progress, 0..1
  std::atomic<bool> ready_{false};  // the worker has finished
  std::atomic<bool> allow_{true};
  bool done_ = false;
  bool failed_ = false;
  std::unique_ptr<PreparedScene> scene_;  // set by the worker before ready_
  std::vector<std::string> errors_;
};

class SceneManager {
 public:
  SceneManager(World& world, Content& content, Log& log);
  ~SceneManager();

  // Takes effect at the end of this frame. A scene with faults is refused (logged) and
  // the current one stays.
  void load(std::string_view name);
  void load(int index);
  // Loads and switches at once (start-up, tests). Returns false when refused.
  bool loadNow(std::string_view name);
  bool loadNow(int index);
  std::shared_ptr<AsyncLoad> loadAsync(std::string_view name);

  // True while a released background load switches in (during its unload and loaded
  // hooks), so services can move slow per-scene work off that frame.
  bool backgroundSwitch() const { return backgroundSwitch_; }

  int currentIndex() const { return currentIndex_; }
  const std::string& currentName() const { return currentName_; }
  bool switchPending() const;

  // Called around a switch, so services can drop and rebuild per-scene state.
  void onUnload(std::function<void()> fn) { unloadHooks_.push_back(std::move(fn)); }
  void onLoaded(std::function<void(const std::string&)> fn) { loadedHooks_.push_back(std::move(fn)); }

  // Runtime side, at the end of every frame.
  void endOfFrame();

 private:
  bool activate(std::unique_ptr<PreparedScene> scene);
  void refuse(const std::string& what, const std::vector<std::string>& errors);

  World& world_;
  Content& content_;
  Log& log_;
  int currentIndex_ = -1;
  bool backgroundSwitch_ = false;
  std::string currentName_;
  std::optional<std::string> pendingName_;
  std::optional<int> pendingIndex_;
  std::vector<std::shared_ptr<AsyncLoad>> async_;
  std::vector<std::function<void()>> unloadHooks_;
  std::vector<std::function<void(const std::string&)>> loadedHooks_;
};

}  // namespace engine
