#include "engine/automation/script.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/input/keys.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/registry.h"
#include "engine/core/world.h"
#include "engine/scene/field_json.h"
#include "engine/scene/json_file.h"
#include "engine/ui/button.h"
#include "engine/ui/screen_controls.h"

namespace engine {

using nlohmann::json;

namespace {

// By name, an active object first: a scene may keep an inactive copy of the same name.
// Every step and every reference finds objects this way.
SceneObject* findActiveFirst(World& world, const std::string& name) {
  SceneObject* o = world.find(name);
  return o ? o : world.find(name, true);
}

// References in a "set" step name objects; components are "Object/Type" or an object.
class NameResolver final : public RefResolver {
 public:
  NameResolver(World& w, Content& c) : world_(w), content_(c) {}
  SceneObject* object(const json& v, std::string& error) override {
    if (!v.is_string()) {
      error = "a reference is an object name";
      return nullptr;
    }
    SceneObject* o = findActiveFirst(world_, v.get<std::string>());
    if (!o) error = "no object named '" + v.get<std::string>() + "'";
    return o;
  }
  Component* component(const json& v, const ValueType& type, std::string& error) override {
    SceneObject* o = object(v, error);
    if (!o) return nullptr;
    // The whole string was taken as the object's name; which component is meant comes from the
    // type the field refers to, and the first match on the object is used.
    Component* c = type.firstOn(*o);
    if (!c) error = "'" + o->name() + "' has no " + type.refTarget()->displayName();
    return c;
  }
  std::shared_ptr<const TemplateData> templ(const std::string& path, std::string& error) override {
    std::vector<std::string> errs;
    auto t = content_.loadTemplate(path, errs);
    // The caller has room for one message, so the first of the loader's is passed on, with a
    // general one for a null result that came without any.
    if (!t) error = errs.empty() ? "template '" + path + "' cannot be used" : errs.front();
    return t;
  }
  bool assetExists(const std::string& path) override { return content_.exists(path); }
  const Project* project() override { return &content_.project(); }

 private:
  World& world_;
  Content& content_;
};

// Every kind of step, with the members it takes beside its own. A step has exactly one
// kind: a second one would silently not run.
struct StepKind {
  std::string_view name;
  std::vector<std::string_view> extras;
};

const std::vector<StepKind>& stepKinds() {
  static const std::vector<StepKind> kinds = {
      {"load", {}},  {"wait", {}},   {"frames", {}}, {"until", {"max", "maxReal"}}, {"waitReal", {}}, {"press", {}},
      {"hold", {"for"}}, {"axis", {"value", "for"}}, {"button", {}},     {"click", {}},
      {"call", {}},  {"set", {}},    {"dump", {}},   {"screenshot", {}}, {"seed", {}}, {"pad", {"value", "for"}},
      {"add", {}},
  };
  return kinds;
}

// The step's kind, or null and why not.
const StepKind* kindOf(const json& s, std::string& why) {
  if (!s.is_object() || s.empty()) {
    why = "a step is an object such as {\"wait\": 1}";
    return nullptr;
  }
  const StepKind* found = nullptr;
  // Goes through the whole table even after a match, to catch a second kind: {"wait": 1, "press":
  // "a"} is refused instead of running just one of the two.
  for (auto& k : stepKinds()) {
    if (!s.contains(std::string(k.name))) continue;
    if (found) {
      why = "a step does one thing; this one has both \"" + std::string(found->name) + "\" and \"" +
            std::string(k.name) + "\" (nothing ran)";
      return nullptr;
    }
    found = &k;
  }
  if (!found) {
    why = "unknown step " + s.dump();
    return nullptr;
  }
  // What is left must be an extra of the kind found: "for" is accepted beside "hold" but refused
  // beside "wait", where it would have no effect.
  for (auto& [member, v] : s.items()) {
    if (member == found->name) continue;
    if (std::find(found->extras.begin(), found->extras.end(), member) == found->extras.end()) {
      why = "a \"" + std::string(found->name) + "\" step takes no \"" + member + "\" (nothing ran)";
      return nullptr;
    }
  }
  return found;
}

// A map's keys for a message: "'a', 'b'", or "none".
template <class Map>
std::string quotedKeys(const Map& map) {
  std::string out;
  for (auto& [name, value] : map) out += (out.empty() ? "'" : ", '") + name + "'";
  return out.empty() ? "none" : out;
}

// Where a screenshot step may write: a .png file, relative to the current folder, in a
// folder that exists, and nothing but a plain file (or nothing yet) at that path, so a
// script can never write through a link or over a folder or device.
std::filesystem::path screenshotFile(const std::string& text, std::string& why) {
  namespace fs = std::filesystem;
  const fs::path given(text);
  std::string ext = given.extension().string();
  // The extension is compared in lower case, so "shot.PNG" is accepted; the path itself keeps its
  // spelling.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!given.has_filename() || ext != ".png") {
    why = "screenshot '" + text + "': the file name must end in .png";
    return {};
  }
  std::error_code ec;
  const fs::path file = fs::absolute(given, ec);
  if (ec) {
    why = "screenshot '" + text + "': " + ec.message();
    return {};
  }
  // symlink_status looks at the link itself where status would follow it to its target. A path
  // with nothing there yet also sets `ec`, which is why only `st` is tested: it then reads as not
  // found and passes both checks.
  const fs::file_status st = fs::symlink_status(file, ec);
  if (fs::is_symlink(st)) {
    why = "screenshot '" + text + "' is a symbolic link; screenshots are written to plain files only";
    return {};
  }
  if (fs::exists(st) && !fs::is_regular_file(st)) {
    why = "screenshot '" + text + "' exists and is not a plain file";
    return {};
  }
  const fs::path folder = file.parent_path();
  // The folder has to exist already, since it is not created here. An error from the file system
  // counts as not being a folder.
  if (!fs::is_directory(folder, ec)) {
    why = "screenshot '" + text + "': " + folder.string() +
          (fs::exists(folder, ec) ? " is not a folder" : " does not exist");
    return {};
  }
  return file;
}

class Session {
 public:
  Session(Runtime& rt, const ScriptHost& host) : rt_(rt), host_(host), dt_(host.frameStep) {}

