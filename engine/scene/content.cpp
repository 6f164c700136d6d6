/*
 * Turns scene and template JSON into detached SceneObject trees, and checks a whole content folder
 * for faults. prepareScene and loadTemplate read a file and hand it to a Decoder, which makes the
 * objects first and decodes component fields afterwards, once the ids in the file are known. A
 * template inside a file is built by a Decoder of its own that shares the caller's error list,
 * object count and chain of enclosing templates. Faults are collected as text rather than thrown,
 * and a result is handed out only when its file added none. open has to run first, since it sets
 * the root folder and project that the rest reads. validateAll drives the same loading code over
 * the files on disk, then compares the names gathered on the way.
 */
#include "engine/scene/content.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/field_json.h"
#include "engine/scene/json_file.h"
#include "engine/scene/quoted.h"
#include "engine/scene/registry.h"

namespace engine {

using nlohmann::json;

namespace {

// Objects inside objects on this thread, counting through templates (a template's check
// and each copy build inside whatever is being built). Bounds the recursion.
thread_local int tNesting = 0;
// Set when tNesting hit its limit: a template refused for that inside a deep build may be
// fine on its own, so its verdict is not kept.
thread_local bool tNestingHit = false;

// Counts the objects written in the file itself: an object with two children gives 3, and an entry
// made from a template gives 1 however large the template is. That matches how often build calls
// onObject for the scene's own Decoder, so progress can be measured against it.
std::size_t countObjects(const json& o) {
  std::size_t n = 1;
  if (o.is_object())
    if (auto it = o.find("children"); it != o.end() && it->is_array())
      for (auto& c : *it) n += countObjects(c);
  return n;
}

}  // namespace

// How many objects one file has made so far, copies of templates included; and which
// asset paths it has found or not, so that a path named by every copy of a template is
// looked up on disk once per file, not once per copy.
struct Expansion {
  explicit Expansion(std::string shownFile) : file(std::move(shownFile)) {}
  std::string file;  // as shown
  // Shared by reference with the Decoder of each nested copy. A scene that places a three-object
  // template four times ends at 12, because the four placing entries are not counted themselves.
  std::size_t objects = 0;
  // Set once the limit is passed. Later builds then return null without a message, so a huge
  // expansion leaves one fault and not thousands.
  bool refused = false;
  std::unordered_map<std::string, bool> assets;
};

// Builds the objects a scene or template file describes, detached from any world.
// Ids are local to one file; a template used inside another file gets its own.
class Decoder final : public RefResolver {
 public:
  // `errors` and `expansion` are kept as references and must outlive the Decoder. `stack` lists
  // the templates being built around this file, its own path last; it is empty for a scene.
  Decoder(Content& content, std::string shown, std::vector<std::string>& errors, std::vector<std::string> stack,
          Expansion& expansion)
      : content_(content), shown_(std::move(shown)), errors_(errors), stack_(std::move(stack)), expansion_(expansion) {}

  // Owns what has been built, copies of templates included. The raw pointers held elsewhere
  // (parents, ids, roots) stay good when these are moved to another vector, because the objects
  // themselves do not move.
  std::vector<std::unique_ptr<SceneObject>> objects;
  std::function<void()> onObject;  // progress

