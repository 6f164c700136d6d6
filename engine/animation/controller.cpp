/*
 * Turns a controller's JSON into an asset whose states, parameters and bones refer to each other
 * by index instead of by name. Parser::run reads the parameters first, then each layer, and within
 * a layer the states before whatever looks them up. Masks, look-at lists and clip tracks all add
 * to one bone list as they name bones, so the per-layer drive flags are built last. Faults are
 * collected along the way, and a single one makes the result null.
 */
#include "engine/animation/controller.h"

#include <algorithm>

#include "engine/animation/json_read.h"
#include "engine/scene/content.h"

namespace engine {

using anim_json::json;
using anim_json::Reader;

// A linear search that returns the first match. The parser also uses the -1 result to refuse a
// second state of the same name, so a loaded layer has at most one match.
int LayerDef::findState(std::string_view n) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

const char* parameterTypeName(ParameterType t) {
  switch (t) {
    case ParameterType::Bool: return "bool";
    case ParameterType::Float: return "float";
    case ParameterType::Int: return "int";
    case ParameterType::Trigger: return "trigger";
  }
  // Reached only by a value outside the enum.
  return "?";
}

int ControllerAsset::findParameter(std::string_view n) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == n) return static_cast<int>(i);
  return -1;
}

namespace {

// Good for one run: the asset is created with the parser and filled in place. The root, clip
// source and error list are held by reference and must outlive it. masks_ runs parallel to
// asset_->layers, one entry per layer.
class Parser {
 public:
  Parser(const std::filesystem::path& root, const std::string& rel, const ClipSource& clips,
         std::vector<std::string>& errors)
      : root_(root), clips_(clips), errors_(errors), r_(Content::shownIn(root, rel), errors) {
    asset_->path = rel;
  }

  std::shared_ptr<const ControllerAsset> run() {
    // The caller's list may already hold messages, so success is judged by growth from here and
    // not by an empty list.
    const std::size_t before = r_.errorCount();
    json j;
    if (!r_.load(root_ / asset_->path, j) || !r_.isObject(j, "")) return nullptr;
    r_.knownKeys(j, "", {"parameters", "layers"});
    // Must come before the layers, because condition() looks up each parameter's index and type
    // while the layers are read. The order of the two keys in the JSON does not matter.
    if (auto p = j.find("parameters"); p != j.end()) parameters(*p);
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->empty()) {
      r_.fail("/layers", "expected a non-empty list of layers");
    } else {
      for (std::size_t i = 0; i < layers->size(); ++i) layer((*layers)[i], "/layers/" + std::to_string(i));
    }
    if (r_.errorCount() != before) return nullptr;
    // Bones are known only once every layer is read; masks cover them all.
    for (std::size_t i = 0; i < asset_->layers.size(); ++i) {
      auto& l = asset_->layers[i];
      // With no mask every flag starts true; with one, every flag starts false and the named bones
      // are switched on. Four bones and a mask naming the third give false, false, true, false.
      // The lookup below cannot grow the bone list past the size of drives, because layer() has
      // already registered each mask name.
      std::vector<bool> drives(asset_->bones.size(), masks_[i].empty());
      for (auto& name : masks_[i]) drives[boneIndex(name)] = true;
      l.drives = std::move(drives);
    }
    return asset_;
  }

 private:
  // Finds the bone or appends it. Bones are never removed or reordered, so an index handed out
  // earlier stays valid while later layers add more.
  int boneIndex(const std::string& name) {
    for (std::size_t i = 0; i < asset_->bones.size(); ++i)
      if (asset_->bones[i].name == name) return static_cast<int>(i);
    asset_->bones.push_back({name});
    return static_cast<int>(asset_->bones.size()) - 1;
  }