  ScriptResult run(const std::string& text) {
    ScriptResult r;
    json script;
    // parseJson returns an empty string on success. Otherwise its text continues the sentence "the
    // script is ...", with "refused: " put in when it does not already read that way.
    if (std::string why = parseJson(text, script); !why.empty()) {
      r.fatal = "the script is " + (why.starts_with("not valid JSON") ? why : "refused: " + why);
      return r;
    }
    if (!script.is_object() || !script.contains("steps") || !script["steps"].is_array()) {
      r.fatal = "a script is {\"steps\": [...]}";
      return r;
    }
    // Written as a negated range so that a NaN frame step, for which both comparisons are false,
    // is refused as well.
    if (!(dt_ >= kMinScriptFrameStep && dt_ <= kMaxScriptFrameStep)) {
      r.fatal = "the frame step " + json(dt_).dump() + " s is outside " + json(kMinScriptFrameStep).dump() + " to " +
                json(kMaxScriptFrameStep).dump() + " s";
      return r;
    }
    const json& steps = script["steps"];
    logCursor_ = 0;  // the first log dump holds the start-up lines too (prefs recovery …)
    startTime_ = rt_.time().time();
    std::size_t first = 0;
    std::string why;
    // A script that opens with a valid "load" chooses its own first scene, and any other gets
    // scene 0 before its steps. When the first step is faulty, `why` is not reported here: the
    // loop below reaches that step again and records the error once.
    const StepKind* firstKind = steps.empty() ? nullptr : kindOf(steps[0], why);
    if (firstKind && firstKind->name == "load") {
      step(0, steps[0]);
      first = 1;
    } else if (!rt_.scenes().loadNow(0)) {
      // A refused entry scene is recorded against step 0 but does not end the run; the steps still
      // get their turn.
      error(0, "the entry scene (index 0) was refused; see the log");
    }
    for (std::size_t i = first; i < steps.size(); ++i) {
      current_ = static_cast<int>(i);
      if (stopped()) break;
      step(current_, steps[i]);
    }
    // Tested through the stored reason, which also catches a stop noticed inside the last step,
    // after which the loop makes no further check. The dumps and errors gathered so far are still
    // returned.
    if (!stopReason_.empty()) {
      error(stopStep_, "the session was stopped before its end: " + stopReason_);
      r.stopped = true;
      r.fatal = stopReason_;
    } else {
      r.ran = true;
    }
    r.resultJson = json{{"dumps", dumps_}, {"errors", errors_}}.dump(2);
    return r;
  }

 private:
  void error(int step, const std::string& message) { errors_.push_back({{"step", step}, {"message", message}}); }

  // True once the host asked the session to end; no frame runs after that.
  bool stopped() {
    // The first reason given is kept and the host is not asked again, so a stop cannot be taken
    // back and `stopStep_` keeps the step during which it was noticed.
    if (stopReason_.empty() && host_.stopRequested) {
      stopReason_ = host_.stopRequested();
      stopStep_ = current_;
    }
    return !stopReason_.empty();
  }