  // Makes one object and, by recursion, its children. Most faults are recorded and the work goes
  // on, so one pass lists as many as it can; a non-null result therefore does not mean the object
  // is sound, and callers judge by the error list. Null means the entry was refused outright.
  // Component fields are still undecoded until finish() runs.
  SceneObject* build(const json& j, const std::string& path, SceneObject* parent) {
    const std::string at = shown_ + ": " + path;
    auto fail = [&](const std::string& key, const std::string& what) {
      errors_.push_back(at + (key.empty() ? "" : "/" + clipped(key)) + ": " + what);
    };
    if (!j.is_object()) {
      errors_.push_back(at + ": expected an object, got " + clipped(j.dump()));
      return nullptr;
    }
    if (expansion_.refused) return nullptr;
    // A copy of a template counts the objects it makes, not itself.
    if (!j.contains("template") && ++expansion_.objects > Content::kMaxObjects) {
      expansion_.refused = true;
      errors_.push_back(expansion_.file + ": expands to more than " + std::to_string(Content::kMaxObjects) +
                        " objects (copies of templates included); refused at " + at);
      return nullptr;
    }
    // A copy of a template takes two levels, one for the entry that names it and one for the
    // template's own root. An entry whose template has a root with one child thus reaches 3.
    if (tNesting >= Content::kMaxNesting) {
      tNestingHit = true;
      errors_.push_back(at + ": objects nest deeper than " + std::to_string(Content::kMaxNesting) +
                        " levels (children and templates together); refused");
      return nullptr;
    }
    ++tNesting;
    // Undoes the increment on every way out, the early return for a broken template included. A
    // missed decrement would leave the thread's count too high and make later, shallow files hit
    // the limit.
    struct Leave {
      ~Leave() { --tNesting; }
    } leave;
    if (onObject) onObject();
    const bool fromTemplate = j.contains("template");
    for (auto& [k, v] : j.items()) {
      // These keys work for both kinds of object. Beyond them, a copy takes only template and
      // overrides, and a plain object only components and children.
      static const char* common[] = {"id", "name", "tag", "layer", "active", "position", "rotation", "scale"};
      bool known = std::find(std::begin(common), std::end(common), k) != std::end(common) ||
                   (fromTemplate ? (k == "template" || k == "overrides") : (k == "components" || k == "children"));
      if (!known)
        fail(k, fromTemplate && (k == "components" || k == "children")
                    ? "an object made from a template cannot add " + k
                    : "unknown key (object keys: id, name, tag, layer, active, position, rotation, scale, "
                      "components, children, template, overrides)");
    }

    SceneObject* o = nullptr;
    if (fromTemplate) {
      // The copy comes back with its own fields already decoded, so the overrides queued next are
      // decoded after them and win. The keys handled below then replace what the template set on
      // its root; a key that is absent leaves the template's value in place.
      o = buildFromTemplate(j["template"], at + "/template", parent);
      if (!o) return nullptr;
      if (auto it = j.find("overrides"); it != j.end()) applyOverrides(*o, *it, at + "/overrides");
    } else {
      auto owned = std::make_unique<SceneObject>("Object");
      o = owned.get();
      objects.push_back(std::move(owned));
      link(o, parent);
    }

    // Objects and components share one set of ids. When an id is repeated, the first holder keeps
    // it and the second is reported. For a copy, the id stands for the copy's root; ids inside the
    // template stay in its own Decoder and cannot be reached from this file.
    if (auto it = j.find("id"); it != j.end()) {
      if (!it->is_number_integer()) fail("id", "expected an integer id");
      else if (!ids_.emplace(it->get<std::int64_t>(), Target{o, nullptr}).second)
        fail("id", "id " + clipped(it->dump()) + " is used twice in this file");
    }
    if (auto it = j.find("name"); it != j.end()) {
      if (it->is_string()) {
        o->setName(it->get<std::string>());
        // Noted for checkNames, which later compares the names that fields mention with those that
        // objects really have.
        content_.noteCarried(Content::Carried::Object, o->name());
      } else {
        fail("name", "expected a string");
      }
    }
    if (auto it = j.find("tag"); it != j.end()) {
      if (!it->is_string()) fail("tag", "expected a string");
      else if (!content_.project().hasTag(it->get<std::string>()))
        fail("tag", "unknown tag " + shortQuote(it->get<std::string>()) + " (tags are listed in " + content_.shown("project.json") + ")");
      else {
        o->setTag(it->get<std::string>());
        content_.noteCarried(Content::Carried::Tag, o->tag());
      }
    }
    if (auto it = j.find("layer"); it != j.end()) {
      // A layer that is not a string takes the same path as an unknown name: both give -1 and one
      // message.
      int l = it->is_string() ? content_.project().layer(it->get<std::string>()) : -1;
      if (l < 0) fail("layer", "unknown layer " + (it->is_string() ? shortQuote(it->get<std::string>()) : clipped(it->dump())) + " (layers are named in " + content_.shown("project.json") + ")");
      else {
        o->setLayer(l);
        content_.noteCarried(Content::Carried::Layer, it->get<std::string>());
      }
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (it->is_boolean()) o->setActive(it->get<bool>());
      else fail("active", "expected true or false");
    }
    if (auto it = j.find("position"); it != j.end()) {
      // Starts from the present value, so whatever decodeValue does not write goes back unchanged,
      // such as a position that came from the template.
      Vec3 p = o->transform().localPosition();
      decodeValue(valueTypeOf<Vec3>(), &p, *it, at + "/position", *this, errors_);
      o->transform().setLocalPosition(p);
    }
    if (auto it = j.find("rotation"); it != j.end()) {
      Quat q = o->transform().localRotation();
      decodeValue(valueTypeOf<Quat>(), &q, *it, at + "/rotation", *this, errors_);
      o->transform().setLocalRotation(q);
    }
    if (auto it = j.find("scale"); it != j.end()) {
      Vec3 s = o->transform().localScale();
      decodeValue(valueTypeOf<Vec3>(), &s, *it, at + "/scale", *this, errors_);
      o->transform().setLocalScale(s);
    }
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) fail("components", "expected a list");
      else {
        // Keeps each component's place in the JSON list, since refused entries leave gaps. If
        // entry 0 of three is refused, the other two are still reported as components/1 and
        // components/2.
        std::vector<std::pair<Component*, std::size_t>> built;
        for (std::size_t i = 0; i < it->size(); ++i)
          if (Component* c = buildComponent((*it)[i], path + "/components/" + std::to_string(i), *o)) built.emplace_back(c, i);
        // Once all of them are there: a need may come later in the list.
        for (auto& [c, i] : built)
          if (std::string lacked = lackedNeeds(c->type(), *o); !lacked.empty())
            fail("components/" + std::to_string(i), c->type().displayName() + " " + lacked + " (object " +
                                                         shortQuote(o->name()) + ")");
      }
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) fail("children", "expected a list");
      else
        for (std::size_t i = 0; i < it->size(); ++i) build((*it)[i], path + "/children/" + std::to_string(i), o);
    }
    return o;
  }

  // Fields last, so references may point anywhere in the file.
  void finish() {
    // Runs once per Decoder, after the last build() call. An object early in the file may refer to
    // an id near its end, and ids_ is complete only now. Entries are decoded in the order they
    // were queued.
    for (auto& p : pending_) decodeFields(p.component->type(), p.component->type().self(p.component), *p.fields, p.path, *this, errors_);
    pending_.clear();
  }

  const Project* project() override { return &content_.project(); }
  void named(Named kind, const std::string& value, const std::string& path) override {
    content_.noteNamed(static_cast<int>(kind), value, path);
  }

  SceneObject* object(const json& v, std::string& error) override {
    auto* t = lookup(v, error);
    if (t && !t->object) error = "id " + clipped(v.dump()) + " is a component, not an object";
    return t ? t->object : nullptr;
  }

  // An id may name the component itself or the object carrying it. A component has to convert to
  // the wanted type; an object yields the first component of that type on it. The error text tells
  // apart an unknown id, a component of another type and an object without such a component.
  Component* component(const json& v, const ValueType& type, std::string& error) override {
    auto* t = lookup(v, error);
    if (!t) return nullptr;
    const std::string wanted = type.refTarget()->displayName();
    if (t->component) {
      if (Component* c = type.castTarget(t->component)) return c;
      error = "id " + clipped(v.dump()) + " is a " + t->component->type().displayName() + ", not a " + wanted;
      return nullptr;
    }
    if (Component* c = type.firstOn(*t->object)) return c;
    error = "object " + clipped(v.dump()) + " (" + shortQuote(t->object->name()) + ") has no " + wanted;
    return nullptr;
  }

  // Resolves a field that refers to a template rather than placing a copy of it. The template is
  // loaded and checked here, so a broken one is reported with the file that names it and not at
  // the first instantiate.
  std::shared_ptr<const TemplateData> templ(const std::string& path, std::string& error) override {
    std::vector<std::string> errs;
    auto t = content_.loadTemplate(path, errs);
    if (!t) {
      error = "template '" + content_.shown(path) + "' cannot be used";
      // Its faults once per file, as for copies.
      if (!explained_.insert(path).second) error += " (see above)";
      else
        for (auto& e : errs) error += "\n  " + e;
    }
    return t;
  }

  // The answer is kept in the Expansion, so a file that appears on disk while this one is being
  // built is not noticed until the next build.
  bool assetExists(const std::string& path) override {
    auto [it, added] = expansion_.assets.try_emplace(path, false);
    if (added) it->second = content_.exists(path);
    return it->second;
  }

 private:
  // Exactly one of the two pointers is set, according to what the id was written on. object() and
  // component() rely on this to tell them apart.
  struct Target {
    SceneObject* object;
    Component* component;
  };
  // `fields` points into the parsed JSON and does not own it, so the document must stay alive and
  // unchanged until finish() has run.
  struct Pending {
    Component* component;
    const json* fields;
    std::string path;
  };

  // Returns a pointer into ids_, or null with `error` filled in. Ids are looked up in this file
  // alone.
  Target* lookup(const json& v, std::string& error) {
    if (!v.is_number_integer()) {
      error = "expected an id (integer) or null, got " + clipped(v.dump());
      return nullptr;
    }
    auto it = ids_.find(v.get<std::int64_t>());
    if (it == ids_.end()) {
      error = "no object or component has id " + clipped(v.dump()) + " in this file";
      return nullptr;
    }
    return &it->second;
  }

  void link(SceneObject* o, SceneObject* parent) {
    if (parent) o->setParent(parent, false);
  }

  // Adds the component to the object at once but leaves its fields for finish(). Null means
  // nothing was added. An unknown key, a bad `enabled` or a repeated id is reported and the
  // component stays, so the checks that follow still see it.
  Component* buildComponent(const json& j, const std::string& path, SceneObject& o) {
    const std::string at = shown_ + ": " + path;
    if (!j.is_object()) {
      errors_.push_back(at + ": expected a component object");
      return nullptr;
    }
    for (auto& [k, v] : j.items())
      if (k != "type" && k != "id" && k != "enabled" && k != "fields")
        errors_.push_back(at + "/" + clipped(k) + ": unknown key (component keys: type, id, enabled, fields)");
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) {
      errors_.push_back(at + ": a component needs \"type\"");
      return nullptr;
    }
    const TypeInfo* info = content_.registry().find(t->get<std::string>());
    if (!info) {
      errors_.push_back(at + "/type: unknown component type " + shortQuote(t->get<std::string>()));
      return nullptr;
    }
    // A type can be registered without a way to create it; it is then known by name but cannot be
    // placed.
    if (!info->create) {
      errors_.push_back(at + "/type: '" + info->name + "' cannot be placed in a scene");
      return nullptr;
    }
    Component& c = o.addComponent(info->create(), *info);
    if (auto it = j.find("enabled"); it != j.end()) {
      if (it->is_boolean()) c.setEnabled(it->get<bool>());
      else errors_.push_back(at + "/enabled: expected true or false");
    }
    if (auto it = j.find("id"); it != j.end()) {
      if (!it->is_number_integer()) errors_.push_back(at + "/id: expected an integer id");
      else if (!ids_.emplace(it->get<std::int64_t>(), Target{nullptr, &c}).second)
        errors_.push_back(at + "/id: id " + it->dump() + " is used twice in this file");
    }
    if (auto it = j.find("fields"); it != j.end()) {
      if (!it->is_object()) errors_.push_back(at + "/fields: expected an object of field → value");
      else pending_.push_back({&c, &*it, at + "/fields"});
    }
    return &c;
  }

  SceneObject* buildFromTemplate(const json& v, const std::string& at, SceneObject* parent);

  // {"<path below the copy's root, \"\" for the root>": {"<Type>" or "<Type>[n]": {fields}}}:
  // decoded after the template's own fields, with references into this file.
  void applyOverrides(SceneObject& root, const json& overrides, const std::string& at) {
    // Each fault skips just the path or component it concerns, so the remaining overrides are
    // still looked at and reported.
    if (!overrides.is_object()) {
      errors_.push_back(at + ": expected {\"child/path\": {\"ComponentType\": {fields}}}");
      return;
    }
    for (auto& [path, byType] : overrides.items()) {
      const std::string here = at + "/" + clipped(path, 200);
      SceneObject* target = path.empty() ? &root : root.findChild(path);
      if (!target) {
        errors_.push_back(here + ": the template has no object at " + shortQuote(path) + " below its root");
        continue;
      }
      if (!byType.is_object()) {
        errors_.push_back(here + ": expected {\"ComponentType\": {fields}}");
        continue;
      }
      for (auto& [key, fields] : byType.items()) {
        std::string type = key;
        std::size_t index = 0;
        // The index counts from zero among components of the same type: with three components on
        // the object, of types A, B and A, the key "A[1]" picks the last one, and plain "A" the
        // first.
        if (auto open = key.find('['); open != std::string::npos && key.back() == ']') {
          type = key.substr(0, open);
          index = std::strtoul(key.c_str() + open + 1, nullptr, 10);
        }
        Component* found = nullptr;
        std::size_t seen = 0;
        for (auto& c : target->components())
          if (c->type().name == type && seen++ == index) {
            found = c.get();
            break;
          }
        if (!found) {
          errors_.push_back(here + "/" + clipped(key) + ": " + shortQuote(target->name()) + " has no " + clipped(type) +
                            (index ? " number " + std::to_string(index) : std::string()));
          continue;
        }
        if (!fields.is_object()) {
          errors_.push_back(here + "/" + clipped(key) + ": expected an object of field → value");
          continue;
        }
        // Queued in the Decoder of the file that holds the override and not the template's, which
        // is why ids in these fields refer to the outer file.
        pending_.push_back({found, &fields, here + "/" + key});
      }
    }
  }

  Content& content_;
  std::string shown_;
  std::vector<std::string>& errors_;
  std::vector<std::string> stack_;
  Expansion& expansion_;
  // Shared by copies and by fields that refer to templates, so whichever meets a broken one first
  // lists its faults and the other says "see above".
  std::set<std::string, std::less<>> explained_;  // broken templates whose faults are listed
  std::unordered_map<std::int64_t, Target> ids_;
  std::vector<Pending> pending_;
};