  void parameters(const json& list) {
    if (!list.is_array()) return r_.fail("/parameters", "expected a list of parameters");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = "/parameters/" + std::to_string(i);
      const json& p = list[i];
      if (!r_.isObject(p, at)) continue;
      r_.knownKeys(p, at, {"name", "type", "default"});
      ParameterDef d;
      std::string type;
      if (!r_.string(p, at, "name", d.name, true) || !r_.string(p, at, "type", type, true)) continue;
      if (d.name.empty()) {
        r_.fail(at + "/name", "a parameter needs a name");
        continue;
      }
      if (asset_->findParameter(d.name) >= 0) {
        r_.fail(at + "/name", "parameter '" + d.name + "' is declared twice");
        continue;
      }
      // The declared type decides how "default" is read and which field receives it. A faulty
      // default does not stop the parameter from being added, so conditions that name it still
      // find it.
      if (type == "bool") d.type = ParameterType::Bool, r_.boolean(p, at, "default", d.boolDefault);
      else if (type == "trigger") d.type = ParameterType::Trigger, r_.boolean(p, at, "default", d.boolDefault);
      else if (type == "float") d.type = ParameterType::Float, r_.number(p, at, "default", d.floatDefault);
      else if (type == "int") d.type = ParameterType::Int, r_.integer(p, at, "default", d.intDefault);
      else {
        r_.fail(at + "/type", "'" + type + "' is not a parameter type (bool, float, int, trigger)");
        continue;
      }
      asset_->parameters.push_back(std::move(d));
    }
  }

  void layer(const json& l, const std::string& at) {
    LayerDef d;
    std::vector<std::string> mask;
    // The slot is added before anything can fail, so a layer that returns early still has an entry
    // in both lists. The finished layer replaces it at the end.
    asset_->layers.emplace_back();  // index kept stable for the masks
    masks_.emplace_back();
    if (!r_.isObject(l, at)) return;
    r_.knownKeys(l, at, {"name", "weight", "bones", "lookAt", "defaultState", "states", "transitions"});
    r_.string(l, at, "name", d.name);
    if (r_.number(l, at, "weight", d.weight) && (d.weight < 0 || d.weight > 1))
      r_.fail(at + "/weight", "a layer weight lies between 0 and 1");

    // A missing key or "all" leaves the mask empty, which run() reads as every bone. An empty list
    // in the file is therefore refused: it would otherwise mean the opposite of what it says.
    if (auto b = l.find("bones"); b != l.end() && !(b->is_string() && *b == "all")) {
      if (!b->is_array() || b->empty()) {
        r_.fail(at + "/bones", "expected \"all\" or a non-empty list of bone names");
      } else {
        for (std::size_t i = 0; i < b->size(); ++i) {
          if (!(*b)[i].is_string() || (*b)[i].get<std::string>().empty()) {
            r_.fail(at + "/bones/" + std::to_string(i), "expected a bone name");
            continue;
          }
          mask.push_back((*b)[i].get<std::string>());
          // Registers the bone even if no clip keys it, so that run() finds it when it builds the
          // flags.
          boneIndex(mask.back());
        }
      }
    }
    if (auto la = l.find("lookAt"); la != l.end()) d.lookAt = lookAt(*la, at + "/lookAt");

    // States come first because defaultState and the transitions are resolved against d.states. A
    // state refused here is unknown to them, so one bad state can lead to further messages below.
    auto states = l.find("states");
    if (states == l.end() || !states->is_array() || states->empty()) {
      r_.fail(at + "/states", "expected a non-empty list of states");
    } else {
      for (std::size_t i = 0; i < states->size(); ++i) state(d, (*states)[i], at + "/states/" + std::to_string(i));
    }
    // Without this key the default stays at index 0, the first state listed.
    if (auto ds = l.find("defaultState"); ds != l.end()) {
      if (!ds->is_string()) r_.fail(at + "/defaultState", "expected a state name");
      else if ((d.defaultState = d.findState(ds->get<std::string>())) < 0)
        r_.fail(at + "/defaultState", "no state named '" + ds->get<std::string>() + "' in this layer");
    }
    if (auto ts = l.find("transitions"); ts != l.end()) {
      if (!ts->is_array()) r_.fail(at + "/transitions", "expected a list of transitions");
      else
        for (std::size_t i = 0; i < ts->size(); ++i)
          transition(d, (*ts)[i], at + "/transitions/" + std::to_string(i));
    }
    // Any-state transitions win over the current state's own.
    std::stable_partition(d.transitions.begin(), d.transitions.end(), [](const TransitionDef& t) { return t.from < 0; });
    // Transitions hold state indices, so the states must keep their file order from here on; only
    // the transitions were regrouped.
    asset_->layers.back() = std::move(d);
    masks_.back() = std::move(mask);
  }

  std::optional<LookAtBones> lookAt(const json& la, const std::string& at) {
    if (!r_.isObject(la, at)) return std::nullopt;
    r_.knownKeys(la, at, {"body", "head", "eyes"});
    LookAtBones out;
    // Resolves one list of names into bone indices. A bad entry is reported and skipped, and the
    // rest are still read.
    auto names = [&](const char* key, std::vector<int>& into) {
      auto it = la.find(key);
      if (it == la.end()) return;
      if (!it->is_array()) return r_.fail(at + "/" + key, "expected a list of bone names");
      for (std::size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_string() || (*it)[i].get<std::string>().empty())
          r_.fail(at + "/" + key + "/" + std::to_string(i), "expected a bone name");
        else
          into.push_back(boneIndex((*it)[i].get<std::string>()));
      }
    };
    names("body", out.body);
    names("eyes", out.eyes);
    std::string head;
    // The head is a single name, not a list; when it is absent, the index stays -1.
    if (r_.string(la, at, "head", head) && !head.empty()) out.head = boneIndex(head);
    // Turned bones are rewritten every frame, so the turn never accumulates.
    for (int b : out.body) asset_->bones[b].rotates = true;
    for (int b : out.eyes) asset_->bones[b].rotates = true;
    if (out.head >= 0) asset_->bones[out.head].rotates = true;
    if (out.body.empty() && out.eyes.empty() && out.head < 0)
      r_.fail(at, "name at least one bone (\"body\", \"head\" or \"eyes\")");
    return out;
  }

  void state(LayerDef& layer, const json& s, const std::string& at) {
    if (!r_.isObject(s, at)) return;
    r_.knownKeys(s, at, {"name", "clip", "speed", "loop", "length"});
    StateDef d;
    if (!r_.string(s, at, "name", d.name, true)) return;
    if (d.name.empty()) return r_.fail(at + "/name", "a state needs a name");
    // Transitions and defaultState find states by name, so a repeated name would leave the later
    // state out of their reach. The same name in another layer is fine, since the search covers
    // one layer.
    if (layer.findState(d.name) >= 0) return r_.fail(at + "/name", "state '" + d.name + "' is declared twice in this layer");
    if (r_.number(s, at, "speed", d.speed) && d.speed < 0) r_.fail(at + "/speed", "a state's speed is 0 or more");

    std::string clipPath;
    const auto clipKey = s.find("clip");
    // An explicit null counts as no clip, so the state falls through to reading its own "length".
    if (clipKey != s.end() && !clipKey->is_null() && r_.string(s, at, "clip", clipPath)) {
      if (anim_json::checkRelative(clipPath, r_, at + "/clip")) {
        // The clip's messages are gathered apart so that they follow the line naming the state
        // that asked for it.
        std::vector<std::string> clipErrors;
        d.clip = clips_(clipPath, clipErrors);
        if (!d.clip) {
          r_.fail(at + "/clip", "clip '" + Content::shownIn(root_, clipPath) + "' could not be loaded");
          errors_.insert(errors_.end(), clipErrors.begin(), clipErrors.end());
        }
      }
    }
    if (d.clip) {
      if (s.contains("length")) r_.fail(at + "/length", "a state with a clip runs for the clip's length");
      // Copied from the clip before "loop" is read further down, so a flag written on the state
      // overrides the clip's.
      d.length = d.clip->length;
      d.loop = d.clip->loop;
      for (auto& t : d.clip->tracks) {
        const int b = boneIndex(t.bone);
        // The flags only ever turn on: a bone counts as rotating or moving once any clip in any
        // layer keys it that way, whatever later clips leave out.
        asset_->bones[b].rotates = asset_->bones[b].rotates || !t.rotation.empty();
        asset_->bones[b].moves = asset_->bones[b].moves || !t.position.empty();
        // Pushed once per track and in track order, so trackBones[i] belongs to clip->tracks[i].
        d.trackBones.push_back(b);
      }
    } else if (r_.number(s, at, "length", d.length) && d.length <= 0) {
      r_.fail(at + "/length", "a state's length is more than 0 seconds");
    }
    r_.boolean(s, at, "loop", d.loop);
    layer.states.push_back(std::move(d));
  }

  void transition(LayerDef& layer, const json& t, const std::string& at) {
    if (!r_.isObject(t, at)) return;
    r_.knownKeys(t, at, {"from", "to", "conditions", "exitTime", "duration", "toSelf"});
    TransitionDef d;
    std::string from, to;
    if (!r_.string(t, at, "from", from, true) || !r_.string(t, at, "to", to, true)) return;
    // "any" keeps from at -1, the same value findState returns for an unknown name, so the word
    // has to be tested first. It also means that a state named "any" cannot be used as a source.
    if (from != "any" && (d.from = layer.findState(from)) < 0)
      r_.fail(at + "/from", "no state named '" + from + "' in this layer (or \"any\")");
    if ((d.to = layer.findState(to)) < 0) r_.fail(at + "/to", "no state named '" + to + "' in this layer");
    if (r_.number(t, at, "duration", d.duration) && d.duration < 0) r_.fail(at + "/duration", "a duration is 0 seconds or more");
    // Read through a local so that exitTime stays unset when the key is absent; an exit time of 0
    // is a condition of its own and differs from having none.
    float exit = 0;
    if (t.contains("exitTime") && r_.number(t, at, "exitTime", exit)) {
      if (exit < 0) r_.fail(at + "/exitTime", "an exit time is a normalized time, 0 or more");
      d.exitTime = exit;
    }
    r_.boolean(t, at, "toSelf", d.toSelf);
    if (d.toSelf && d.from >= 0) r_.fail(at + "/toSelf", "only transitions from \"any\" state take toSelf");
    if (auto cs = t.find("conditions"); cs != t.end()) {
      if (!cs->is_array()) r_.fail(at + "/conditions", "expected a list of conditions");
      else
        for (std::size_t i = 0; i < cs->size(); ++i) condition(d, (*cs)[i], at + "/conditions/" + std::to_string(i));
    }
    // Without either it would fire on every frame.
    if (!t.contains("exitTime") && (!t.contains("conditions") || t["conditions"].empty()))
      r_.fail(at, "a transition needs conditions or an exit time");
    // Added even when faults were reported above, possibly with an index of -1. That does no harm
    // because run() then returns null.
    layer.transitions.push_back(std::move(d));
  }

  void condition(TransitionDef& tr, const json& c, const std::string& at) {
    if (!r_.isObject(c, at)) return;
    r_.knownKeys(c, at, {"param", "op", "value"});
    Condition d;
    std::string name, op;
    // The parameter name is required. The op may be missing, and what happens then depends on the
    // parameter's type.
    if (!r_.string(c, at, "param", name, true) || !r_.string(c, at, "op", op)) return;
    d.parameter = asset_->findParameter(name);
    if (d.parameter < 0) return r_.fail(at + "/param", "no parameter named '" + name + "' (declare it under /parameters)");
    const ParameterType type = asset_->parameters[d.parameter].type;
    struct Op {
      const char* name;
      ConditionOp op;
      bool fits[4];  // bool, float, int, trigger
    };
    // fits is indexed by the numeric value of ParameterType, so its columns must follow the enum's
    // order, and a new type needs a column in every row. "greater" on an int reads fits[2] and
    // passes; on a trigger it reads fits[3] and is refused.
    static constexpr Op ops[] = {
        {"true", ConditionOp::True, {true, false, false, false}},
        {"false", ConditionOp::False, {true, false, false, false}},
        {"greater", ConditionOp::Greater, {false, true, true, false}},
        {"less", ConditionOp::Less, {false, true, true, false}},
        {"equals", ConditionOp::Equals, {false, false, true, false}},
        {"notEquals", ConditionOp::NotEquals, {false, false, true, false}},
        {"set", ConditionOp::Set, {false, false, false, true}},
    };
    // A trigger has just one op, so it can be filled in and then go through the same table check
    // as a written one. The other types have several, so the message lists the choices for the
    // type at hand.
    if (op.empty()) {
      if (type != ParameterType::Trigger)
        return r_.fail(at + "/op", std::string("missing; a ") + parameterTypeName(type) + " parameter takes " +
                                       (type == ParameterType::Bool    ? "\"true\" or \"false\""
                                        : type == ParameterType::Float ? "\"greater\" or \"less\""
                                                                       : "\"equals\", \"notEquals\", \"greater\" or \"less\""));
      op = "set";
    }
    const Op* found = nullptr;
    for (auto& o : ops)
      if (op == o.name) found = &o;
    if (!found) return r_.fail(at + "/op", "'" + op + "' is not a condition (true, false, greater, less, equals, notEquals, set)");
    if (!found->fits[static_cast<int>(type)])
      return r_.fail(at + "/op", "'" + op + "' does not apply to " + parameterTypeName(type) + " parameter '" + name + "'");
    d.op = found->op;
    const bool numeric = type == ParameterType::Float || type == ParameterType::Int;
    if (numeric) {
      // Required, since a forgotten value would otherwise silently compare with the default 0.
      if (!c.contains("value")) return r_.fail(at + "/value", "missing (the number to compare with)");
      // Floats fill value and ints fill intValue, leaving the other at 0, so a reader of the
      // condition must pick the field by the parameter's type.
      if (type == ParameterType::Float ? !r_.number(c, at, "value", d.value) : !r_.integer(c, at, "value", d.intValue)) return;
    } else if (c.contains("value")) {
      return r_.fail(at + "/value", std::string("a ") + parameterTypeName(type) + " condition takes no value");
    }
    tr.conditions.push_back(d);
  }

  const std::filesystem::path& root_;
  const ClipSource& clips_;
  std::vector<std::string>& errors_;
  Reader r_;
  std::shared_ptr<ControllerAsset> asset_ = std::make_shared<ControllerAsset>();
  std::vector<std::vector<std::string>> masks_;  // per layer; empty: every bone
};

}  // namespace

std::shared_ptr<const ControllerAsset> loadController(const std::filesystem::path& root, const std::string& relative,
                                                      const ClipSource& clips, std::vector<std::string>& errors) {
  // The empty test comes first, so relative[0] always has a character to read. ".." is refused
  // anywhere in the text, even inside a file name such as "a..b". The message is pushed directly
  // because no Reader exists yet.
  if (relative.empty() || relative.find("..") != std::string::npos || relative[0] == '/') {
    errors.push_back("animation controller '" + relative + "' is not a path inside content/");
    return nullptr;
  }
  // The parser is a temporary, but the asset is held by a shared pointer and outlives it; callers
  // receive it as const.
  return Parser(root, relative, clips, errors).run();
}

}  // namespace engine
