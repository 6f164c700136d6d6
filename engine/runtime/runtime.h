#pragma once
// Owns the services and runs the frame, the same headless (tests, benchmarks,
// automation) and windowed.
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/app_services.h"
#include "engine/runtime/service.h"
#include "engine/scene/content.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_manager.h"
#include "engine/settings/settings.h"

namespace engine {

struct RuntimeOptions {
  std::filesystem::path contentDir;
  std::filesystem::path generatedDir;  // files made at build time (sounds); may be empty
  std::filesystem::path dataDir;     // empty: the user's data directory
  std::filesystem::path userConfig;  // empty: the user's config file
  bool echoLog = true;
  std::string logFile;
};

class Runtime {
 public:
  Runtime(const Registry& registry, const RuntimeOptions& options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // False when the content folder or its project file could not be read.
  bool ok() const { return startupErrors_.empty(); }
  const std::vector<std::string>& startupErrors() const { return startupErrors_; }
  // What was wrong with the player's own files (config, rebinding); the game went on.
  const std::vector<std::string>& startupWarnings() const { return startupWarnings_; }

  Log& log() { return log_; }
  Time& time() { return time_; }
  World& world() { return world_; }
  Content& content() { return content_; }
  SceneManager& scenes() { return scenes_; }
  Prefs& prefs() { return *prefs_; }
  Settings& settings() { return settings_; }
  Input& input() { return input_; }
  AppServices& app() { return app_; }
  const Registry& registry() const { return registry_; }

  // One frame of `step` unscaled seconds:
  //   input → starts → fixed steps (hooks, physics) → starts → update → sequences →
  //   animation → late update → particles → render and interface → end of frame
  //   (deferred destruction, then a pending scene switch).
  void frame(double step);

  void addService(std::unique_ptr<Service> s) { services_.push_back(std::move(s)); }
  template <class T>
  T* service() const {
    for (auto& s : services_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // Starts the run's randomness over from `seed` (the world's stream and every fork made
  // after) and logs "seed: N", so any run can be played again. A session that must not
  // depend on what ran before it restarts from runSeed().
  void seedRun(std::uint64_t seed);
  std::uint64_t runSeed() const { return world_.random().seed(); }

  // Focus lost / regained on the device.
  void setAppPaused(bool paused);
  // The system is about to send the app to the background (a phone may then end it
  // without warning): what is unsaved reaches the disk now. The pause comes through
  // setAppPaused.
  void enteringBackground();
  // The system asks for memory back: services drop their rebuildable caches.
  void lowMemory();

 private:
  void loadInput(const RuntimeOptions& o);

  Log log_;
  Time time_;
  World world_;
  const Registry& registry_;
  Content content_;
  SceneManager scenes_;
  Settings settings_;
  std::unique_ptr<Prefs> prefs_;
  Input input_;
  AppServices app_;
  std::vector<std::unique_ptr<Service>> services_;
  std::vector<std::string> startupErrors_, startupWarnings_;
};

}  // namespace engine