// A template kept as parsed JSON. Each copy is decoded from root_ again instead of being cloned
// from a finished object, which gives every copy its own ids and references.
class TemplateImpl final : public TemplateData {
 public:
  TemplateImpl(Content& content, std::string rel, json root)
      : content_(content), rel_(std::move(rel)), root_(std::move(root)) {}

  const std::string& path() const override { return rel_; }
  const json& root() const { return root_; }

  // Builds a detached copy; `stack` holds the templates being built around this one.
  SceneObject* build(std::vector<std::unique_ptr<SceneObject>>& out, SceneObject* parent,
                     std::vector<std::string>& errors, std::vector<std::string> stack, Expansion& expansion) const {
    // The template puts itself on the chain before its contents are built; without that, a
    // template that includes itself would not be recognised in buildFromTemplate.
    stack.push_back(rel_);
    Decoder d(content_, content_.shown(rel_), errors, std::move(stack), expansion);
    SceneObject* root = d.build(root_, "/object", nullptr);
    d.finish();
    // The copy is attached to its parent only after its own fields are decoded. The parent belongs
    // to the outer file, whose Decoder is still at work.
    if (root && parent) root->setParent(parent, false);
    for (auto& o : d.objects) out.push_back(std::move(o));
    return root;
  }

  // Makes a live copy in the world, or logs the faults and returns null. Nothing reaches the world
  // until the whole copy has been built without fault, so a refusal leaves no half-made objects
  // behind. Each call has a fresh Expansion, so the object limit applies per copy made. `parent`
  // goes to adopt and not to build, which works on detached objects.
  SceneObject* instantiate(World& world, SceneObject* parent) const override {
    std::vector<std::string> errors;
    std::vector<std::unique_ptr<SceneObject>> objects;
    Expansion expansion{content_.shown(rel_)};
    SceneObject* root = build(objects, nullptr, errors, {}, expansion);
    if (!errors.empty() || !root) {
      world.log().write("instantiate: template '" + content_.shown(rel_) + "' refused:");
      for (auto& e : errors) world.log().write("  " + e);
      return nullptr;
    }
    world.adopt(std::move(objects), {root}, parent);
    return root;
  }

