#include "engine/runtime/runtime.h"

namespace engine {

Runtime::Runtime(const Registry& registry, const RuntimeOptions& o)
    : world_(log_, time_),
      registry_(registry),
      content_(log_, registry),
      scenes_(world_, content_, log_),
      settings_(log_),
      app_(log_) {
  log_.setEcho(o.echoLog);
  if (!o.logFile.empty()) log_.openFile(o.logFile);
  world_.setRuntime(this);
  content_.open(o.contentDir, startupErrors_);
  content_.setGeneratedRoot(o.generatedDir);
  for (auto& e : startupErrors_) log_.write(e);
  settings_.load(o.contentDir / "settings.json", o.userConfig.empty() ? Settings::userConfigPath() : o.userConfig);
  app_.version = settings_.get("appVersion");
  prefs_ = std::make_unique<Prefs>(log_, o.dataDir.empty() ? Prefs::defaultDirectory() : o.dataDir);
}

Runtime::~Runtime() {
  world_.destroyAll();  // destroy hooks still see every service
  // An orderly quit keeps what was written since the last save.
  if (prefs_ && prefs_->dirty()) prefs_->save();
  services_.clear();
}

void Runtime::setAppPaused(bool paused) { world_.appPause(paused); }

void Runtime::frame(double step) {
  time_.beginFrame(step);
  input_.beginFrame();
  for (auto& s : services_) s->beginFrame();

  world_.runStarts();
  while (time_.takeFixedStep()) {
    time_.setInFixedStep(true);
    world_.fixedStep();
    for (auto& s : services_) s->physicsStep(Time::kFixedStep);
    time_.setInFixedStep(false);
  }
  world_.runStarts();
  world_.update();
  world_.runSequences();
  for (auto& s : services_) s->animate(time_.deltaTime());
  world_.lateUpdate();
  for (auto& s : services_) s->particles(time_.deltaTime());
  for (auto& s : services_) s->render();
  world_.interfacePass();
  for (auto& s : services_) s->endFrame();

  world_.endOfFrame();
  scenes_.endOfFrame();
}

}  // namespace engine