  void frame() {
    if (stopped()) return;
    if (host_.frame) host_.frame(dt_);
    else rt_.frame(dt_);
    // Keys and buttons from "press" and "button" steps go up after the frame has run, so the game
    // sees them down for exactly one frame. Since those steps run no frame themselves, two in a
    // row are down together in the next one.
    for (int k : releaseKeys_) rt_.input().setKey(k, false);
    for (auto& b : releaseButtons_) rt_.input().setButton(b, false);
    releaseKeys_.clear();
    releaseButtons_.clear();
  }

  // Game seconds; while the game stands still (time scale 0, or held under a full-screen
  // ad) frames count by their own length, so a script never waits forever.
  void runFor(double seconds) {
    double elapsed = 0;
    // The tolerance absorbs rounding in the sum: ten steps of 0.1 add up to slightly less than 1,
    // and without it a wait of 1 s would run an eleventh frame.
    while (elapsed + 1e-9 < seconds && !stopped()) {
      const double before = rt_.time().time();
      // Read before the frame, because the frame may end the standstill; held() is read again
      // afterwards for a hold that began during it.
      const bool still = rt_.time().timeScale() == 0.0f || rt_.time().held();
      frame();
      const double advanced = rt_.time().time() - before;
      // Normally the game's own progress counts: if a frame step of 0.02 advances game time by
      // 0.01, a wait of 1 s takes 100 frames. Only a frame that stood still and advanced nothing
      // counts as `dt_`.
      elapsed += (still || rt_.time().held()) && advanced == 0 ? dt_ : advanced;
      // A game that has asked to quit ends the wait early, without an error.
      if (rt_.app().quitRequested()) return;
    }
  }

  bool number(const json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    // Durations must be finite and not negative. `out` has been written by now even when the
    // answer is false, so callers have to test the result before using it.
    return std::isfinite(out) && out >= 0;
  }

  // A wait, hold or limit longer than a day of game time would run until killed.
  static constexpr double kMaxStepSeconds = 24 * 60 * 60;
  bool tooLong(int i, const char* member, double secs, const char* clock = "game time") {
    if (secs <= kMaxStepSeconds) return false;
    error(i, std::string("\"") + member + "\" is at most 86400 s (a day of " + clock + "), not " + json(secs).dump());
    return true;
  }

  SceneObject* lookup(const std::string& name) { return findActiveFirst(rt_.world(), name); }

  SceneObject* findObject(int i, const json& v) {
    // Callers pass a null value when the member is absent, so a missing "object" and one of the
    // wrong type get the same message.
    if (!v.is_string()) {
      error(i, "\"object\" must be an object name");
      return nullptr;
    }
    auto name = v.get<std::string>();
    SceneObject* o = lookup(name);
    if (!o) error(i, "no object named '" + name + "'");
    return o;
  }

  Component* findComponent(int i, SceneObject& o, const json& v) {
    if (!v.is_string()) {
      error(i, "\"component\" must be a component type name");
      return nullptr;
    }
    auto name = v.get<std::string>();
    if (Component* c = componentNamed(o, name)) return c;
    error(i, "'" + o.name() + "' has no component '" + name + "'");
    return nullptr;
  }

  // A field, or a path into it: "objectives/2/maxScores"; why not, or "".
  static std::string fieldAt(Component& c, const std::string& path, const ValueType*& type, void*& at) {
    const TypeInfo* info = &c.type();
    void* self = info->self(&c);
    std::size_t pos = 0;
    type = nullptr;
    while (pos <= path.size()) {
      auto slash = path.find('/', pos);
      std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
      if (type && type->kind == FieldKind::List) {
        char* end = nullptr;
        unsigned long idx = std::strtoul(part.c_str(), &end, 10);
        if (part.empty() || *end || idx >= type->listSize(self))
          return "'" + part + "' is not an index of the list in '" + path + "'";
        self = type->listAt(self, idx);
        type = type->element;
      } else {
        if (type) {
          if (type->kind != FieldKind::Record) return "'" + path + "' goes into a value that has no fields";
          info = type->record();
        }
        const FieldInfo* f = info->findField(part);
        if (!f) return info->displayName() + " has no field '" + part + "'";
        self = f->access(self);
        type = f->type;
      }
      if (slash == std::string::npos) break;
      pos = slash + 1;
    }
    at = self;
    return {};
  }
  bool findField(int i, Component& c, const std::string& path, const ValueType*& type, void*& at) {
    std::string why = fieldAt(c, path, type, at);
    if (!why.empty()) error(i, why);
    return why.empty();
  }

  static Component* componentNamed(SceneObject& o, const std::string& name) {
    for (auto& c : o.components())
      if (c->type().name == name || c->type().cppName == name) return c.get();
    return nullptr;
  }