  // The verdict of the first check, filled in by loadTemplate. While `checked` is false the
  // template is still being built further up the stack, and `errors` is not final.
  std::vector<std::string> errors;
  bool checked = false;

 private:
  Content& content_;
  std::string rel_;
  json root_;
};

SceneObject* Decoder::buildFromTemplate(const json& v, const std::string& at, SceneObject* parent) {
  if (!v.is_string()) {
    errors_.push_back(at + ": expected a template path inside the content folder");
    return nullptr;
  }
  auto rel = v.get<std::string>();
  // Also catches longer loops. If A places B and B places A, checking B starts a chain [B], the
  // copy of A makes it [B, A], and A's own use of B is then refused. B is marked broken, and A in
  // turn for using it.
  if (std::find(stack_.begin(), stack_.end(), rel) != stack_.end()) {
    errors_.push_back(at + ": template '" + content_.shown(rel) + "' includes itself");
    return nullptr;
  }
  std::vector<std::string> errs;
  // loadTemplate creates each template as a TemplateImpl, so the cast needs no check at run time.
  // A different TemplateData in templates_ would break this line.
  auto data = std::static_pointer_cast<const TemplateImpl>(content_.loadTemplate(rel, errs));
  if (!data) {
    // Its faults once per file: a broken template used many times must not multiply them.
    if (!explained_.insert(rel).second) {
      errors_.push_back(at + ": template '" + content_.shown(rel) + "' cannot be used (see above)");
      return nullptr;
    }
    errors_.push_back(at + ": template '" + content_.shown(rel) + "' cannot be used");
    for (auto& e : errs) errors_.push_back("  " + e);
    return nullptr;
  }
  std::vector<std::unique_ptr<SceneObject>> built;
  // Passing on stack_ and expansion_ is what carries the loop check and the object limit through
  // templates within templates.
  SceneObject* root = data->build(built, parent, errors_, stack_, expansion_);
  for (auto& o : built) objects.push_back(std::move(o));
  return root;
}

