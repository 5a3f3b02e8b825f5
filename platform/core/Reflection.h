#pragma once
// Reflection of fields, methods and class-wide values by name.
//
// Each reflected class puts PLATFORM_REFLECT(Type, Base) at the top of its body, defines
// `void Type::Reflect(platform::TypeBuilder<Type>& t)` listing its fields in declaration order, and puts
// PLATFORM_DEFINE_TYPE(Type) in its .cpp. The same table serves the asset reader (fields by the game's names),
// the scene dump, instancing (references remapped inside a copied hierarchy) and named calls
// (scheduled calls and animation events by method name).
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Object.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace platform {

using Json = nlohmann::ordered_json;

// An asset, script or scene file that cannot be read: names the file, the place inside it and the problem.
// `more` holds further problems found in the same file (each a whole "file: at place: problem" line);
// what() lists them all, one per line.
class AssetError : public std::runtime_error {
public:
    AssetError(std::string file, std::string place, std::string problem, std::vector<std::string> more = {});
    const std::string file, place, problem;
    const std::vector<std::string> more;
};

// What a file describes, checked beyond its format once it is read (amounts within their limits, the
// objects a scene needs, spots for what a map spawns...). Every problem is collected with its place:
// errors refuse the file, warnings are logged once and the file is used.
class AssetCheck {
public:
    struct Problem {
        std::string place, text;
        bool error = true;
        std::string Line(const std::string& file) const;
    };
    explicit AssetCheck(std::string file) : file_(std::move(file)) {}

    const std::string& File() const { return file_; }
    // Where the next problems are: the component or object being checked ("" for the whole file).
    void At(std::string place) { place_ = std::move(place); }
    const std::string& Place() const { return place_; }
    // A problem at the current place, followed by `field` (".copAmount"; empty for the place itself).
    void Error(const std::string& field, const std::string& problem) { problems_.push_back({place_ + field, problem, true}); }
    void Warning(const std::string& field, const std::string& problem) { problems_.push_back({place_ + field, problem, false}); }

    const std::vector<Problem>& Problems() const { return problems_; }
    bool HasErrors() const;
    // Logs the warnings, then throws an AssetError listing every error if there is one.
    void Finish() const;

private:
    std::string file_;
    std::string place_;
    std::vector<Problem> problems_;
};

struct TypeInfo;

// What a field reader needs from the file being read.
class ReadContext {
public:
    explicit ReadContext(std::string file) : file_(std::move(file)) {}
    virtual ~ReadContext() = default;

    const std::string& File() const { return file_; }
    const std::string& Place() const { return place_; }
    [[noreturn]] void Fail(const std::string& problem) const { throw AssetError(file_, place_, problem); }

    // References are resolved once the whole file is built, so they may point forward.
    virtual void ResolveLater(RefBase& ref, const Json& value, const TypeInfo& target) = 0;

    // Appends a segment to the place for the lifetime of the scope: ".field" or "[3]".
    class Scope {
    public:
        Scope(ReadContext& c, const std::string& segment) : c_(c), saved_(c.place_.size()) { c.place_ += segment; }
        ~Scope() { c_.place_.resize(saved_); }

    private:
        ReadContext& c_;
        size_t saved_;
    };

protected:
    void SetPlace(std::string place) { place_ = std::move(place); }

private:
    std::string file_;
    std::string place_;
};

// What a field writer needs to express references (the scene dump writes ids and paths).
class WriteContext {
public:
    virtual ~WriteContext() = default;
    virtual Json RefToJson(const Object* target) = 0;
};

class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    virtual void Visit(RefBase& ref) = 0;
};

struct FieldInfo {
    std::string name;
    std::function<Json(const void*, WriteContext&)> write;
    std::function<void(void*, const Json&, ReadContext&)> read;
    std::function<void(void*, RefVisitor&)> visitRefs;  // empty when the field holds no references
};

struct MethodInfo {
    std::string name;
    std::function<void(Object&)> call;
    // Methods that take one int (an animation event's int parameter): called with that argument. A call
    // without one passes 0.
    std::function<void(Object&, int)> callInt;
};