  // What an "until" step waits for: tested before every frame, and said when the limit
  // runs out. Objects and fields are looked up afresh each time: a scene load replaces them.
  struct Awaited {
    std::function<bool()> holds;
    // What did not happen, with `within` ("within 10 s") in place, and what is now.
    std::function<std::string(const std::string& within)> missed;
  };

  // Reads {"scene"|"active"|"inactive"|"log": "…"} or {"field": {…}}; false (with the
  // error said) when it is not one of them.
  bool awaited(int i, const json& u, Awaited& out) {
    static const char* shape =
        "\"until\" takes one of {\"scene\": \"name\"}, {\"active\": \"object\"}, {\"inactive\": \"object\"}, "
        "{\"log\": \"text\"} or {\"field\": {\"object\", \"component\", \"field\", \"value\" or \"atLeast\" / \"atMost\"}}";
    if (!u.is_object() || u.size() != 1) return error(i, shape), false;
    const std::string kind = u.begin().key();
    const json& v = u.begin().value();
    if (kind == "field") return awaitedField(i, v, out);
    if (!v.is_string() || (kind != "scene" && kind != "active" && kind != "inactive" && kind != "log"))
      return error(i, shape), false;
    const std::string want = v.get<std::string>();
    if (kind == "scene") {
      out.holds = [this, want] { return rt_.scenes().currentName() == want; };
      out.missed = [this, want](const std::string& within) {
        return "scene '" + want + "' not reached " + within + " (current: '" + rt_.scenes().currentName() + "')";
      };
    } else if (kind == "active" || kind == "inactive") {
      const bool active = kind == "active";
      out.holds = [this, want, active] {
        SceneObject* o = lookup(want);
        return o ? o->activeInHierarchy() == active : !active;
      };
      out.missed = [this, want, active](const std::string& within) {
        SceneObject* o = lookup(want);
        return "object '" + want + "' " + (active ? "not active " : "still active, not inactive ") + within +
               (o ? std::string() : " (there is no object of that name)");
      };
    } else {
      // Lines after the one the last log wait matched: a line logged during an earlier
      // step still counts, and one line never ends two waits.
      // Each frame reads only the lines it has not read yet.
      out.holds = [this, want, read = untilLogCursor_]() mutable {
        if (read > rt_.log().size()) read = 0;  // the console cleared it
        const auto lines = rt_.log().lines(read);
        for (std::size_t n = 0; n < lines.size(); ++n)
          if (lines[n].find(want) != std::string::npos) {
            untilLogCursor_ = read + n + 1;
            return true;
          }
        read += lines.size();
        return false;
      };
      out.missed = [want](const std::string& within) { return "no line containing \"" + want + "\" logged " + within; };
    }
    return true;
  }

  bool awaitedField(int i, const json& f, Awaited& out) {
    static const char* shape =
        "\"until\": {\"field\": …} takes {\"object\", \"component\", \"field\"} and \"value\", or \"atLeast\" and/or \"atMost\" for a number";
    if (!f.is_object()) return error(i, shape), false;
    for (auto& [k, v] : f.items())
      if (k != "object" && k != "component" && k != "field" && k != "value" && k != "atLeast" && k != "atMost")
        return error(i, std::string(shape) + "; not \"" + k + "\""), false;
    for (const char* k : {"object", "component", "field"})
      if (!f.contains(k) || !f[k].is_string()) return error(i, shape), false;
    const bool exact = f.contains("value"), ranged = f.contains("atLeast") || f.contains("atMost");
    if (exact == ranged) return error(i, shape), false;
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    for (auto [k, bound] : {std::pair{"atLeast", &lo}, std::pair{"atMost", &hi}})
      if (f.contains(k)) {
        if (!f[k].is_number()) return error(i, std::string("\"") + k + "\" takes a number"), false;
        *bound = f[k].get<double>();
      }
    // The bounds as the script wrote them ("3", not "3.0").
    const std::string loText = f.value("atLeast", json()).dump(), hiText = f.value("atMost", json()).dump();
    const std::string object = f["object"], component = f["component"], path = f["field"];
    const json want = exact ? f["value"] : json();
    const std::string named = object + "/" + component + "/" + path;
    // The value now, or null and why it cannot be read.
    auto read = [this, object, component, path](std::string& why) -> json {
      SceneObject* o = lookup(object);
      if (!o) return why = "no object named '" + object + "'", json();
      Component* c = componentNamed(*o, component);
      if (!c) return why = "'" + object + "' has no component '" + component + "'", json();
      const ValueType* type;
      void* at;
      if (why = fieldAt(*c, path, type, at); !why.empty()) return json();
      return encodeValue(*type, at, &rt_.content().project());
    };
    out.holds = [read, exact, want, lo, hi] {
      std::string why;
      const json now = read(why);
      if (exact) return why.empty() && now == want;
      return now.is_number() && now.get<double>() >= lo && now.get<double>() <= hi;
    };
    out.missed = [read, exact, want, lo, hi, loText, hiText, named](const std::string& within) {
      std::string why;
      const json now = read(why);
      std::string goal = exact ? "did not become " + want.dump()
                               : "did not reach " + (std::isinf(lo) ? "at most " + hiText
                                                     : std::isinf(hi) ? "at least " + loText
                                                                       : loText + " to " + hiText);
      return named + " " + goal + " " + within + " (" + (why.empty() ? "it is " + now.dump() : why) + ")";
    };
    return true;
  }