Content::Content(Log& log, const Registry& registry) : log_(log), registry_(registry) {}
Content::~Content() = default;

// Gives the path as messages show it: relative to the working directory when the file lies inside
// it, otherwise normalised as given. From /work/game, /work/game/content/a.json becomes
// content/a.json, while /tmp/a.json stays whole because its relative form would begin with "..".
std::string Content::display(const std::filesystem::path& file) {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  if (!ec && !cwd.empty()) {
    const auto full = std::filesystem::absolute(file, ec).lexically_normal();
    if (!ec) {
      const auto rel = full.lexically_relative(cwd);
      if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    }
  }
  return file.lexically_normal().generic_string();
}

std::string Content::shownIn(const std::filesystem::path& root, std::string_view relative) {
  std::string dir = display(root);
  // A root that is the working directory itself displays as "." and adds no prefix. "content"
  // becomes "content/", and a root already ending in a slash does not get a second one.
  if (dir == ".") dir.clear();
  else if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + std::string(relative);
}

// Returns true only when project.json loaded without fault. open_ is looser: it is also set when
// that file has faults but is still a readable JSON object, so the return value and open_ can
// differ.
bool Content::open(const std::filesystem::path& root, std::vector<std::string>& errors) {
  root_ = root;
  shownRoot_ = shownIn(root, "");
  open_ = false;
  std::lock_guard lock(templatesMutex_);
  // Cached templates belong to the previous root. Those already handed out live on through their
  // shared pointers.
  templates_.clear();
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    errors.push_back("content folder '" + root.string() + "' does not exist" + (ec ? " (" + ec.message() + ")" : ""));
    return false;
  }
  const bool ok = project_.load(root / "project.json", shown("project.json"), errors);
  // A project file with faults inside still names scenes, tags and layers enough for
  // --validate to go on and list the faults of every other file.
  json j;
  std::string why;
  open_ = ok || (readJson(root / "project.json", j, why) == JsonRead::Ok && j.is_object());
  return ok;
}

