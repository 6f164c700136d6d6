#include "engine/automation/script.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/input/keys.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/field_json.h"
#include "engine/scene/json_file.h"
#include "engine/ui/button.h"

namespace engine {

using nlohmann::json;

namespace {

// References in a "set" step name objects; components are "Object/Type" or an object.
class NameResolver final : public RefResolver {
 public:
  NameResolver(World& w, Content& c) : world_(w), content_(c) {}
  SceneObject* object(const json& v, std::string& error) override {
    if (!v.is_string()) {
      error = "a reference is an object name";
      return nullptr;
    }
    SceneObject* o = world_.find(v.get<std::string>(), true);
    if (!o) error = "no object named '" + v.get<std::string>() + "'";
    return o;
  }
  Component* component(const json& v, const ValueType& type, std::string& error) override {
    SceneObject* o = object(v, error);
    if (!o) return nullptr;
    Component* c = type.firstOn(*o);
    if (!c) error = "'" + o->name() + "' has no " + type.refTarget()->displayName();
    return c;
  }
  std::shared_ptr<const TemplateData> templ(const std::string& path, std::string& error) override {
    std::vector<std::string> errs;
    auto t = content_.loadTemplate(path, errs);
    if (!t) error = errs.empty() ? "template '" + path + "' cannot be used" : errs.front();
    return t;
  }
  bool assetExists(const std::string& path) override { return content_.exists(path); }

 private:
  World& world_;
  Content& content_;
};

class Session {
 public:
  Session(Runtime& rt, double dt) : rt_(rt), dt_(dt) {}

  ScriptResult run(const std::string& text) {
    ScriptResult r;
    json script;
    if (std::string why = parseJson(text, script); !why.empty()) {
      r.fatal = "the script is " + (why.starts_with("not valid JSON") ? why : "refused: " + why);
      return r;
    }
    if (!script.is_object() || !script.contains("steps") || !script["steps"].is_array()) {
      r.fatal = "a script is {\"steps\": [...]}";
      return r;
    }
    const json& steps = script["steps"];
    logCursor_ = rt_.log().size();
    startTime_ = rt_.time().time();
    std::size_t first = 0;
    if (!steps.empty() && steps[0].is_object() && steps[0].contains("load")) {
      step(0, steps[0]);
      first = 1;
    } else if (!rt_.scenes().loadNow(0)) {
      error(0, "the entry scene (index 0) was refused; see the log");
    }
    for (std::size_t i = first; i < steps.size(); ++i) step(static_cast<int>(i), steps[i]);
    r.ran = true;
    r.resultJson = json{{"dumps", dumps_}, {"errors", errors_}}.dump(2);
    return r;
  }

 private:
  void error(int step, const std::string& message) { errors_.push_back({{"step", step}, {"message", message}}); }

  void frame() {
    rt_.frame(dt_);
    for (int k : releaseKeys_) rt_.input().setKey(k, false);
    for (auto& b : releaseButtons_) rt_.input().setButton(b, false);
    releaseKeys_.clear();
    releaseButtons_.clear();
  }

  // Game seconds; while the game is paused (time scale 0) frames count by their own
  // length, so a script never waits forever.
  void runFor(double seconds) {
    double elapsed = 0;
    while (elapsed + 1e-9 < seconds) {
      double before = rt_.time().time();
      bool paused = rt_.time().timeScale() == 0.0f;
      frame();
      elapsed += paused ? dt_ : rt_.time().time() - before;
      if (rt_.app().quitRequested()) return;
    }
  }

  bool number(const json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out) && out >= 0;
  }

  SceneObject* findObject(int i, const json& v) {
    if (!v.is_string()) {
      error(i, "\"object\" must be an object name");
      return nullptr;
    }
    auto name = v.get<std::string>();
    SceneObject* o = rt_.world().find(name);
    if (!o) o = rt_.world().find(name, true);
    if (!o) error(i, "no object named '" + name + "'");
    return o;
  }

  Component* findComponent(int i, SceneObject& o, const json& v) {
    if (!v.is_string()) {
      error(i, "\"component\" must be a component type name");
      return nullptr;
    }
    auto name = v.get<std::string>();
    for (auto& c : o.components())
      if (c->type().name == name || c->type().cppName == name) return c.get();
    error(i, "'" + o.name() + "' has no component '" + name + "'");
    return nullptr;
  }

