/*
 * Replaces the world's scene, at once through loadNow or at the end of the frame. load only notes
 * a request and loadAsync prepares a scene on a worker thread; endOfFrame picks up both, and every
 * switch runs through activate. The worker fills the scene and the errors and then sets ready_;
 * endOfFrame reads them only after seeing that flag and joining the thread.
 */
#include "engine/scene/scene_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

AsyncLoad::~AsyncLoad() {
  // Destroying a thread that is still joinable would end the program.
  if (worker_.joinable()) worker_.join();
}

// 0.9 means the scene is ready to switch in, so it waits for the worker's hand-over.
float AsyncLoad::progress() const {
  if (done_) return 1.0f;
  if (ready_) return 0.9f;
  // Capped below 0.9, so a fully prepared scene (0.9 * 1.0) still shows 0.89 until ready_ is set.
  return std::min(0.89f, 0.9f * prepared_.load());
}

SceneManager::SceneManager(World& world, Content& content, Log& log) : world_(world), content_(content), log_(log) {}

SceneManager::~SceneManager() {
  // The workers use content_ through this manager, and callers may hold the handles longer than
  // the manager lives.
  for (auto& a : async_)
    if (a->worker_.joinable()) a->worker_.join();
}

void SceneManager::load(std::string_view name) {
  // The latest request wins: setting a name drops a waiting index, and the other way round.
  pendingName_ = std::string(name);
  pendingIndex_.reset();
}

void SceneManager::load(int index) {
  pendingIndex_ = index;
  pendingName_.reset();
}

bool SceneManager::switchPending() const {
  if (pendingName_ || pendingIndex_) return true;
  for (auto& a : async_)
    if (!a->done_) return true;
  return false;
}

void SceneManager::refuse(const std::string& what, const std::vector<std::string>& errors) {
  log_.write("scene " + what + " refused (" + std::to_string(errors.size()) + " fault" +
             (errors.size() == 1 ? "" : "s") + "); the current scene stays:");
  for (auto& e : errors) log_.write("  " + e);
}

bool SceneManager::loadNow(std::string_view name) {
  std::vector<std::string> errors;
  auto scene = content_.prepareScene(name, errors);
  if (!scene) {
    refuse("'" + std::string(name) + "'", errors);
    return false;
  }
  return activate(std::move(scene));
}

bool SceneManager::loadNow(int index) {
  std::vector<std::string> errors;
  auto scene = content_.prepareScene(index, errors);
  if (!scene) {
    refuse("index " + std::to_string(index), errors);
    return false;
  }
  return activate(std::move(scene));
}

bool SceneManager::activate(std::unique_ptr<PreparedScene> scene) {
  // These hooks run while the old scene's objects still exist.
  for (auto& h : unloadHooks_) h();
  world_.clearScene();
  world_.time().startScene();  // a hit-stop belongs to the fight it froze, not the next scene
  currentName_ = scene->name;
  currentIndex_ = scene->index;
  world_.adopt(std::move(scene->objects), scene->roots);
  for (auto& h : loadedHooks_) h(currentName_);
  return true;
}

std::shared_ptr<AsyncLoad> SceneManager::loadAsync(std::string_view name) {
  auto a = std::make_shared<AsyncLoad>();
  a->name_ = std::string(name);
  AsyncLoad* raw = a.get();
  // Captures a plain pointer: a shared one could make the worker the last owner, joining itself in
  // the destructor.
  a->worker_ = std::thread([this, raw] {
    auto scene = content_.prepareScene(raw->name_, raw->errors_, [raw](float p) { raw->prepared_ = p; });
    raw->scene_ = std::move(scene);
    raw->ready_ = true;
  });
  async_.push_back(a);
  return a;
}

void SceneManager::endOfFrame() {
  // One switch per frame: a released background load first, then a plain load.
  bool switched = false;
  for (auto& a : async_) {
    if (a->done_ || !a->ready_) continue;
    if (a->worker_.joinable()) a->worker_.join();
    // Comes before the allow_ test, so a failed load is reported even while its activation is
    // held.
    if (!a->scene_) {
      a->done_ = true;
      a->failed_ = true;
      refuse("'" + a->name_ + "' (background load)", a->errors_);
      continue;
    }
    if (!a->allow_) continue;
    a->done_ = true;
    backgroundSwitch_ = true;
    activate(std::move(a->scene_));
    backgroundSwitch_ = false;
    switched = true;
    // Leave the loop at once: a hook may have called loadAsync and moved async_'s storage.
    break;
  }
  std::erase_if(async_, [](const std::shared_ptr<AsyncLoad>& a) { return a->done_; });
  if (switched) return;  // a plain load asked for meanwhile waits for the next frame's end

  if (pendingName_) {
    auto n = std::move(*pendingName_);
    // Cleared before loading, so a request made by a hook during the switch survives to the next
    // frame.
    pendingName_.reset();
    loadNow(n);
  } else if (pendingIndex_) {
    int i = *pendingIndex_;
    pendingIndex_.reset();
    loadNow(i);
  }
}

}  // namespace engine