bool Content::exists(std::string_view relative) const { return !resolve(relative).empty(); }

// Returns the file's real path, or an empty path when it is refused or absent. The content folder
// is searched first, so a file there hides a generated one of the same name. Any ".." is refused,
// even within a name such as "a..b.png".
std::filesystem::path Content::resolve(std::string_view relative) const {
  std::error_code ec;
  // Paths stay inside the content folders.
  if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string_view::npos) return {};
  if (std::filesystem::is_regular_file(root_ / relative, ec)) return root_ / relative;
  if (!generatedRoot_.empty() && std::filesystem::is_regular_file(generatedRoot_ / relative, ec))
    return generatedRoot_ / relative;
  return {};
}

// Returns the checked template, or null with its faults added to `errors`. The lock is held while
// the template is built, and templates inside it come back through this method, so templatesMutex_
// has to allow the same thread to lock it again. A file that cannot be read or has the wrong shape
// is not cached and is read anew on the next request; faults found while building are normally
// kept.
std::shared_ptr<const TemplateData> Content::loadTemplate(const std::string& rel, std::vector<std::string>& errors) {
  std::lock_guard lock(templatesMutex_);
  if (auto it = templates_.find(rel); it != templates_.end()) {
    auto& t = static_cast<TemplateImpl&>(*it->second);
    if (t.checked && !t.errors.empty()) {
      errors.insert(errors.end(), t.errors.begin(), t.errors.end());
      return nullptr;
    }
    return it->second;  // checked, or being checked further up this thread's stack
  }
  const std::string name = shown(rel);
  json j;
  std::vector<std::string> errs;
  if (rel.find("..") != std::string::npos || (!rel.empty() && rel[0] == '/')) {
    errors.push_back(name + ": a template path stays inside the content folder");
    return nullptr;
  }
  // Read from the content folder directly and not through resolve(), so a template in the
  // generated folder is not found.
  if (!readJsonFile(root_ / rel, name, j, errs)) {
    errors.insert(errors.end(), errs.begin(), errs.end());
    return nullptr;
  }
  if (!j.is_object() || !j.contains("object") || j.size() != 1) {
    errors.push_back(name + ": a template file is {\"object\": {...}}");
    return nullptr;
  }
  auto t = std::make_shared<TemplateImpl>(*this, rel, std::move(j["object"]));
  // Cached before it is checked, so that a use of this template inside itself finds the entry
  // instead of reading and building it again without end.
  templates_[rel] = t;
  std::vector<std::unique_ptr<SceneObject>> scratch;
  // A count of its own, so the verdict does not depend on how many objects the file asking for the
  // template has already made.
  Expansion expansion{name};
  // The flag is cleared so that, after the build, it tells whether this check hit the limit. The
  // outer value is put back afterwards, joined with the new one, so a check further out still
  // learns of a hit in here.
  const bool outerHit = std::exchange(tNestingHit, false);
  const bool nested = tNesting > 0;
  t->build(scratch, nullptr, t->errors, {}, expansion);
  if (t->errors.empty()) {
    std::vector<SceneObject*> roots;
    for (auto& o : scratch)
      if (!o->parent()) roots.push_back(o.get());
    // Runs only on a cleanly decoded tree, so the checks do not add follow-up faults about fields
    // that failed to load. The scratch objects serve the verdict alone and are dropped on return.
    checkObjects(roots, name, t->errors);
  }
  t->checked = true;
  const bool hit = std::exchange(tNestingHit, outerHit || tNestingHit);
  // With ten levels of its own, a template first met five levels below the limit fails there but
  // may pass when loaded alone. Dropping the entry makes the next request check it again; `t`
  // still holds the template, so its errors can be reported below.
  if (hit && nested && !t->errors.empty()) templates_.erase(rel);  // judged again on its own
  if (!t->errors.empty()) {
    errors.insert(errors.end(), t->errors.begin(), t->errors.end());
    return nullptr;
  }
  return t;
}

