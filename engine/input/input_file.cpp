/*
 * Turns JSON into input bindings and a touch layout, and writes a player's changes back as JSON.
 * Small readers check one value each and throw Bad with its path; the loaders catch it per entry,
 * so one fault does not hide the next. loadInputContent is all or nothing: it gathers everything
 * locally and hands it to Input only when no error was noted. loadUserInput then works on top of
 * that and applies entry by entry. saveUserInput stores the differences from the defaults, in the
 * shape loadUserInput reads.
 */
#include "engine/input/input_file.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/scene/json_file.h"
#include "engine/settings/settings.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace engine {

namespace {

// Thrown with the JSON path of the entry at fault; turned into "file: path: message".
struct Bad {
  std::string where, what;
};

std::string quoted(const json& j) { return j.dump(); }

// Refuses misspelt members, which would otherwise be passed over without a word and leave a
// default in force. Throws at the first one, so a second in the same object shows up only once
// that is gone.
void members(const json& j, const std::string& where, std::initializer_list<std::string_view> allowed) {
  if (!j.is_object()) throw Bad{where, "expected an object, found " + std::string(j.type_name())};
  for (auto& [k, v] : j.items()) {
    bool ok = false;
    for (auto a : allowed) ok = ok || a == k;
    if (!ok) throw Bad{jsonPath(where, k), "unknown member"};
  }
}

// The range message in axisBinding spells out 100 as text, so the two change together.
constexpr float kMaxAnalogScale = 100;

float number(const json& j, const std::string& where) {
  if (!j.is_number()) throw Bad{where, "expected a number, found " + quoted(j)};
  return j.get<float>();
}

std::string text(const json& j, const std::string& where) {
  if (!j.is_string()) throw Bad{where, "expected a string, found " + quoted(j)};
  return j.get<std::string>();
}

InputSource source(const json& j, const std::string& where) {
  if (!j.is_string()) throw Bad{where, "expected an input name, found " + quoted(j)};
  auto s = InputSource::parse(j.get<std::string>());
  if (!s) throw Bad{where, "unknown input " + quoted(j)};
  return *s;
}

// An empty list is valid and means no input. One bad name throws away the whole list, so a binding
// is never applied in part.
std::vector<InputSource> sources(const json& j, const std::string& where) {
  if (!j.is_array()) throw Bad{where, "expected a list of input names, found " + quoted(j)};
  std::vector<InputSource> out;
  for (std::size_t i = 0; i < j.size(); ++i) out.push_back(source(j[i], jsonPath(where, i)));
  return out;
}

// Members left out keep the defaults of AxisBinding, not those of a binding already in Input. The
// first fault throws and ends the reading of this axis.
AxisBinding axisBinding(const json& j, const std::string& where) {
  members(j, where, {"negative", "positive", "analog", "deadZone"});
  AxisBinding a;
  if (j.contains("negative")) a.negative = sources(j["negative"], jsonPath(where, "negative"));
  if (j.contains("positive")) a.positive = sources(j["positive"], jsonPath(where, "positive"));
  if (j.contains("analog")) {
    const json& list = j["analog"];
    if (!list.is_array()) throw Bad{jsonPath(where, "analog"), "expected a list, found " + quoted(list)};
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = jsonPath(jsonPath(where, "analog"), i);
      AnalogBinding an;
      if (list[i].is_string()) {
        an.source = source(list[i], at);
      } else {
        members(list[i], at, {"source", "scale", "invert"});
        if (!list[i].contains("source")) throw Bad{at, "needs \"source\""};
        an.source = source(list[i]["source"], jsonPath(at, "source"));
        if (list[i].contains("scale")) {
          an.scale = number(list[i]["scale"], jsonPath(at, "scale"));
          // Past this one mouse count turns the camera around many times; 0 is a dead input.
          if (!(std::abs(an.scale) > 0 && std::abs(an.scale) <= kMaxAnalogScale))
            throw Bad{jsonPath(at, "scale"), "must be from -100 to 100 and not 0 (\"invert\" turns it round), not " +
                                                 list[i]["scale"].dump()};
        }
        if (list[i].contains("invert")) {
          if (!list[i]["invert"].is_boolean()) throw Bad{jsonPath(at, "invert"), "expected true or false"};
          an.invert = list[i]["invert"].get<bool>();
        }
      }
      a.analog.push_back(an);
    }
  }
  if (j.contains("deadZone")) {
    a.deadZone = number(j["deadZone"], jsonPath(where, "deadZone"));
    // At 1 the rescaling by 1 / (1 - dead zone) would divide by zero.
    if (a.deadZone < 0 || a.deadZone >= 1) throw Bad{jsonPath(where, "deadZone"), "must be at least 0 and below 1"};
  }
  return a;
}

