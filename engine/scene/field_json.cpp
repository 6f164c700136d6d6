/*
 * Turns JSON into the fields of C++ objects and back, driven by run-time type descriptions instead
 * of code per type. decodeFields walks an object's keys and hands each value to decodeValue, which
 * switches on the field kind and recurses for optionals, lists and records. Faults go to one
 * shared error list, each with a slash-separated path, and the walk carries on with the next field
 * or element; as nothing is returned, failure shows only in that list having grown. Names and
 * references go through the RefResolver. encodeValue and encodeFields mirror the walk, but write
 * object and component references as readable names.
 */
#include "engine/scene/field_json.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/scene/project.h"
#include "engine/scene/quoted.h"

namespace engine {

using nlohmann::json;

namespace {

// Words a value's type for the "got ..." half of a message. The library keeps signed and unsigned
// integers as separate types, and both land in the default branch.
std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a bool";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a number (" + clipped(v.dump()) + ")";
    default: return "an integer (" + clipped(v.dump()) + ")";
  }
}

// Needs room for n floats in out. On false, out may already hold the elements before the bad one,
// so the callers here pass locals and copy them on only after success.
bool numbers(const json& v, std::size_t n, float* out) {
  if (!v.is_array() || v.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}


std::string withUnit(double d, const Range& r) {
  // The degree sign takes two bytes in UTF-8, hence the two-byte prefix compared below.
  const std::string_view u = r.unit;
  // "30°", "10/s", but "2 m".
  const bool tight = u.empty() || u[0] == '/' || u.substr(0, 2) == "°";
  std::string out = shortNumber(d);
  if (!tight) out += ' ';
  out += u;
  return out;
}

// A float field refuses what a float cannot hold, and anything outside its range. The
// message is only put together for a value that fails: this runs for every number of
// every scene loaded. `index` names the element of a vector (-1: the field itself).
bool inRange(const ValueType& t, double d, const std::string& path, int index, std::vector<std::string>& errors,
             bool isFloat) {
  auto where = [&] { return index < 0 ? path : path + "/" + std::to_string(index); };
  // Written as a negated <= so that NaN, for which every comparison is false, is refused along
  // with infinities and doubles beyond FLT_MAX.
  if (isFloat && !(std::fabs(d) <= FLT_MAX)) {
    errors.push_back(where() + ": " + shortNumber(d) + " does not fit in a float");
    return false;
  }
  if (!t.ranged) return true;
  const Range& r = t.range;
  // Both bounds are inclusive: a value equal to min or max passes.
  if (!(d < r.min || d > r.max)) return true;
  // An infinite bound marks a one-sided range, so only the finite side is named: -1 against a
  // minimum of 0 with unit "m" gives "-1 m is out of range (at least 0 m)".
  const std::string bounds = std::isinf(r.min)   ? "at most " + withUnit(r.max, r)
                             : std::isinf(r.max) ? "at least " + withUnit(r.min, r)
                                                 : withUnit(r.min, r) + " to " + withUnit(r.max, r);
  errors.push_back(where() + ": " + withUnit(d, r) + " is out of range (" + bounds + ")");
  return false;
}

// Vectors: a list of exactly `n` finite numbers, each within the range.
void vector(const ValueType& t, float* dst, std::size_t n, const json& v, const std::string& path,
            std::vector<std::string>& errors) {
  // Sized for the widest caller, Vec4. Working here leaves dst as it was unless every element
  // passes.
  float tmp[4];
  if (!numbers(v, n, tmp)) {
    errors.push_back(path + ": expected a list of " + std::to_string(n) + " numbers, got " + describe(v));
    return;
  }
  // The check reads the JSON double, not the rounded float: 0.1 becomes about 0.1000000015 as a
  // float and would wrongly exceed a maximum of 0.1. Having inRange on the left of && makes it run
  // for each element, so all bad ones are reported.
  bool ok = true;
  for (std::size_t i = 0; i < n; ++i)
    ok = inRange(t, v[i].get<double>(), path, static_cast<int>(i), errors, true) && ok;
  if (ok) std::copy(tmp, tmp + n, dst);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes a list of 3 or 4 numbers in 0..1, or a hex string. c is assigned only at the end, so a
// refused value leaves it alone.
bool parseColor(const json& v, Color& c) {
  // The fourth entry stays 1, fully opaque, when the input gives no alpha.
  float f[4] = {1, 1, 1, 1};
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    if (!numbers(v, v.size(), f)) return false;
    for (std::size_t i = 0; i < v.size(); ++i)
      if (f[i] < 0 || f[i] > 1) return false;
  } else if (v.is_string()) {
    auto s = v.get<std::string>();
    // Exactly 7 or 9 characters means whole digit pairs after the '#', so s[i + 1] below stays
    // inside the string.
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    // "#ff8000" gives the pairs ff, 80 and 00, that is 255, 128 and 0, stored as 1, about 0.502
    // and 0.
    for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
      int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) return false;
      f[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
  } else {
    return false;
  }
  c = {f[0], f[1], f[2], f[3]};
  return true;
}

}  // namespace

