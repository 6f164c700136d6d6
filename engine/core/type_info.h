#pragma once
// Declared fields and named methods of component types and nested records.
// One declaration (a static `describe` on the type) serves scene loading, saving,
// validation, automation and delayed calls by name. No JSON here on purpose: this
// header is included everywhere.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/types.h"

namespace engine {

class Component;
class SceneObject;
class Sequence;
class TemplateData;
struct TypeInfo;

// A template (a JSON file under content/) that can be instantiated as copies.
struct TemplateRef {
  std::string path;
  std::shared_ptr<const TemplateData> data;
  bool empty() const { return !data; }
};

enum class FieldKind {
  Bool, Int, Float, String, Vec2, Vec3, Vec4, Quat, Color, Enum, List, Record,
  ObjectRef, ComponentRef, TemplateRef, AssetRef, Tag, Layer, LayerMask, Optional
};

// Bounds (inclusive) a declared number may take, and its unit for messages:
// `.field("mass", &Body::mass, {.min = 0.001, .max = 1e6, .unit = "kg"})`. On vectors
// and lists of numbers it bounds every component / element.
struct Range {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  const char* unit = "";
};

// How a value of one C++ type is read and written, independent of where it lives.
struct ValueType {
  FieldKind kind;
  std::string cppName;  // for messages: "int", "list of float", "ref to Camera"
  // A scratch copy, so a value can be decoded whole before it replaces the old one.
  void* (*clone)(const void*) = nullptr;
  void (*assign)(void* dst, const void* src) = nullptr;
  void (*dispose)(void*) = nullptr;
  // Int, Float, Vec2-4: the declared bounds (none unless `ranged`).
  bool ranged = false;
  Range range;
  // Enum: names in value order (value = index).
  std::vector<std::string> enumNames;
  int (*getEnum)(const void*) = nullptr;
  void (*setEnum)(void*, int) = nullptr;
  // List and Optional
  const ValueType* element = nullptr;
  void* (*valueAt)(void*) = nullptr;        // Optional: the held value, or null
  void* (*emplace)(void*) = nullptr;        // Optional: makes it hold a default value
  void (*reset)(void*) = nullptr;           // Optional
  std::size_t (*listSize)(const void*) = nullptr;
  void (*listResize)(void*, std::size_t) = nullptr;
  void* (*listAt)(void*, std::size_t) = nullptr;
  // Record
  const TypeInfo* (*record)() = nullptr;
  // ComponentRef: the accepted type, checked with dynamic_cast.
  const TypeInfo* (*refTarget)() = nullptr;
  Component* (*castTarget)(Component*) = nullptr;
  void (*setComponent)(void*, Component*) = nullptr;
  Component* (*getComponent)(const void*) = nullptr;
  // First component of the accepted type on an object (a reference may name the object).
  Component* (*firstOn)(SceneObject&) = nullptr;
};

// What a string field (or list of strings) names, for the content check: a name that
// nothing in the shipped content carries or offers is a fault of the file naming it.
enum class NameKind { None, Object, Method };

struct FieldInfo {
  std::string name;
  const ValueType* type;
  std::function<void*(void*)> access;  // described object → member
  NameKind names = NameKind::None;
};

// A fault a type finds in its own decoded value (see TypeBuilder::check); `field` is the
// path below the value ("" for the value itself).
struct FieldFault {
  std::string field;
  std::string what;
};

// A component type another one needs on its own object. The scene loader (and so
// --validate) refuses an object that lacks it, naming the object's path; a component
// therefore relies on it without checking, and objects built in code hear of a lack
// once, at start.
struct Need {
  const TypeInfo* (*type)() = nullptr;
  Component* (*firstOn)(SceneObject&) = nullptr;
};

struct MethodInfo {
  std::string name;
  bool takesInt = false;
  std::function<void(void* self, int arg)> call;
};

namespace hook {
enum : std::uint32_t {
  Create = 1u << 0, Enable = 1u << 1, Start = 1u << 2, FixedStep = 1u << 3, Update = 1u << 4,
  LateUpdate = 1u << 5, Disable = 1u << 6, Destroy = 1u << 7, Interface = 1u << 8,
  AppPause = 1u << 9, LookAt = 1u << 10, All = 0xffffffffu
};
}

struct TypeInfo {
  std::string name;  // the registered name scenes use; empty until registered
  std::string cppName;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::vector<Need> needs;  // on the same object
  std::uint32_t hooks = 0;  // which per-frame hooks the type overrides
  std::unique_ptr<Component> (*create)() = nullptr;  // null for records and abstract types
  void* (*self)(Component*) = nullptr;                // component → described type
  // Runs after a file's fields were decoded into a value of this type, for rules that
  // span fields (a button's method must exist on its target).
  std::function<void(const void* self, std::vector<FieldFault>& faults)> check;
  // Copies of value types that carry a field's range; fields point into them.
  std::vector<std::shared_ptr<const ValueType>> ownedTypes;