  // A field, or a path into it: "objectives/2/maxScores".
  bool findField(int i, Component& c, const std::string& path, const ValueType*& type, void*& at) {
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
        if (part.empty() || *end || idx >= type->listSize(self)) {
          error(i, "'" + part + "' is not an index of the list in '" + path + "'");
          return false;
        }
        self = type->listAt(self, idx);
        type = type->element;
      } else {
        if (type) {
          if (type->kind != FieldKind::Record) {
            error(i, "'" + path + "' goes into a value that has no fields");
            return false;
          }
          info = type->record();
        }
        const FieldInfo* f = info->findField(part);
        if (!f) {
          error(i, info->displayName() + " has no field '" + part + "'");
          return false;
        }
        self = f->access(self);
        type = f->type;
      }
      if (slash == std::string::npos) break;
      pos = slash + 1;
    }
    at = self;
    return true;
  }

  void step(int i, const json& s) {
    if (!s.is_object() || s.empty()) return error(i, "a step is an object such as {\"wait\": 1}");
    double secs = 0;
    if (s.contains("load")) {
      const json& v = s["load"];
      bool ok = v.is_string() ? rt_.scenes().loadNow(v.get<std::string>())
                : v.is_number_integer() ? rt_.scenes().loadNow(v.get<int>())
                                        : (error(i, "\"load\" takes a scene name or list index"), true);
      if (!ok) error(i, "scene " + v.dump() + " was refused; see the log");
    } else if (s.contains("wait")) {
      if (!number(s["wait"], secs)) return error(i, "\"wait\" takes a number of seconds");
      runFor(secs);
    } else if (s.contains("frames")) {
      if (!s["frames"].is_number_integer() || s["frames"].get<int>() < 0) return error(i, "\"frames\" takes a count");
      for (int f = 0; f < s["frames"].get<int>(); ++f) frame();
    } else if (s.contains("until")) {
      const json& u = s["until"];
      double max = 10;
      if (s.contains("max") && !number(s["max"], max)) return error(i, "\"max\" takes a number of seconds");
      if (!u.is_object() || !u.contains("scene") || !u["scene"].is_string())
        return error(i, "\"until\" takes {\"scene\": \"name\"}");
      auto want = u["scene"].get<std::string>();
      double waited = 0;
      while (rt_.scenes().currentName() != want && waited < max && !rt_.app().quitRequested()) {
        frame();
        waited += dt_;
      }
      if (rt_.scenes().currentName() != want)
        error(i, "scene '" + want + "' not reached within " + json(max).dump() + " s (current: '" +
                     rt_.scenes().currentName() + "')");
    } else if (s.contains("press")) {
      int k = s["press"].is_string() ? key::fromName(s["press"].get<std::string>()) : 0;
      if (!k) return error(i, "unknown key " + s["press"].dump());
      rt_.input().setKey(k, true);
      releaseKeys_.insert(k);
    } else if (s.contains("hold")) {
      int k = s["hold"].is_string() ? key::fromName(s["hold"].get<std::string>()) : 0;
      if (!k) return error(i, "unknown key " + s["hold"].dump());
      if (!s.contains("for") || !number(s["for"], secs)) return error(i, "\"hold\" needs \"for\": seconds");
      rt_.input().setKey(k, true);
      runFor(secs);
      rt_.input().setKey(k, false);
    } else if (s.contains("axis")) {
      if (!s["axis"].is_string()) return error(i, "\"axis\" takes an axis name");
      if (!s.contains("value") || !s["value"].is_number()) return error(i, "\"axis\" needs \"value\"");
      if (!s.contains("for") || !number(s["for"], secs)) return error(i, "\"axis\" needs \"for\": seconds");
      auto name = s["axis"].get<std::string>();
      rt_.input().setAxis(name, s["value"].get<float>());
      runFor(secs);
      rt_.input().setAxis(name, 0);
    } else if (s.contains("button")) {
      if (!s["button"].is_string()) return error(i, "\"button\" takes a button name");
      rt_.input().setButton(s["button"].get<std::string>(), true);
      releaseButtons_.insert(s["button"].get<std::string>());
    } else if (s.contains("click")) {
      if (!s["click"].is_string()) return error(i, "\"click\" takes an object name");
      auto name = s["click"].get<std::string>();
      SceneObject* o = rt_.world().find(name, true);
      if (!o) return error(i, "no object named '" + name + "'");
      auto* b = o->getComponent<Button>();
      if (!b) return error(i, "'" + name + "' has no Button");
      b->press();  // does nothing on an inactive or non-interactable button, as a finger
    } else if (s.contains("call")) {
      call(i, s["call"]);
    } else if (s.contains("set")) {
      set(i, s["set"]);
    } else if (s.contains("dump")) {
      dump(i, s["dump"]);
    } else {
      error(i, "unknown step " + s.dump());
    }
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
    if (!findField(i, *comp, c["field"].get<std::string>(), type, at)) return;
    std::vector<std::string> errs;
    NameResolver names(rt_.world(), rt_.content());
    // Decoded into a copy first: a refused value leaves the field as it was.
    void* scratch = type->clone(at);
    decodeValue(*type, scratch, c["value"], c["field"].get<std::string>(), names, errs);
    if (errs.empty()) type->assign(at, scratch);
    type->dispose(scratch);
    for (auto& e : errs) error(i, e);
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
      if (!n.is_string()) continue;
      auto name = n.get<std::string>();
      SceneObject* o = rt_.world().find(name);
      if (!o) o = rt_.world().find(name, true);
      if (!o) error(i, "no object named '" + name + "'");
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
                else if (findField(i, *comp, q["field"].get<std::string>(), type, at)) entry["value"] = encodeValue(*type, at);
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
  double dt_;
  std::size_t logCursor_ = 0;
  double startTime_ = 0;
  json dumps_ = json::array();
  json errors_ = json::array();
  std::set<int> releaseKeys_;
  std::set<std::string> releaseButtons_;
};

}  // namespace

ScriptResult runScript(Runtime& runtime, const std::string& scriptText, double frameStep) {
  return Session(runtime, frameStep).run(scriptText);
}

}  // namespace engine