// dst must point to a live object of the type that t.kind stands for, since each case casts it
// blindly. Single values are written only once they pass; a list or record can be left partly
// filled, with its faults in errors.
void decodeValue(const ValueType& t, void* dst, const json& v, const std::string& path, RefResolver& refs,
                 std::vector<std::string>& errors) {
  auto fail = [&](const std::string& what) { errors.push_back(path + ": " + what); };
  auto expected = [&](const std::string& what) { fail("expected " + what + ", got " + describe(v)); };
  switch (t.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) return expected("true or false");
      *static_cast<bool*>(dst) = v.get<bool>();
      return;
    case FieldKind::Int: {
      // A float with no fractional part counts as an integer: 3.0 is accepted, 3.5 is not.
      bool integral = v.is_number_integer() ||
                      (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>());
      if (!v.is_number() || !integral) return expected("an integer");
      // A double holds each 32-bit integer exactly, so these comparisons are precise, and the
      // narrowing cast further down is reached only by values that fit.
      double d = v.get<double>();
      if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max())
        return fail("integer " + clipped(v.dump()) + " does not fit in 32 bits");
      if (!inRange(t, d, path, -1, errors, false)) return;
      *static_cast<std::int32_t*>(dst) = static_cast<std::int32_t>(v.get<std::int64_t>());
      return;
    }
    case FieldKind::Float:
      if (!v.is_number()) return expected("a number");
      if (!inRange(t, v.get<double>(), path, -1, errors, true)) return;
      *static_cast<float*>(dst) = v.get<float>();
      return;
    case FieldKind::String:
      if (!v.is_string()) return expected("a string");
      *static_cast<std::string*>(dst) = v.get<std::string>();
      return;
    case FieldKind::Vec2: return vector(t, &static_cast<Vec2*>(dst)->x, 2, v, path, errors);
    case FieldKind::Vec3: return vector(t, &static_cast<Vec3*>(dst)->x, 3, v, path, errors);
    case FieldKind::Vec4: return vector(t, &static_cast<Vec4*>(dst)->x, 4, v, path, errors);
    case FieldKind::Quat: {
      // The file gives degrees while the quaternion is built from radians. No range is applied to
      // the angles.
      Vec3 e;
      if (!numbers(v, 3, &e.x)) return expected("Euler angles in degrees, a list of 3 numbers");
      *static_cast<Quat*>(dst) = Quat(glm::radians(e));
      return;
    }
    case FieldKind::Color:
      if (!parseColor(v, *static_cast<Color*>(dst)))
        expected("a colour: [r, g, b] or [r, g, b, a] in 0..1, or \"#rrggbb\" / \"#rrggbbaa\"");
      return;
    case FieldKind::Enum: {
      std::string names;
      for (auto& n : t.enumNames) names += (names.empty() ? "" : ", ") + n;
      if (!v.is_string()) return expected("one of " + names);
      auto s = v.get<std::string>();
      // The position in enumNames, not the enumerator's own value, is what setEnum receives. The
      // match is exact, including case.
      for (std::size_t i = 0; i < t.enumNames.size(); ++i)
        if (t.enumNames[i] == s) return t.setEnum(dst, static_cast<int>(i));
      return fail(shortQuote(s) + " is not one of " + names);
    }
    case FieldKind::Tag: {
      if (!v.is_string()) return expected("a tag name");
      auto s = v.get<std::string>();
      // With no project to ask, only the built-in "Untagged" is accepted.
      const Project* p = refs.project();
      if (!(p ? p->hasTag(s) : s == "Untagged"))
        return fail("unknown tag " + shortQuote(s) + " (not among the tags in project.json)");
      // Reported before the move below, which empties s.
      refs.named(RefResolver::Named::Tag, s, path);
      static_cast<Tag*>(dst)->name = std::move(s);
      return;
    }
    case FieldKind::Layer: {
      if (!v.is_string()) return expected("a layer name");
      auto s = v.get<std::string>();
      const Project* p = refs.project();
      // A negative index from the project means there is no such layer. Without a project only
      // "Default" is known.
      if (!(p ? p->layer(s) >= 0 : s == "Default"))
        return fail("unknown layer " + shortQuote(s) + " (not among the layers in project.json)");
      refs.named(RefResolver::Named::Layer, s, path);
      static_cast<Layer*>(dst)->name = std::move(s);
      return;
    }
    case FieldKind::LayerMask: {
      auto& mask = *static_cast<LayerMask*>(dst);
      if (v.is_string() && v.get<std::string>() == "Everything") return void(mask = LayerMask::everything());
      if (v.is_string() && v.get<std::string>() == "Nothing") return void(mask = LayerMask::nothing());
      if (!v.is_array()) return expected("a list of layer names, \"Everything\" or \"Nothing\"");
      // Collected apart from the target, so one unknown name leaves the old mask whole while the
      // loop goes on to report the other bad entries.
      LayerMask m;
      bool ok = true;
      for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string at = path + "/" + std::to_string(i);
        if (!v[i].is_string()) {
          errors.push_back(at + ": expected a layer name, got " + describe(v[i]));
          ok = false;
          continue;
        }
        const auto& name = v[i].get_ref<const std::string&>();
        const Project* p = refs.project();
        // Without a project, "Default" stands at index 0, the same name the Layer case accepts.
        const int l = p ? p->layer(name) : (name == "Default" ? 0 : -1);
        if (l < 0) {
          errors.push_back(at + ": unknown layer " + shortQuote(name) + " (not among the layers in project.json)");
          ok = false;
          continue;
        }
        // Each layer index is a bit position: index 3 adds 8. A layer listed twice sets the same
        // bit again and changes nothing.
        m.bits |= 1u << l;
        refs.named(RefResolver::Named::Layer, name, at);
      }
      if (ok) mask = m;
      return;
    }
    case FieldKind::Optional:
      // An explicit null clears the optional, while a key left out of the file never gets here and
      // keeps the default.
      if (v.is_null()) return t.reset(dst);
      return decodeValue(*t.element, t.emplace(dst), v, path, refs, errors);
    case FieldKind::List:
      if (!v.is_array()) return expected("a list");
      t.listResize(dst, 0);  // the file's list replaces the default one, element defaults and all
      t.listResize(dst, v.size());
      // Each element gets its index in the path, so the third entry of "points" is reported as
      // ".../points/2". A bad element does not stop the ones after it.
      for (std::size_t i = 0; i < v.size(); ++i)
        decodeValue(*t.element, t.listAt(dst, i), v[i], path + "/" + std::to_string(i), refs, errors);
      return;
    case FieldKind::Record:
      if (!v.is_object()) return expected("an object");
      decodeFields(*t.record(), dst, v, path, refs, errors);
      return;
    case FieldKind::ObjectRef: {
      auto& ref = *static_cast<Ref<SceneObject>*>(dst);
      if (v.is_null()) return ref.reset();
      std::string err;
      // The resolver supplies the reason in err, and it is reported under this field's path.
      SceneObject* o = refs.object(v, err);
      if (!o) return fail(err);
      ref = o;
      return;
    }
    case FieldKind::ComponentRef: {
      if (v.is_null()) return t.setComponent(dst, nullptr);
      std::string err;
      Component* c = refs.component(v, t, err);
      if (!c) return fail(err);
      t.setComponent(dst, c);
      return;
    }
    case FieldKind::TemplateRef: {
      auto& ref = *static_cast<TemplateRef*>(dst);
      // Null and the empty string both mean no template, so neither is looked up.
      if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        ref = {};
        return;
      }
      if (!v.is_string()) return expected("a template path under content/");
      std::string err;
      auto data = refs.templ(v.get<std::string>(), err);
      if (!data) return fail(err);
      // Path and loaded data are stored together, so the path can later be written back by
      // encodeValue.
      ref = {v.get<std::string>(), std::move(data)};
      return;
    }
    case FieldKind::AssetRef: {
      auto& ref = *static_cast<AssetRef*>(dst);
      if (v.is_null()) {
        ref = {};
        return;
      }
      if (!v.is_string()) return expected("an asset path under content/");
      auto p = v.get<std::string>();
      // An empty path is a valid "no asset" and skips the existence check.
      if (!p.empty() && !refs.assetExists(p)) return fail("asset " + shortQuote("content/" + p) + " does not exist");
      ref.path = p;
      return;
    }
  }
}