// Builds a whole scene detached from the world, ready to be switched to. Returns null if this call
// added any fault, an unknown top-level key included. Faults already in `errors` do not count
// against it, which lets validateAll pass one list through many scenes.
std::unique_ptr<PreparedScene> Content::prepareScene(std::string_view name, std::vector<std::string>& errors,
                                                     const std::function<void(float)>& progress) {
  const std::string rel = sceneFile(name);
  const std::string shownName = shown(rel);
  if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos) {
    errors.push_back("scene name '" + std::string(name) + "' is not a plain name");
    return nullptr;
  }
  json j;
  if (!readJsonFile(root_ / rel, shownName, j, errors)) {
    // Amends the message readJsonFile has just added; a failure that left no message would make
    // back() invalid on an empty list.
    if (project_.sceneIndex(name) < 0)
      errors.back() += " (and '" + std::string(name) + "' is not in the scene list of " + shown("project.json") + ")";
    return nullptr;
  }
  const std::size_t before = errors.size();
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
    errors.push_back(shownName + ": a scene file is {\"objects\": [...]}");
    return nullptr;
  }
  for (auto& [k, v] : j.items())
    if (k != "objects") errors.push_back(shownName + ": /" + clipped(k) + ": unknown key (a scene file holds \"objects\")");

  std::size_t total = 0, done = 0;
  const json& objs = j["objects"];
  for (auto& o : objs) total += countObjects(o);
  auto scene = std::make_unique<PreparedScene>();
  scene->name = std::string(name);
  scene->index = project_.sceneIndex(name);
  Expansion expansion{shownName};
  Decoder d(*this, shownName, errors, {}, expansion);
  if (progress) {
    d.onObject = [&] {
      ++done;
      // Reports every 64th object and the last. With 200 objects, the calls come at 64, 128, 192
      // and 200, giving about 0.30, 0.61, 0.91 and 0.95. The rest is left for field decoding and
      // the checks, and 1.0 is sent only once the scene is accepted.
      if (done % 64 == 0 || done == total) progress(0.95f * static_cast<float>(done) / static_cast<float>(total));
    };
  }
  for (std::size_t i = 0; i < objs.size(); ++i)
    if (SceneObject* r = d.build(objs[i], "/objects/" + std::to_string(i), nullptr)) scene->roots.push_back(r);
  // Must come after the loop over all root objects, since a field in the first may refer to an id
  // in the last, and before `j` goes away, since the queued fields point into it.
  d.finish();
  if (errors.size() == before) checkObjects(scene->roots, shownName, errors);
  if (errors.size() != before) return nullptr;
  scene->objects = std::move(d.objects);
  if (progress) progress(1.0f);
  return scene;
}

std::unique_ptr<PreparedScene> Content::prepareScene(int index, std::vector<std::string>& errors) {
  if (index < 0 || index >= static_cast<int>(project_.scenes().size())) {
    errors.push_back("scene index " + std::to_string(index) + " is not in the scene list (0 to " +
                     std::to_string(static_cast<int>(project_.scenes().size()) - 1) + ", " + shown("project.json") + ")");
    return nullptr;
  }
  return prepareScene(project_.scenes()[index], errors);
}

void Content::checkObjects(const std::vector<SceneObject*>& roots, const std::string& shownFile,
                           std::vector<std::string>& errors) const {
  // These run on each scene and template that decodes cleanly; the second group joins in only
  // while validateAll is running.
  for (auto& check : objectChecks_) check(roots, shownFile, errors);
  if (validating_)
    for (auto& check : validateChecks_) check(roots, shownFile, errors);
}

// Every regular file under the content folder. An entry that cannot be looked at (a link
// to itself, a folder that cannot be opened) is a fault of its own; links are not followed
// into folders, so a folder that links to itself or above is listed once.
void Content::listFiles(std::vector<std::string>& files, std::vector<std::string>& errors) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto unreadable = [&](const fs::path& p, const std::error_code& why) {
    errors.push_back(shown(fs::path(p).lexically_relative(root_).generic_string()) + ": cannot be read: " + why.message());
  };
  // Without the option to follow directory links, the iterator lists such a link but does not
  // enter it.
  fs::recursive_directory_iterator it(root_, ec), end;
  if (ec) return unreadable(root_, ec);
  for (fs::path last; it != end; it.increment(ec)) {
    if (ec) {  // the walk cannot go on past a folder it cannot open
      unreadable(last, ec);
      break;
    }
    last = it->path();
    std::error_code kind;
    const fs::file_status st = it->status(kind);  // follows links
    if (kind || st.type() == fs::file_type::not_found) {
      // A link whose target is gone may be reported as not found without an error code, so one is
      // supplied for the message.
      unreadable(it->path(), kind ? kind : std::make_error_code(std::errc::no_such_file_or_directory));
      continue;
    }
    // status() looks through links, so a link to a regular file is listed like the file itself.
    // Paths are stored relative to the root with forward slashes, the form the prefix and suffix
    // tests in validateAll expect.
    if (fs::is_regular_file(st)) files.push_back(it->path().lexically_relative(root_).generic_string());
    else if (!fs::is_directory(st))  // a device or pipe where a file should be: never read
      errors.push_back(shown(it->path().lexically_relative(root_).generic_string()) +
                       ": is not a regular file (" + (fs::is_fifo(st) ? "a pipe" : fs::is_socket(st) ? "a socket" : "a device") + ")");
  }
}