  const FieldInfo* findField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  const MethodInfo* findMethod(std::string_view n) const {
    for (auto& m : methods)
      if (m.name == n) return &m;
    return nullptr;
  }
  const std::string& displayName() const { return name.empty() ? cppName : name; }
};

template <class T>
const TypeInfo& typeInfoOf();
template <class T>
const ValueType& valueTypeOf();

template <class T>
class TypeBuilder;

namespace detail {
std::string demangle(const char* mangled);
template <class T>
Component* firstOn(SceneObject& o);  // defined in scene_object.h
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using target = T;
};
template <class T>
struct IsOptional : std::false_type {};
template <class E>
struct IsOptional<std::optional<E>> : std::true_type {};
template <class T>
struct Rangeable
    : std::bool_constant<std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> || std::is_same_v<T, Vec2> ||
                         std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4>> {};
template <class E, class A>
struct Rangeable<std::vector<E, A>> : Rangeable<E> {};
template <class E>
struct Rangeable<std::optional<E>> : Rangeable<E> {};
template <class T>
concept Described = requires(TypeBuilder<T>& b) { T::describe(b); };
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { enumNames(e); };

}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& field(std::string name, M T::*member) {
    return add(std::move(name), member, &valueTypeOf<M>());
  }
  // A number (or vector, or list of either) that must lie within `r`.
  template <class M>
  TypeBuilder& field(std::string name, M T::*member, Range r) {
    static_assert(detail::Rangeable<M>::value, "a range fits ints, floats, vectors, and lists or optionals of them");
    return add(std::move(name), member, withRange(valueTypeOf<M>(), r));
  }

  // The field just declared holds names of scene objects or of methods.
  TypeBuilder& names(NameKind kind) {
    if (!info_.fields.empty()) info_.fields.back().names = kind;
    return *this;
  }

  // A rule over the decoded value as a whole; each fault is reported with the file and
  // the JSON path of the value (plus `field`).
  TypeBuilder& check(std::function<void(const T&, std::vector<FieldFault>&)> fn) {
    info_.check = [fn = std::move(fn)](const void* p, std::vector<FieldFault>& out) { fn(*static_cast<const T*>(p), out); };
    return *this;
  }

  // Components this one needs on its own object: `.needs<RigidBody, CapsuleCollider>()`.
  template <class... N>
  TypeBuilder& needs() {
    (info_.needs.push_back({[] { return &typeInfoOf<N>(); }, [](SceneObject& o) { return detail::firstOn<N>(o); }}), ...);
    return *this;
  }

  // Methods callable by name: `void()`, `void(int)`, or a sequence (started under its name).
  template <class R, class... A>
  TypeBuilder& method(std::string name, R (T::*fn)(A...)) {
    static_assert(sizeof...(A) == 0 || (sizeof...(A) == 1 && (std::is_same_v<A, int> && ...)),
                  "named methods take no argument or one int");
    MethodInfo m;
    m.name = name;
    m.takesInt = sizeof...(A) == 1;
    m.call = [fn, name](void* p, [[maybe_unused]] int arg) {
      T* self = static_cast<T*>(p);
      if constexpr (std::is_same_v<R, Sequence>) {
        if constexpr (sizeof...(A) == 1) self->startSequence(name, (self->*fn)(arg));
        else self->startSequence(name, (self->*fn)());
      } else {
        if constexpr (sizeof...(A) == 1) (self->*fn)(arg);
        else (self->*fn)();
      }
    };
    info_.methods.push_back(std::move(m));
    return *this;
  }

  // Takes the fields and methods of a described base class.
  template <class B>
  TypeBuilder& inherit() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo& base = typeInfoOf<B>();
    for (const auto& f : base.fields)
      info_.fields.push_back({f.name, f.type, [a = f.access](void* p) {
                                return a(static_cast<B*>(static_cast<T*>(p)));
                              }});
    for (const auto& m : base.methods)
      info_.methods.push_back({m.name, m.takesInt, [c = m.call](void* p, int arg) {
                                 c(static_cast<B*>(static_cast<T*>(p)), arg);
                               }});
    info_.ownedTypes.insert(info_.ownedTypes.end(), base.ownedTypes.begin(), base.ownedTypes.end());
    info_.needs.insert(info_.needs.end(), base.needs.begin(), base.needs.end());
    if (base.check && !info_.check)
      info_.check = [c = base.check](const void* p, std::vector<FieldFault>& out) {
        c(static_cast<const B*>(static_cast<const T*>(p)), out);
      };
    return *this;
  }

 private:
  template <class M>
  TypeBuilder& add(std::string name, M T::*member, const ValueType* type) {
    info_.fields.push_back({std::move(name), type,
                            [member](void* self) -> void* { return &(static_cast<T*>(self)->*member); }});
    return *this;
  }
  const ValueType* withRange(const ValueType& base, const Range& r) {
    auto v = std::make_shared<ValueType>(base);
    if (base.kind == FieldKind::List || base.kind == FieldKind::Optional) {
      v->element = withRange(*base.element, r);
      v->cppName = (base.kind == FieldKind::List ? "list of " : "optional ") + v->element->cppName;
    } else {
      v->ranged = true;
      v->range = r;
    }
    info_.ownedTypes.push_back(v);
    return v.get();
  }

  TypeInfo& info_;
};