// Keys missing from obj leave their fields untouched, so self must already hold its defaults. Keys
// come in the library's sorted order, not file order, and faults are listed likewise.
void decodeFields(const TypeInfo& info, void* self, const json& obj, const std::string& path, RefResolver& refs,
                  std::vector<std::string>& errors) {
  // The list may already hold faults from elsewhere, so later only growth past this count tells
  // whether this object, nested records included, had any.
  const std::size_t before = errors.size();
  for (auto& [key, value] : obj.items()) {
    const FieldInfo* f = info.findField(key);
    // A misspelt key is a fault, not ignored, and the message lists the fields that do exist.
    if (!f) {
      std::string known;
      for (auto& k : info.fields) known += (known.empty() ? "" : ", ") + k.name;
      errors.push_back(path + "/" + clipped(key) + ": " + info.displayName() + " has no field " + shortQuote(key) +
                       (known.empty() ? std::string(" (it declares none)") : " (fields: " + known + ")"));
      continue;
    }
    decodeValue(*f->type, f->access(self), value, path + "/" + key, refs, errors);
    // Fields whose text names an object or method are also reported to the resolver, each string
    // of a list separately with its index. Nothing is looked up here.
    if (f->names != NameKind::None) {
      const auto kind = f->names == NameKind::Object ? RefResolver::Named::Object : RefResolver::Named::Method;
      if (value.is_string()) refs.named(kind, value.get<std::string>(), path + "/" + key);
      else if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i)
          if (value[i].is_string()) refs.named(kind, value[i].get<std::string>(), path + "/" + key + "/" + std::to_string(i));
    }
  }
  // Rules across fields only once every field read cleanly, so one fault is not told twice.
  if (info.check && errors.size() == before) {
    // The check reports faults by field name, and an empty name puts the fault on the object
    // itself.
    std::vector<FieldFault> faults;
    info.check(self, faults);
    for (auto& f : faults) errors.push_back(path + (f.field.empty() ? "" : "/" + f.field) + ": " + f.what);
  }
}