int keyCode(const std::string& name, const std::string& where) {
  auto s = InputSource::parse(name);
  if (!s || s->kind != InputSource::Kind::Key) throw Bad{where, "unknown key \"" + name + "\""};
  return s->code;
}

Rect rect(const json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 4) throw Bad{where, "expected [x, y, width, height], found " + quoted(j)};
  Rect r{{number(j[0], jsonPath(where, 0)), number(j[1], jsonPath(where, 1))},
         {number(j[2], jsonPath(where, 2)), number(j[3], jsonPath(where, 3))}};
  if (r.size.x < 0 || r.size.y < 0) throw Bad{where, "width and height must not be negative"};
  return r;
}

Vec2 point(const json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 2) throw Bad{where, "expected [x, y], found " + quoted(j)};
  return {number(j[0], jsonPath(where, 0)), number(j[1], jsonPath(where, 1))};
}

// Each part and button on its own, so every broken one is named.
TouchLayout touchLayout(const json& j, const InputBindings& b, const std::function<void(const Bad&)>& note) {
  // A part that throws midway leaves its fields half set in t. The caller drops the whole layout
  // once anything was noted, so such a state does not reach Input.
  TouchLayout t;
  auto part = [&](auto&& read) {
    try {
      read();
    } catch (const Bad& bad) {
      note(bad);
    }
  };
  // In a part of its own, so that an unknown member is noted and the known ones are still read.
  part([&] { members(j, "/touch", {"stick", "drag", "buttons"}); });
  if (!j.is_object()) return t;
  if (j.contains("stick")) part([&] {
      const json& s = j["stick"];
      members(s, "/touch/stick", {"zone", "rest", "radius", "deadZone"});
      t.stick.enabled = true;
      if (!s.contains("zone")) throw Bad{"/touch/stick", "needs \"zone\""};
      t.stick.zone = rect(s["zone"], "/touch/stick/zone");
      // Needs the zone read first, as its centre is the fallback.
      t.stick.rest = s.contains("rest") ? point(s["rest"], "/touch/stick/rest") : t.stick.zone.centre();
      if (s.contains("radius")) t.stick.radius = number(s["radius"], "/touch/stick/radius");
      if (t.stick.radius <= 0) throw Bad{"/touch/stick/radius", "must be above 0"};
      if (s.contains("deadZone")) t.stick.deadZone = number(s["deadZone"], "/touch/stick/deadZone");
      if (t.stick.deadZone < 0 || t.stick.deadZone >= 1)
        throw Bad{"/touch/stick/deadZone", "must be at least 0 and below 1"};
    });
  if (j.contains("drag")) part([&] {
      members(j["drag"], "/touch/drag", {"zone"});
      t.drag.enabled = true;
      if (!j["drag"].contains("zone")) throw Bad{"/touch/drag", "needs \"zone\""};
      t.drag.zone = rect(j["drag"]["zone"], "/touch/drag/zone");
    });
  if (j.contains("buttons")) {
    const json& list = j["buttons"];
    if (!list.is_array()) {
      note(Bad{"/touch/buttons", "expected a list, found " + quoted(list)});
      return t;
    }
    std::set<std::string> ids;
    for (std::size_t i = 0; i < list.size(); ++i) part([&] {
        const std::string at = jsonPath("/touch/buttons", i);
        const json& e = list[i];
        members(e, at, {"id", "rect", "key", "button", "axis", "label", "hidden"});
        TouchLayout::Button btn;
        if (!e.contains("id")) throw Bad{at, "needs \"id\""};
        btn.id = text(e["id"], jsonPath(at, "id"));
        // The id is claimed before the other members are checked: a later button with the same id
        // is reported even if this one turns out broken.
        if (!ids.insert(btn.id).second) throw Bad{jsonPath(at, "id"), "\"" + btn.id + "\" is used twice"};
        if (!e.contains("rect")) throw Bad{at, "needs \"rect\""};
        btn.rect = rect(e["rect"], jsonPath(at, "rect"));
        if (e.contains("key")) btn.key = keyCode(text(e["key"], jsonPath(at, "key")), jsonPath(at, "key"));
        if (e.contains("button")) {
          btn.button = text(e["button"], jsonPath(at, "button"));
          // Looks into the bindings just read, so loadInputContent must fill axes and buttons
          // before it calls touchLayout.
          if (!b.buttons.count(btn.button))
            throw Bad{jsonPath(at, "button"), "no button \"" + btn.button + "\" in \"buttons\""};
        }
        if (e.contains("axis")) {
          btn.axis = text(e["axis"], jsonPath(at, "axis"));
          if (!b.axes.count(btn.axis)) throw Bad{jsonPath(at, "axis"), "no axis \"" + btn.axis + "\" in \"axes\""};
        }
        // One of the three is enough and they may be combined. A key code of 0 counts as no key.
        if (!btn.key && btn.button.empty() && btn.axis.empty()) throw Bad{at, "needs \"key\", \"button\" or \"axis\""};
        if (e.contains("label")) btn.label = text(e["label"], jsonPath(at, "label"));
        if (e.contains("hidden")) {
          if (!e["hidden"].is_boolean())
            throw Bad{jsonPath(at, "hidden"), "expected true or false, found " + quoted(e["hidden"])};
          btn.hidden = e["hidden"].get<bool>();
        }
        t.buttons.push_back(std::move(btn));
      });
  }
  return t;
}