struct StaticInfo {
    std::string name;
    std::function<Json(WriteContext&)> write;
    // For a value the program may change: copies its current value and answers what puts that copy
    // back. The global reset keeps the values the program started with through it. Empty for constants.
    std::function<std::function<void()>()> keep;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;  // this class's own fields, in declaration order
    std::vector<MethodInfo> methods;
    std::vector<StaticInfo> statics;
    std::function<Object*()> create;               // empty for abstract classes
    std::function<Object*(const Object&)> clone;  // copy construction, used by instancing
    // Which per-frame callbacks the class overrides (bits of the scene's FrameCallback); the frame loop
    // skips the rest. Everything for classes that are not behaviours.
    uint32_t frameCallbacks = ~0u;
    // Which contact and trigger callbacks a behaviour class overrides (bits of the scene's
    // ContactCallback); contacts are delivered to those alone. None for classes that are not behaviours.
    uint32_t contactCallbacks = 0;

    // Every class from the root down to this one (root first, this one last), filled when the table is
    // built; it makes IsA one comparison. Empty (or stale, in a copied table) for a table put together
    // by hand: IsA then walks `base`.
    std::vector<const TypeInfo*> lineage;
    // The fields that hold references, base classes' first, filled with `lineage`: instancing remaps
    // them on every copied component.
    std::vector<const FieldInfo*> refFields;

    bool IsA(const TypeInfo& other) const {
        if (this == &other) return true;
        if (!lineage.empty() && lineage.back() == this && !other.lineage.empty() && other.lineage.back() == &other) {
            const size_t depth = other.lineage.size() - 1;
            return depth < lineage.size() && lineage[depth] == &other;
        }
        return IsAByBase(other);
    }
    // Field lookup through the base classes.
    const FieldInfo* FindField(const std::string& field) const;
    const MethodInfo* FindMethod(const std::string& method) const;
    // Base class fields first, then this class's.
    void ForEachField(const std::function<void(const FieldInfo&)>& fn) const;

private:
    bool IsAByBase(const TypeInfo& other) const;
};

// Every reflected type by name, for the asset reader.
class TypeRegistry {
public:
    static void Add(const TypeInfo& type);
    static const TypeInfo* Find(const std::string& name);
    static std::vector<const TypeInfo*> All();
};

struct TypeRegistrar {
    explicit TypeRegistrar(const TypeInfo& type) { TypeRegistry::Add(type); }
};

// Optional names for an enumeration: specialise with `static constexpr const char* names[]` listing the
// names of values 0, 1, 2... The dump writes the name; files may give the name or the number.
template <class E>
struct EnumNames {
    static constexpr bool defined = false;
};

// ---- field codecs -------------------------------------------------------------------------------------

// How a field's type is written to and read from JSON: Write, Read and, for types that hold references,
// Visit. The engine's codecs are in platform/core/ReflectionCodecs.h, which a source that reads, writes
// or reflects fields includes.
template <class T, class Enable = void>
struct FieldCodec;

template <class T>
concept HasRefs = requires(T& v, RefVisitor& r) { FieldCodec<T>::Visit(v, r); };

namespace detail {
// Visits the references held by the fields of a reflected object or struct (base classes' first).
void VisitFields(const TypeInfo& type, void* obj, RefVisitor& v);
}  // namespace detail

// ---- building a type's table --------------------------------------------------------------------------