// Loads the content as the game would and gathers every fault in one list; what it builds is
// thrown away. Returns true only if this call added none.
bool Content::validateAll(std::vector<std::string>& errors) {
  const std::size_t before = errors.size();
  validating_ = true;
  // Catches scenes that are listed but absent. Scenes that exist without being listed are still
  // checked by the walk below.
  for (auto& s : project_.scenes())
    if (!exists(sceneFile(s))) errors.push_back(shown(sceneFile(s)) + ": missing file (listed in " + shown("project.json") + ")");
  std::vector<std::string> files;
  listFiles(files, errors);
  std::sort(files.begin(), files.end());  // the same order every run
  auto endsWith = [](const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  };
  for (auto& rel : files) {
    // A check registered for one exact path comes first and replaces the general handling, even
    // for a file under scenes/ or in the top folder.
    auto exact = std::find_if(fileChecks_.begin(), fileChecks_.end(), [&](auto& c) { return c.first == rel; });
    if (exact != fileChecks_.end()) {
      exact->second(rel, errors);
      continue;
    }
    if (rel.find('/') == std::string::npos) continue;  // the top folder's files are read at start-up
    if (rel.rfind("scenes/", 0) == 0) {
      // 7 is the length of "scenes/" and 12 adds the 5 of ".json": "scenes/level1.json" has 18
      // characters, so substr(7, 6) gives "level1". Files in deeper folders are passed over, since
      // a scene name may not contain a slash.
      if (endsWith(rel, ".json") && rel.find('/', 7) == std::string::npos) prepareScene(rel.substr(7, rel.size() - 12), errors);
      continue;
    }
    bool checked = false;
    // The first matching suffix in checks_ wins, so a longer suffix must stand before a shorter
    // one that it ends with. JSON that no check claims is taken to be a template.
    for (auto& [suffix, check] : checks_)
      if (endsWith(rel, suffix)) {
        check(rel, errors);
        checked = true;
        break;
      }
    if (!checked && endsWith(rel, ".json")) loadTemplate(rel, errors);
  }
  // Has to come last: a name used in one file may be carried by an object in another, so the
  // comparison is fair only after all of them have been decoded.
  checkNames(errors);
  validating_ = false;
  return errors.size() == before;
}

void Content::noteCarried(Carried kind, const std::string& value) {
  std::lock_guard lock(namesMutex_);
  carried_.emplace(static_cast<int>(kind), value);
}

void Content::noteNamed(int kind, const std::string& value, const std::string& where) {
  std::lock_guard lock(namesMutex_);
  named_.emplace(kind, value, where);
}

// Reports names that fields mention but nothing in the content provides, such as a misspelt tag.
// It works from what was noted while decoding, so it knows only the files loaded so far.
void Content::checkNames(std::vector<std::string>& errors) {
  using Named = RefResolver::Named;
  // Method names are pooled over all component types. A name passes if any type offers it, whether
  // or not the object it is meant for has such a component.
  std::set<std::string> methods;
  for (auto& [name, type] : registry_.all())
    for (auto& m : type->methods) methods.insert(m.name);
  std::lock_guard lock(namesMutex_);
  std::vector<std::string> found;
  // An object untagged or on the default layer carries those without saying so.
  auto carried = [&](Carried kind, const std::string& v) {
    if (kind == Carried::Tag && v == "Untagged") return true;
    if (kind == Carried::Layer && v == "Default") return true;
    return carried_.count({static_cast<int>(kind), v}) > 0;
  };
  for (auto& [kind, value, where] : named_) {
    // The stored number is turned back into Named, and each case picks its Carried counterpart by
    // name; the two are separate enums, and their numbers need not agree. A kind without a case
    // here is not checked.
    switch (static_cast<Named>(kind)) {
      case Named::Tag:
        if (!carried(Carried::Tag, value))
          found.push_back(where + ": tag " + shortQuote(value) + " is named here, but no object in the content carries it");
        break;
      case Named::Layer:
        if (!carried(Carried::Layer, value))
          found.push_back(where + ": layer " + shortQuote(value) + " is named here, but no object in the content is on it");
        break;
      case Named::Object:
        if (!carried(Carried::Object, value))
          found.push_back(where + ": object " + shortQuote(value) + " is named here, but no object in the content has that name");
        break;
      case Named::Method:
        if (!methods.count(value))
          found.push_back(where + ": method " + shortQuote(value) + " is named here, but no component type offers it");
        break;
    }
  }
  // By file and field, as the reader goes through them.
  std::sort(found.begin(), found.end());
  errors.insert(errors.end(), found.begin(), found.end());
}

}  // namespace engine