// Not a strict inverse of decodeValue: some results, such as bare layer numbers, are for reading
// and would be refused as input.
json encodeValue(const ValueType& t, const void* src, const Project* project) {
  auto vec = [](const float* f, int n) {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back(f[i]);
    return a;
  };
  switch (t.kind) {
    case FieldKind::Bool: return *static_cast<const bool*>(src);
    case FieldKind::Int: return *static_cast<const std::int32_t*>(src);
    case FieldKind::Float: return *static_cast<const float*>(src);
    case FieldKind::String: return *static_cast<const std::string*>(src);
    case FieldKind::Vec2: return vec(&static_cast<const Vec2*>(src)->x, 2);
    case FieldKind::Vec3: return vec(&static_cast<const Vec3*>(src)->x, 3);
    case FieldKind::Vec4: return vec(&static_cast<const Vec4*>(src)->x, 4);
    case FieldKind::Quat: {
      // The angles describe the same rotation but may differ from those in the file, since the
      // middle one stays within -90..90: a turn of 120 degrees about y comes back as 60, with the
      // other two at 180 in size.
      Vec3 e = glm::degrees(glm::eulerAngles(*static_cast<const Quat*>(src)));
      return vec(&e.x, 3);
    }
    case FieldKind::Color: {
      auto& c = *static_cast<const Color*>(src);
      return json::array({c.r, c.g, c.b, c.a});
    }
    case FieldKind::Enum: {
      int i = t.getEnum(src);
      // A value with no name is written as its number. Testing i >= 0 first keeps a negative from
      // turning into a huge unsigned index.
      return i >= 0 && static_cast<std::size_t>(i) < t.enumNames.size() ? json(t.enumNames[i]) : json(i);
    }
    case FieldKind::List: {
      json a = json::array();
      // listAt takes a non-const pointer; the elements are only read here.
      void* p = const_cast<void*>(src);
      for (std::size_t i = 0, n = t.listSize(src); i < n; ++i)
        a.push_back(encodeValue(*t.element, t.listAt(p, i), project));
      return a;
    }
    case FieldKind::Record: return encodeFields(*t.record(), src, project);
    case FieldKind::ObjectRef: {
      auto* o = static_cast<const Ref<SceneObject>*>(src)->get();
      return o ? json(o->name()) : json(nullptr);
    }
    case FieldKind::ComponentRef: {
      Component* c = t.getComponent(src);
      // Written as "object name/component type", or null when the reference holds nothing.
      return c ? json(c->object().name() + "/" + c->type().displayName()) : json(nullptr);
    }
    case FieldKind::TemplateRef: {
      auto& r = *static_cast<const TemplateRef*>(src);
      return r.empty() ? json(nullptr) : json(r.path);
    }
    case FieldKind::AssetRef: return static_cast<const AssetRef*>(src)->path;
    case FieldKind::Tag: return static_cast<const Tag*>(src)->name;
    case FieldKind::Layer: return static_cast<const Layer*>(src)->name;
    case FieldKind::LayerMask: {
      const LayerMask m = *static_cast<const LayerMask*>(src);
      // Tested first so a full mask becomes the one word that decodeValue accepts, not a list of
      // names.
      if (m == LayerMask::everything()) return "Everything";
      if (project) return project->layerNames(m);
      // Without a project there are no names to give, so the set bits are written as indices 0 to
      // 31.
      json a = json::array();
      for (int i = 0; i < 32; ++i)
        if (m.contains(i)) a.push_back(i);
      return a;
    }
    case FieldKind::Optional: {
      // A null pointer here means the optional is empty, which becomes JSON null, the same form
      // decodeValue reads as a reset.
      void* held = t.valueAt(const_cast<void*>(src));
      return held ? encodeValue(*t.element, held, project) : json(nullptr);
    }
  }
  return nullptr;
}

// Writes every declared field, defaults too. Starting from an explicit object makes a type without
// fields give {} and not null.
json encodeFields(const TypeInfo& info, const void* self, const Project* project) {
  json o = json::object();
  for (auto& f : info.fields) o[f.name] = encodeValue(*f.type, f.access(const_cast<void*>(self)), project);
  return o;
}

}  // namespace engine