  // Runs frames until what the step awaits holds, within "max" seconds of game time
  // (counted by frame steps) and/or "maxReal" seconds of the wall clock; with "maxReal"
  // frames keep the wall clock's pace, as a player's do, while background work (a scene
  // load, a web reply) decides when the wait ends.
  void until(int i, const json& s) {
    double max = std::numeric_limits<double>::infinity(), maxReal = max;
    if (s.contains("max") && !number(s["max"], max)) return error(i, "\"max\" takes a number of seconds");
    if (s.contains("maxReal") && !number(s["maxReal"], maxReal)) return error(i, "\"maxReal\" takes a number of seconds");
    if (!s.contains("max") && !s.contains("maxReal")) max = 10;
    if ((s.contains("max") && tooLong(i, "max", max)) || (s.contains("maxReal") && tooLong(i, "maxReal", maxReal, "real time"))) return;
    Awaited w;
    if (!awaited(i, s["until"], w)) return;
    const bool paced = s.contains("maxReal");
    const auto began = std::chrono::steady_clock::now();
    auto realSince = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
    double waited = 0;
    std::int64_t frames = 0;
    while (!w.holds()) {
      if (stopped()) return;  // the stop is the session's error
      if (rt_.app().quitRequested()) return error(i, w.missed("before the game quit"));
      if (waited >= max || realSince() >= maxReal) {
        const bool byGame = waited >= max;
        return error(i, w.missed("within " + json(byGame ? max : maxReal).dump() + " s" +
                                 (byGame ? std::string() : " of real time")));
      }
      frame();
      waited += dt_;
      if (paced) std::this_thread::sleep_until(began + std::chrono::duration<double>(++frames * dt_));
    }
  }

  // Frames for that many seconds of the wall clock, at its pace.
  void runForReal(double seconds) {
    const auto began = std::chrono::steady_clock::now();
    const auto end = began + std::chrono::duration<double>(seconds);
    for (std::int64_t n = 1; std::chrono::steady_clock::now() < end && !stopped() && !rt_.app().quitRequested(); ++n) {
      frame();
      std::this_thread::sleep_until(std::min(end, began + std::chrono::duration<double>(n * dt_)));
    }
  }