// The reverse of sources. Starting from json::array() makes an empty list come out as [], which
// sources accepts, and not as null, which it refuses.
json sourceList(const std::vector<InputSource>& list) {
  json out = json::array();
  for (auto& s : list) out.push_back(s.name());
  return out;
}

// Writes the dead zone and all lists even where they equal the defaults: axisBinding starts from a
// fresh AxisBinding, so a value left out here would come back as that type's default and not as
// the player's.
json axisJson(const AxisBinding& a) {
  json out = json::object();
  out["negative"] = sourceList(a.negative);
  out["positive"] = sourceList(a.positive);
  json analog = json::array();
  for (auto& an : a.analog) {
    if (an.scale == 1.0f && !an.invert) {
      analog.push_back(an.source.name());
    } else {
      json e{{"source", an.source.name()}, {"scale", an.scale}};
      if (an.invert) e["invert"] = true;
      analog.push_back(e);
    }
  }
  out["analog"] = analog;
  out["deadZone"] = a.deadZone;
  return out;
}

}  // namespace

bool loadInputContent(const fs::path& file, Input& input, std::vector<std::string>& errors) {
  const std::string name = file.string();
  json d;
  if (!readJsonFile(file, name, d, errors)) return false;
  // The caller's list may already hold lines, so success is judged by growth and not by emptiness.
  const std::size_t before = errors.size();
  auto note = [&](const Bad& bad) { errors.push_back(name + ": " + bad.where + ": " + bad.what); };
  if (!d.is_object()) {
    errors.push_back(name + ": /: expected an object, found " + std::string(d.type_name()));
    return false;
  }
  for (auto& [k, v] : d.items())
    if (k != "axes" && k != "buttons" && k != "keys" && k != "touch") note(Bad{jsonPath("", k), "unknown member"});
  InputBindings b;
  // Each entry on its own, so every broken one is named.
  auto section = [&](const char* key, const char* what, auto&& entry) {
    if (!d.contains(key)) return;
    if (!d[key].is_object()) return note(Bad{jsonPath("", key), std::string("expected an object of ") + what});
    for (auto& [n, v] : d[key].items()) {
      try {
        entry(n, v, jsonPath(jsonPath("", key), n));
      } catch (const Bad& bad) {
        note(bad);
      }
    }
  };
  // The right side is evaluated first, so an axis that fails to read leaves no entry in b, and a
  // touch button naming it is reported too. The same goes for buttons.
  section("axes", "axis names", [&](const std::string& n, const json& v, const std::string& at) { b.axes[n] = axisBinding(v, at); });
  section("buttons", "button names",
          [&](const std::string& n, const json& v, const std::string& at) { b.buttons[n].inputs = sources(v, at); });
  // Stored by code, not by name: two names for one key share an entry and the one visited last
  // wins.
  section("keys", "key names",
          [&](const std::string& n, const json& v, const std::string& at) { b.keys[keyCode(n, at)] = sources(v, at); });
  TouchLayout layout;
  if (d.contains("touch")) layout = touchLayout(d["touch"], b, note);
  if (errors.size() != before) return false;
  input.setBindings(std::move(b));
  input.touchControls().setLayout(std::move(layout));
  return true;
}

bool loadInputContent(const fs::path& file, Input& input, std::string& error) {
  std::vector<std::string> errors;
  const bool ok = loadInputContent(file, input, errors);
  error.clear();
  for (auto& e : errors) error += (error.empty() ? "" : "\n") + e;
  return ok;
}

