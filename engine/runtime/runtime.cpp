#include "engine/runtime/runtime.h"

#include "engine/input/input_file.h"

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
  // The content's own settings file broken stops the game (its faults are logged by the
  // load); none at all is allowed. The player's config broken only warns.
  if (!settings_.load(o.contentDir / "settings.json", o.userConfig.empty() ? Settings::userConfigPath() : o.userConfig) &&
      !settings_.contentMissing())
    startupErrors_.insert(startupErrors_.end(), settings_.faults().begin(), settings_.faults().end());
  startupWarnings_ = settings_.userFaults();
  settings_.declare("appVersion", SettingKind::Decimal);  // compared with the published one
  app_.version = settings_.get("appVersion");
  loadInput(o);
  prefs_ = std::make_unique<Prefs>(log_, o.dataDir.empty() ? Prefs::defaultDirectory() : o.dataDir);
}

// Bindings from content/input.json (a content fault, like a broken scene list), then the
// player's own rebinding, which only overrides what it names.
void Runtime::seedRun(std::uint64_t seed) {
  world_.random().reseed(seed);
  log_.write("seed: " + std::to_string(seed));
}

void Runtime::loadInput(const RuntimeOptions& o) {
  std::error_code ec;
  const auto file = o.contentDir / "input.json";
  if (std::filesystem::exists(file, ec)) {
    std::vector<std::string> errors;
    if (!loadInputContent(file, input_, errors)) {
      for (auto& e : errors) log_.write(e);
      startupErrors_.insert(startupErrors_.end(), errors.begin(), errors.end());
    }
  }
  const auto user = o.userConfig.empty() ? userInputPath() : o.userConfig.parent_path() / "input.json";
  for (auto& m : loadUserInput(user, input_)) {
    log_.write("input: " + m);
    startupWarnings_.push_back("input: " + m);
  }
}

Runtime::~Runtime() {
  world_.destroyAll();  // destroy hooks still see every service
  // An orderly quit keeps what was written since the last save.
  if (prefs_ && prefs_->dirty()) prefs_->save();
  services_.clear();
}

void Runtime::setAppPaused(bool paused) {
  for (auto& s : services_) s->appPaused(paused);
  world_.appPause(paused);
}

void Runtime::enteringBackground() {
  const bool saved = !prefs_ || !prefs_->dirty() || prefs_->save();
  log_.write(saved ? "app: going to the background; progress saved"
                   : "app: going to the background; the progress could not be saved (see above)");
}

void Runtime::lowMemory() {
  for (auto& s : services_) s->lowMemory();
  log_.write("app: low memory; rebuildable caches dropped");
}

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