  void step(int i, const json& s) {
    std::string why;
    const StepKind* kind = kindOf(s, why);
    if (!kind) return error(i, why);
    const std::string_view k = kind->name;
    double secs = 0;
    if (k == "load") {
      const json& v = s["load"];
      bool ok = v.is_string() ? rt_.scenes().loadNow(v.get<std::string>())
                : v.is_number_integer() ? rt_.scenes().loadNow(v.get<int>())
                                        : (error(i, "\"load\" takes a scene name or list index"), true);
      if (!ok) error(i, "scene " + v.dump() + " was refused; see the log");
    } else if (k == "seed") {
      const json& v = s["seed"];
      if (!v.is_number_unsigned()) return error(i, "\"seed\" takes a whole number from 0 up, not " + v.dump());
      rt_.seedRun(v.get<std::uint64_t>());
    } else if (k == "wait") {
      if (!number(s["wait"], secs)) return error(i, "\"wait\" takes a number of seconds");
      if (tooLong(i, "wait", secs)) return;
      runFor(secs);
    } else if (k == "frames") {
      // Read wide: a count beyond int must be refused, not wrapped to a few frames.
      const json& v = s["frames"];
      constexpr std::int64_t kMaxFrames = std::numeric_limits<std::int32_t>::max();
      const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxFrames)
                        : v.is_number_integer() ? v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= kMaxFrames
                                                : false;
      if (!fits)
        return error(i, "\"frames\" takes a count from 0 to " + std::to_string(kMaxFrames) + ", not " + v.dump());
      for (std::int64_t f = 0, n = v.get<std::int64_t>(); f < n && !stopped(); ++f) frame();
    } else if (k == "until") {
      until(i, s);
    } else if (k == "waitReal") {
      if (!number(s["waitReal"], secs)) return error(i, "\"waitReal\" takes a number of seconds");
      if (tooLong(i, "waitReal", secs, "real time")) return;
      runForReal(secs);
    } else if (k == "press") {
      int code = s["press"].is_string() ? key::fromName(s["press"].get<std::string>()) : 0;
      if (!code) return error(i, "unknown key " + s["press"].dump());
      rt_.input().setKey(code, true);
      releaseKeys_.insert(code);
    } else if (k == "hold") {
      int code = s["hold"].is_string() ? key::fromName(s["hold"].get<std::string>()) : 0;
      if (!code) return error(i, "unknown key " + s["hold"].dump());
      if (!s.contains("for") || !number(s["for"], secs)) return error(i, "\"hold\" needs \"for\": seconds");
      if (tooLong(i, "for", secs)) return;
      rt_.input().setKey(code, true);
      runFor(secs);
      rt_.input().setKey(code, false);
    } else if (k == "axis") {
      if (!s["axis"].is_string()) return error(i, "\"axis\" takes an axis name");
      auto name = s["axis"].get<std::string>();
      const auto& axes = rt_.input().bindings().axes;
      if (!axes.count(name))
        return error(i, "no axis named '" + name + "' (the axes are " + quotedKeys(axes) + ")");
      if (!s.contains("value") || !s["value"].is_number()) return error(i, "\"axis\" needs \"value\"");
      const double value = s["value"].get<double>();
      if (!(value >= -1.0 && value <= 1.0))
        return error(i, "axis '" + name + "': \"value\" " + s["value"].dump() + " is outside -1 to 1");
      if (!s.contains("for") || !number(s["for"], secs)) return error(i, "\"axis\" needs \"for\": seconds");
      if (tooLong(i, "for", secs)) return;
      rt_.input().setAxis(name, static_cast<float>(value));
      runFor(secs);
      rt_.input().setAxis(name, 0);
    } else if (k == "button") {
      if (!s["button"].is_string()) return error(i, "\"button\" takes a button name");
      auto name = s["button"].get<std::string>();
      const auto& buttons = rt_.input().bindings().buttons;
      if (!buttons.count(name))
        return error(i, "no button named '" + name + "' (the buttons are " + quotedKeys(buttons) + ")");
      rt_.input().setButton(name, true);
      releaseButtons_.insert(name);
    } else if (k == "pad") {
      pad(i, s);
    } else if (k == "add") {
      add(i, s["add"]);
    } else if (k == "click") {
      click(i, s["click"]);
    } else if (k == "call") {
      call(i, s["call"]);
    } else if (k == "set") {
      set(i, s["set"]);
    } else if (k == "dump") {
      dump(i, s["dump"]);
    } else if (k == "screenshot") {
      screenshot(i, s["screenshot"]);
    }
  }

  // A gamepad's control through the host's pad: tapped (down for a frame, up for the next),
  // or held at "value" (1 unless given) for "for" seconds.
  void pad(int i, const json& s) {
    if (!host_.pad) return error(i, "this session has no gamepad (run it with --pad)");
    if (!s["pad"].is_string()) return error(i, "\"pad\" takes a gamepad button or axis (\"a\", \"dpdown\", \"leftx\" …)");
    const auto control = s["pad"].get<std::string>();
    double value = 1, secs = 0;
    if (s.contains("value") && !number(s["value"], value)) return error(i, "\"value\" takes a number");
    if (!(value >= -1.0 && value <= 1.0)) return error(i, "pad '" + control + "': \"value\" " + s["value"].dump() + " is outside -1 to 1");
    const bool hold = s.contains("for");
    if (hold && !number(s["for"], secs)) return error(i, "\"for\" takes a number of seconds");
    if (hold && tooLong(i, "for", secs)) return;
    if (auto why = host_.pad(control, static_cast<float>(value)); !why.empty()) return error(i, why);
    // A tap runs its own two frames: a pad reports states, not presses, so a release and a
    // second press before the device is read again would be no press at all.
    if (hold) runFor(secs);
    else frame();
    host_.pad(control, 0);
    if (!hold) frame();
  }

  // A component of a content type on the object of that name, made at the scene's root
  // when there is none (a bot joining a level the script walked into).
  void add(int i, const json& v) {
    if (!v.is_object() || !v.contains("object") || !v["object"].is_string() || !v.contains("component") ||
        !v["component"].is_string() || v.size() != 2)
      return error(i, "\"add\" takes {\"object\": \"name\", \"component\": \"Type\"}");
    const auto type = v["component"].get<std::string>(), name = v["object"].get<std::string>();
    const TypeInfo* info = rt_.content().registry().find(type);
    if (!info || !info->create) return error(i, "no component type '" + type + "'");
    SceneObject* o = lookup(name);
    if (!o) o = &rt_.world().create(name);
    o->addComponent(info->create(), *info);
  }