template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& Field(const char* name, F C::*member) {
        FieldInfo f;
        f.name = name;
        f.write = [member](const void* o, WriteContext& w) {
            return FieldCodec<F>::Write(static_cast<const C*>(o)->*member, w);
        };
        f.read = [member](void* o, const Json& j, ReadContext& c) {
            FieldCodec<F>::Read(static_cast<C*>(o)->*member, j, c);
        };
        if constexpr (HasRefs<F>)
            f.visitRefs = [member](void* o, RefVisitor& v) { FieldCodec<F>::Visit(static_cast<C*>(o)->*member, v); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A value computed by a getter: written by the dump, not read from files.
    template <class F>
    TypeBuilder& Property(const char* name, F (C::*getter)() const) {
        FieldInfo f;
        f.name = name;
        f.write = [getter](const void* o, WriteContext& w) {
            return FieldCodec<std::decay_t<F>>::Write((static_cast<const C*>(o)->*getter)(), w);
        };
        f.read = [name = std::string(name)](void*, const Json&, ReadContext& c) {
            c.Fail("field \"" + name + "\" is computed and cannot be set");
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class F>
    TypeBuilder& Static(const char* name, F* variable) {
        StaticInfo s{name, [variable](WriteContext& w) { return FieldCodec<std::remove_const_t<F>>::Write(*variable, w); }, {}};
        if constexpr (!std::is_const_v<F> && std::is_copy_assignable_v<F>)
            s.keep = [variable] { return std::function<void()>([variable, value = *variable] { *variable = value; }); };
        info_.statics.push_back(std::move(s));
        return *this;
    }

    TypeBuilder& Method(const char* name, void (C::*method)()) {
        info_.methods.push_back({name, [method](Object& o) { (static_cast<C&>(o).*method)(); }, nullptr});
        return *this;
    }
    TypeBuilder& Method(const char* name, void (C::*method)(int)) {
        info_.methods.push_back({name, [method](Object& o) { (static_cast<C&>(o).*method)(0); },
                                 [method](Object& o, int argument) { (static_cast<C&>(o).*method)(argument); }});
        return *this;
    }

private:
    TypeInfo& info_;
};

// True when T declares its own reflection (PLATFORM_REFLECT in its body) rather than only inheriting
// its base's: every object of class T or of a class below it then reports a table that IsA T's.
template <class T>
concept HasOwnTypeTable = std::is_same_v<decltype(&T::Reflect), void (*)(TypeBuilder<T>&)>;

// The per-frame callbacks a class overrides. Behaviour.h adds the overload that inspects behaviours;
// it is found through the class's namespaces when a type table is built.
constexpr uint32_t HlFrameCallbacks(const void*) { return ~0u; }
constexpr uint32_t HlContactCallbacks(const void*) { return 0; }

namespace detail {
template <class T>
const TypeInfo& BuildType(const char* name) {
    auto* info = new TypeInfo;  // lives for the whole run, like the class itself
    info->name = name;
    if constexpr (requires { typename T::Super; }) {
        if constexpr (!std::is_void_v<typename T::Super>) {
            static_assert(std::is_base_of_v<typename T::Super, T>, "PLATFORM_REFLECT names a base the class does not have");
            info->base = &T::Super::StaticType();
        }
    }
    for (const TypeInfo* t = info; t; t = t->base) info->lineage.insert(info->lineage.begin(), t);
    if constexpr (std::is_base_of_v<Object, T>) {
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info->create = [] { return static_cast<Object*>(new T()); };
        if constexpr (!std::is_abstract_v<T> && std::is_copy_constructible_v<T>)
            info->clone = [](const Object& o) { return static_cast<Object*>(new T(static_cast<const T&>(o))); };
    }
    if constexpr (std::is_base_of_v<Object, T>) {
        info->frameCallbacks = HlFrameCallbacks(static_cast<const T*>(nullptr));
        info->contactCallbacks = HlContactCallbacks(static_cast<const T*>(nullptr));
    }
    TypeBuilder<T> builder(*info);
    T::Reflect(builder);
    if (info->base) info->base->ForEachField([&](const FieldInfo& f) {
        if (f.visitRefs) info->refFields.push_back(&f);
    });
    for (const auto& f : info->fields)
        if (f.visitRefs) info->refFields.push_back(&f);
    return *info;
}
}  // namespace detail

// The type table of a reflected plain struct nested in a class, for its hand-written StaticType():
// a nested name ("RagdollHelper.BodyPart") cannot go through PLATFORM_DEFINE_TYPE, and such a struct is not
// registered by name. Build it once (keep the result in a function-local static).
template <class T>
const TypeInfo& BuildStructType(const char* name) {
    return detail::BuildType<T>(name);
}

}  // namespace platform

// Declares the reflection of a class deriving from Object (Base may be platform::Object).
#define PLATFORM_REFLECT(Type, Base)                                              \
public:                                                                           \
    using Super = Base;                                                           \
    static const ::platform::TypeInfo& StaticType();                              \
    const ::platform::TypeInfo& GetType() const override { return StaticType(); } \
    static void Reflect(::platform::TypeBuilder<Type>& t);

// Declares the reflection of a plain struct (a value with fields, like a name/element pair).
#define PLATFORM_REFLECT_STRUCT(Type)                \
public:                                              \
    using Super = void;                              \
    static const ::platform::TypeInfo& StaticType(); \
    static void Reflect(::platform::TypeBuilder<Type>& t);

// Defines the type table and registers it by name; put it in the class's .cpp, inside its namespace.
#define PLATFORM_DEFINE_TYPE(Type)                                                            \
    const ::platform::TypeInfo& Type::StaticType() {                                          \
        static const ::platform::TypeInfo& info = ::platform::detail::BuildType<Type>(#Type); \
        return info;                                                                          \
    }                                                                                         \
    static const ::platform::TypeRegistrar platform_type_registrar_##Type(Type::StaticType());
