#pragma once
// The content/ folder: project settings, scenes and templates. Scenes are prepared
// (parsed, checked, built as detached objects) in one step that may run off the main
// thread; a scene with any fault is refused whole.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/scene/project.h"

namespace engine {

class Log;
class Registry;
class World;

struct PreparedScene {
  std::string name;
  int index = -1;
  std::vector<std::unique_ptr<SceneObject>> objects;
  std::vector<SceneObject*> roots;
};

class Content {
 public:
  // Limits a real scene never reaches; past them a file is refused, not built.
  static constexpr int kMaxNesting = 64;               // objects inside objects, through templates
  static constexpr std::size_t kMaxObjects = 200'000;  // objects one file makes, template copies included

  Content(Log& log, const Registry& registry);
  ~Content();

  // Opens a content folder and reads its project.json.
  bool open(const std::filesystem::path& root, std::vector<std::string>& errors);

  const std::filesystem::path& root() const { return root_; }
  const Project& project() const { return project_; }
  const Registry& registry() const { return registry_; }
  Log& log() const { return log_; }
  // How messages name a content file: where it really is, relative to the working folder
  // when below it ("content/scenes/env.json"), else as the folder was given
  // ("/tmp/mine/scenes/env.json" under --content /tmp/mine).
  std::string shown(std::string_view relative) const { return shownRoot_ + std::string(relative); }
  // The same for a content folder known only by its path, and for any file.
  static std::string shownIn(const std::filesystem::path& root, std::string_view relative);
  static std::string display(const std::filesystem::path& file);
  // project.json was read as an object, faults inside it or not: the other files can be
  // checked against what it names.
  bool isOpen() const { return open_; }
  bool exists(std::string_view relative) const;
  // Where a content file is: under the content folder, else under a folder of files made
  // at build time (generated sounds); empty when in neither.
  std::filesystem::path resolve(std::string_view relative) const;
  void setGeneratedRoot(const std::filesystem::path& dir) { generatedRoot_ = dir; }
  static std::string sceneFile(std::string_view name) { return "scenes/" + std::string(name) + ".json"; }

  // By name (listed or not) or by list index. Progress runs from 0 to 1 as objects are built.
  std::unique_ptr<PreparedScene> prepareScene(std::string_view name, std::vector<std::string>& errors,
                                              const std::function<void(float)>& progress = {});
  std::unique_ptr<PreparedScene> prepareScene(int index, std::vector<std::string>& errors);

  // Loaded and checked once; shared by every reference. Safe from any thread.
  std::shared_ptr<const TemplateData> loadTemplate(const std::string& relative, std::vector<std::string>& errors);

  // How --validate checks files of a kind other modules read (controllers, clips,
  // models): by the end of the file name, e.g. ".controller.json".
  using AssetCheck = std::function<void(const std::string& relative, std::vector<std::string>& errors)>;
  void addAssetCheck(std::string suffix, AssetCheck check) { checks_.emplace_back(std::move(suffix), std::move(check)); }
  // Checks other modules make on a template's or scene's built objects (a model's bones
  // are below its renderer). Their faults refuse the file as its own faults do.
  // A check sees the file's top-level objects together.
  using ObjectCheck = std::function<void(const std::vector<SceneObject*>& roots, const std::string& shownFile,
                                         std::vector<std::string>& errors)>;
  void addObjectCheck(ObjectCheck check) { objectChecks_.push_back(std::move(check)); }
  // The same, made by validateAll only and not when a scene is loaded: that a file agrees
  // with what it was generated from (a copy edited for a test still plays).
  void addValidateCheck(ObjectCheck check) { validateChecks_.push_back(std::move(check)); }
  // The same for one file by its path, e.g. "navigation.json" (also in the top folder).
  void addFileCheck(std::string relative, AssetCheck check) { fileChecks_.emplace_back(std::move(relative), std::move(check)); }

  // Every file under content/: scenes, files and asset kinds with a check, and every other
  // JSON file below the top folder as a template (project, settings and input in the top
  // folder are read at start-up, and their faults are the runtime's start-up errors).
  // Beyond each file on its own: a tag, layer, object name or method that a field names
  // (see RefResolver::named) must be carried by some object of the content or offered by
  // some component type; otherwise the file and field naming it are a fault.
  bool validateAll(std::vector<std::string>& errors);

  // What the decoded files carry and name; kept as files are read, on any thread.
  enum class Carried { Tag, Layer, Object };
  void noteCarried(Carried kind, const std::string& value);
  void noteNamed(int kind, const std::string& value, const std::string& where);

 private:
  void checkNames(std::vector<std::string>& errors);

  void listFiles(std::vector<std::string>& files, std::vector<std::string>& errors) const;
  Log& log_;
  const Registry& registry_;
  std::filesystem::path root_;
  std::string shownRoot_ = "content/";
  bool open_ = false;
  std::filesystem::path generatedRoot_;
  Project project_;
  std::recursive_mutex templatesMutex_;
  std::map<std::string, std::shared_ptr<TemplateData>, std::less<>> templates_;
  std::vector<std::pair<std::string, AssetCheck>> checks_, fileChecks_;
  std::mutex namesMutex_;
  std::set<std::pair<int, std::string>> carried_;
  std::set<std::tuple<int, std::string, std::string>> named_;  // kind, value, where
  std::vector<ObjectCheck> objectChecks_, validateChecks_;
  bool validating_ = false;  // inside validateAll, which runs on one thread
  void checkObjects(const std::vector<SceneObject*>& roots, const std::string& shownFile,
                    std::vector<std::string>& errors) const;
};

}  // namespace engine