  // As a finger would: an inactive or non-interactable button does nothing, and the
  // script hears that it did nothing.
  void click(int i, const json& v) {
    if (!v.is_string()) return error(i, "\"click\" takes an object name");
    auto name = v.get<std::string>();
    SceneObject* o = lookup(name);
    if (!o) return error(i, "no object named '" + name + "'");
    auto* b = o->getComponent<Button>();
    if (!b) return error(i, "'" + name + "' has no Button");
    // The button decides for itself whether it takes the press. The state is examined only after a
    // refusal, to find the message that explains it, from the object outward conditions to the
    // button's own.
    if (b->press()) return;
    if (!o->activeInHierarchy()) error(i, "'" + name + "' is inactive: the click did nothing");
    else if (!b->enabled()) error(i, "the Button on '" + name + "' is disabled: the click did nothing");
    else if (!b->interactable) error(i, "'" + name + "' is not interactable: the click did nothing");
    else error(i, "'" + name + "' did not take the click");
  }

  void screenshot(int i, const json& v) {
    if (!v.is_string()) return error(i, "\"screenshot\" takes a file name ending in .png");
    if (!host_.screenshot)
      return error(i, "a screenshot needs the window; this session runs headless (leave out --headless)");
    std::string why;
    const auto file = screenshotFile(v.get<std::string>(), why);
    if (file.empty()) return error(i, why);
    // The host's function returns an empty string on success and the reason otherwise.
    if (auto failed = host_.screenshot(file); !failed.empty()) error(i, failed);
  }

  void call(int i, const json& c) {
    if (!c.is_object()) return error(i, "\"call\" takes {\"object\", \"component\", \"method\", \"arg\"}");
    SceneObject* o = findObject(i, c.value("object", json()));
    if (!o) return;
    Component* comp = findComponent(i, *o, c.value("component", json()));
    if (!comp) return;
    if (!c.contains("method") || !c["method"].is_string()) return error(i, "\"call\" needs \"method\"");
    std::optional<int> arg;
    if (c.contains("arg")) {
      if (!c["arg"].is_number_integer()) return error(i, "\"arg\" must be an integer");
      arg = c["arg"].get<int>();
    }
    auto method = c["method"].get<std::string>();
    const MethodInfo* m = comp->type().findMethod(method);
    if (!m) return error(i, comp->type().displayName() + " has no method '" + method + "'");
    // Both mismatches are refused: a method that needs an int called without one, and a plain
    // method given an "arg" it would not use.
    if (m->takesInt != arg.has_value())
      return error(i, "method '" + method + "' " + (m->takesInt ? "needs an int \"arg\"" : "takes no \"arg\""));
    comp->callMethod(method, arg);
  }

  void set(int i, const json& c) {
    if (!c.is_object()) return error(i, "\"set\" takes {\"object\", \"component\", \"field\", \"value\"}");
    SceneObject* o = findObject(i, c.value("object", json()));
    if (!o) return;
    Component* comp = findComponent(i, *o, c.value("component", json()));
    if (!comp) return;
    if (!c.contains("field") || !c["field"].is_string()) return error(i, "\"set\" needs \"field\"");
    if (!c.contains("value")) return error(i, "\"set\" needs \"value\"");
    const ValueType* type;
    void* at;
    // `type` and `at` are uninitialized until findField() succeeds, so a failure has to leave
    // before they are read.
    if (!findField(i, *comp, c["field"].get<std::string>(), type, at)) return;
    std::vector<std::string> errs;
    NameResolver names(rt_.world(), rt_.content());
    // Decoded into a copy first: a refused value leaves the field as it was.
    void* scratch = type->clone(at);
    decodeValue(*type, scratch, c["value"], c["field"].get<std::string>(), names, errs);
    // Assigned only when decoding left no error, so a value that is partly wrong changes nothing.
    if (errs.empty()) type->assign(at, scratch);
    // clone() made the scratch value, and it must be disposed of whether or not it was assigned.
    type->dispose(scratch);
    for (auto& e : errs) error(i, e);
    // Called last, after the new value is in place, so the component can react to it; a refused
    // value triggers no call.
    if (errs.empty()) comp->onFieldsChanged();
  }