// Must run after loadInputContent, since axes and buttons can be rebound only if Input has them. A
// fault in the file as a whole ends with one message and no change; a fault in an entry costs just
// that entry.
std::vector<std::string> loadUserInput(const fs::path& file, Input& input) {
  std::vector<std::string> messages;
  std::error_code ec;
  if (!fs::exists(file, ec)) return messages;
  const std::string name = file.string();
  json doc;
  std::string reason;
  if (readJson(file, doc, reason, kMaxPlayerFileBytes) != JsonRead::Ok) return {name + ": " + reason + "; the input bindings from the game are used"};
  auto note = [&](const Bad& b) { messages.push_back(name + ": " + b.where + ": " + b.what + "; entry skipped"); };
  const json& d = doc;
  if (!d.is_object()) return {name + ": /: expected an object; the input bindings from the game are used"};
  for (auto& [section, body] : d.items()) {
    // "touch" is not accepted here: the layout comes from the content alone.
    if (section != "axes" && section != "buttons" && section != "keys") {
      messages.push_back(name + ": " + jsonPath("", section) + ": unknown member; skipped");
      continue;
    }
    if (!body.is_object()) {
      messages.push_back(name + ": " + jsonPath("", section) + ": expected an object; skipped");
      continue;
    }
    for (auto& [entry, v] : body.items()) {
      const std::string where = jsonPath(jsonPath("", section), entry);
      try {
        if (section == "axes") {
          // axisBinding runs to its end before rebindAxis is called, so a broken entry leaves the
          // present binding as it was. An unknown name throws into the catch below and gets the
          // same "entry skipped" ending.
          if (!input.rebindAxis(entry, axisBinding(v, where))) throw Bad{where, "the game has no such axis"};
        } else if (section == "buttons") {
          if (!input.rebindButton(entry, ButtonBinding{sources(v, where)})) throw Bad{where, "the game has no such button"};
        } else {
          input.rebindKey(keyCode(entry, where), sources(v, where));
        }
      } catch (const Bad& b) {
        note(b);
      }
    }
  }
  return messages;
}

// Rebuilds the file from scratch: a binding set back to the game's own drops out, and with no
// differences the result is {}. The target is replaced in the last step, so a failure before it
// leaves the old file whole.
bool saveUserInput(const fs::path& file, const Input& input, std::string& error) {
  const InputBindings& now = input.bindings();
  const InputBindings& base = input.defaultBindings();
  json doc = json::object();
  for (auto& [name, a] : now.axes)
    if (auto it = base.axes.find(name); it == base.axes.end() || !(it->second == a)) doc["axes"][name] = axisJson(a);
  for (auto& [name, b] : now.buttons)
    if (auto it = base.buttons.find(name); it == base.buttons.end() || !(it->second == b))
      doc["buttons"][name] = sourceList(b.inputs);
  // The union of both maps is needed, as a key may be missing from either. Say the game maps key
  // 107 and the current bindings have no entry for it: the code comes from base, nl is empty, dl
  // is not, and [] is written.
  std::set<int> codes;
  for (auto& [c, l] : now.keys) codes.insert(c);
  for (auto& [c, l] : base.keys) codes.insert(c);
  for (int c : codes) {
    auto n = now.keys.find(c), d = base.keys.find(c);
    const std::vector<InputSource> empty;
    const auto& nl = n == now.keys.end() ? empty : n->second;
    const auto& dl = d == base.keys.end() ? empty : d->second;
    // An empty list is written too: it removes what the game adds to that key.
    if (nl != dl) doc["keys"][InputSource{InputSource::Kind::Key, c}.name()] = sourceList(nl);
  }

  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    error = file.parent_path().string() + ": cannot be created (" + ec.message() + ")";
    return false;
  }
  fs::path tmp = file;
  // Next to the target, so the rename stays within one directory; the process id keeps two running
  // games from writing the same temporary file.
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << doc.dump(2) << '\n';
    // Buffered text may fail only when it is handed to the system, so flush before testing the
    // stream. The enclosing block then closes the file ahead of the rename.
    out.flush();
    if (!out) {
      error = tmp.string() + ": cannot be written";
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, file, ec);
  if (ec) {
    // Built before remove, which overwrites ec.
    error = file.string() + ": cannot be replaced (" + ec.message() + ")";
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// The bindings sit beside the settings file, so they follow its lookup. An empty settings path
// stays empty here; otherwise the result would be a bare input.json in the working directory.
fs::path userInputPath(const std::function<const char*(const char*)>& getenv) {
  fs::path settings = Settings::userConfigPath(getenv);
  return settings.empty() ? fs::path() : settings.parent_path() / "input.json";
}

}  // namespace engine