template <class T>
const ValueType& valueTypeOf() {
  static const ValueType vt = [] {
    ValueType v{};
    if constexpr (std::is_same_v<T, bool>) { v.kind = FieldKind::Bool; v.cppName = "bool"; }
    else if constexpr (std::is_same_v<T, std::int32_t>) { v.kind = FieldKind::Int; v.cppName = "int"; }
    else if constexpr (std::is_same_v<T, float>) { v.kind = FieldKind::Float; v.cppName = "float"; }
    else if constexpr (std::is_same_v<T, std::string>) { v.kind = FieldKind::String; v.cppName = "string"; }
    else if constexpr (std::is_same_v<T, Vec2>) { v.kind = FieldKind::Vec2; v.cppName = "vector of 2"; }
    else if constexpr (std::is_same_v<T, Vec3>) { v.kind = FieldKind::Vec3; v.cppName = "vector of 3"; }
    else if constexpr (std::is_same_v<T, Vec4>) { v.kind = FieldKind::Vec4; v.cppName = "vector of 4"; }
    else if constexpr (std::is_same_v<T, Quat>) { v.kind = FieldKind::Quat; v.cppName = "rotation"; }
    else if constexpr (std::is_same_v<T, Color>) { v.kind = FieldKind::Color; v.cppName = "colour"; }
    else if constexpr (std::is_same_v<T, AssetRef>) { v.kind = FieldKind::AssetRef; v.cppName = "asset"; }
    else if constexpr (std::is_same_v<T, TemplateRef>) { v.kind = FieldKind::TemplateRef; v.cppName = "template"; }
    else if constexpr (std::is_same_v<T, Tag>) { v.kind = FieldKind::Tag; v.cppName = "tag"; }
    else if constexpr (std::is_same_v<T, Layer>) { v.kind = FieldKind::Layer; v.cppName = "layer"; }
    else if constexpr (std::is_same_v<T, LayerMask>) { v.kind = FieldKind::LayerMask; v.cppName = "layer mask"; }
    else if constexpr (detail::NamedEnum<T>) {
      v.kind = FieldKind::Enum;
      v.cppName = "enum";
      for (auto n : enumNames(T{})) v.enumNames.emplace_back(n);
      v.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
      v.setEnum = [](void* p, int x) { *static_cast<T*>(p) = static_cast<T>(x); };
    } else if constexpr (detail::IsVector<T>::value) {
      using E = typename T::value_type;
      v.kind = FieldKind::List;
      v.element = &valueTypeOf<E>();
      v.cppName = "list of " + v.element->cppName;
      v.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
      v.listResize = [](void* p, std::size_t n) { static_cast<T*>(p)->resize(n); };
      v.listAt = [](void* p, std::size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
    } else if constexpr (detail::IsOptional<T>::value) {
      using E = typename T::value_type;
      v.kind = FieldKind::Optional;
      v.element = &valueTypeOf<E>();
      v.cppName = "optional " + v.element->cppName;
      v.valueAt = [](void* p) -> void* {
        auto* o = static_cast<T*>(p);
        return o->has_value() ? &**o : nullptr;
      };
      v.emplace = [](void* p) -> void* { return &static_cast<T*>(p)->emplace(); };
      v.reset = [](void* p) { static_cast<T*>(p)->reset(); };
    } else if constexpr (detail::IsRef<T>::value) {
      using Target = typename detail::IsRef<T>::target;
      if constexpr (std::is_same_v<Target, SceneObject>) {
        v.kind = FieldKind::ObjectRef;
        v.cppName = "object reference";
      } else {
        v.kind = FieldKind::ComponentRef;
        v.cppName = "component reference";
        v.refTarget = [] { return &typeInfoOf<Target>(); };
        v.castTarget = [](Component* c) -> Component* { return dynamic_cast<Target*>(c) ? c : nullptr; };
        v.setComponent = [](void* p, Component* c) { *static_cast<T*>(p) = dynamic_cast<Target*>(c); };
        v.getComponent = [](const void* p) -> Component* { return static_cast<const T*>(p)->get(); };
        v.firstOn = [](SceneObject& o) -> Component* { return detail::firstOn<Target>(o); };
      }
    } else if constexpr (detail::Described<T>) {
      v.kind = FieldKind::Record;
      v.record = [] { return &typeInfoOf<T>(); };
      v.cppName = "record";
    } else {
      static_assert(sizeof(T) == 0, "this field type cannot be declared; see valueTypeOf");
    }
    v.clone = [](const void* p) -> void* { return new T(*static_cast<const T*>(p)); };
    v.assign = [](void* d, const void* p) { *static_cast<T*>(d) = *static_cast<const T*>(p); };
    v.dispose = [](void* p) { delete static_cast<T*>(p); };
    return v;
  }();
  return vt;
}

}  // namespace engine