  // {"Name": what(object)} for a list of object names; an unknown name is an error and
  // reaches `what` as null.
  template <class F>
  json byName(int i, const std::string& key, const json& names, F what) {
    json out = json::object();
    if (!names.is_array()) {
      error(i, "\"" + key + "\" takes a list of object names");
      return out;
    }
    for (auto& n : names) {
      // Entries that are not strings are skipped without an error and get no place in the result.
      if (!n.is_string()) continue;
      auto name = n.get<std::string>();
      SceneObject* o = lookup(name);
      if (!o) error(i, "no object named '" + name + "'");
      // Results are keyed by name, so a name listed twice appears once. An unknown name still gets
      // an entry, because `what` must accept null.
      out[name] = what(o);
    }
    return out;
  }

  void dump(int i, const json& d) {
    if (!d.is_object()) return error(i, "\"dump\" takes an object of what to record");
    json out = json::object();
    for (auto& [k, v] : d.items()) {
      if (k == "prefs") {
        json p = json::object();
        for (auto& [key, value] : rt_.prefs().entries())
          std::visit([&](auto& x) { p[key] = x; }, value);
        out["prefs"] = p;
      } else if (k == "log") {
        out["log"] = rt_.log().lines(logCursor_);
        logCursor_ = rt_.log().size();
      } else if (k == "scene") {
        out["scene"] = {{"name", rt_.scenes().currentName()}, {"index", rt_.scenes().currentIndex()}};
      } else if (k == "time") {
        out["time"] = rt_.time().time() - startTime_;
      } else if (k == "active") {
        out["active"] = byName(i, k, v, [](SceneObject* o) { return json(o && o->activeInHierarchy()); });
      } else if (k == "positions") {
        out["positions"] = byName(i, k, v, [](SceneObject* o) {
          if (!o) return json(nullptr);
          const Vec3 p = o->transform().position();
          return json::array({p.x, p.y, p.z});
        });
      } else if (k == "cutText") {
        // Measured while drawing, with the window's fonts.
        if (!v.is_boolean()) error(i, "\"cutText\" takes true");
        else if (!host_.screenshot) error(i, "\"cutText\" needs a window: text is measured as it is drawn");
        json list = json::array();
        if (auto* source = rt_.service<ScreenControls>())
          for (const ScreenControl& c : source->cutTexts())
            list.push_back({{"name", c.name}, {"rect", {c.rect.pos.x, c.rect.pos.y, c.rect.size.x, c.rect.size.y}}});
        out["cutText"] = list;
      } else if (k == "controls") {
        if (!v.is_boolean()) error(i, "\"controls\" takes true");
        json list = json::array();
        if (auto* source = rt_.service<ScreenControls>())
          for (const ScreenControl& c : source->controls()) {
            json entry = {{"name", c.name}, {"kind", c.kind},
                          {"rect", {c.rect.pos.x, c.rect.pos.y, c.rect.size.x, c.rect.size.y}}};
            if (c.focused) entry["focused"] = true;
            list.push_back(std::move(entry));
          }
        out["controls"] = list;
      } else if (k == "fields") {
        json f = json::array();
        if (!v.is_array()) error(i, "\"fields\" takes a list of {\"object\", \"component\", \"field\"}");
        else
          for (auto& q : v) {
            if (!q.is_object()) continue;
            json entry = {{"object", q.value("object", json())}, {"component", q.value("component", json())},
                          {"field", q.value("field", json())}, {"value", nullptr}};
            if (SceneObject* o = findObject(i, q.value("object", json())))
              if (Component* comp = findComponent(i, *o, q.value("component", json()))) {
                const ValueType* type;
                void* at;
                if (!q.contains("field") || !q["field"].is_string()) error(i, "a field entry needs \"field\"");
                else if (findField(i, *comp, q["field"].get<std::string>(), type, at)) entry["value"] = encodeValue(*type, at, &rt_.content().project());
              }
            f.push_back(entry);
          }
        out["fields"] = f;
      } else {
        error(i, "unknown dump key '" + k + "'");
      }
    }
    dumps_.push_back(out);
  }

  Runtime& rt_;
  const ScriptHost& host_;
  double dt_;
  std::string stopReason_;
  int current_ = 0, stopStep_ = 0;
  std::size_t logCursor_ = 0;
  std::size_t untilLogCursor_ = 0;  // where the next log wait starts reading
  double startTime_ = 0;
  json dumps_ = json::array();
  json errors_ = json::array();
  // Sets, so a key pressed twice before a frame is released once.
  std::set<int> releaseKeys_;
  std::set<std::string> releaseButtons_;
};

}  // namespace

ScriptResult runScript(Runtime& runtime, const std::string& scriptText, const ScriptHost& host) {
  return Session(runtime, host).run(scriptText);
}

ScriptResult runScript(Runtime& runtime, const std::string& scriptText, double frameStep) {
  // Only the frame step is filled in and the other members keep their defaults.
  ScriptHost host;
  host.frameStep = frameStep;
  return runScript(runtime, scriptText, host);
}

}  // namespace engine
