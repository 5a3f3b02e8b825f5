#pragma once
// The JSON codecs of reflected fields: how each field type is written to and read from JSON. Include
// this (rather than Reflection.h alone) in a source that reads or writes fields, or that defines a
// class's Reflect (PLATFORM_DEFINE_TYPE): it brings in the whole JSON library, which Reflection.h only
// declares.
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Reflection.h"

namespace platform {

template <class T>
concept ReflectedStruct = requires { T::StaticType(); } && !std::is_base_of_v<Object, T>;

// How a JSON value reads in an error message ("a string", "an array", "null"...), for codecs written
// outside the engine.
const char* JsonTypeName(const Json& j);

namespace detail {
float ReadFloat(const Json& j, ReadContext& c);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static Json Write(const bool& v, WriteContext&) { return v; }
    static void Read(bool& v, const Json& j, ReadContext& c) {
        if (!j.is_boolean()) c.Fail(std::string("expected true or false, found ") + JsonTypeName(j));
        v = j.get<bool>();
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Read(T& v, const Json& j, ReadContext& c) {
        if (!j.is_number_integer()) c.Fail(std::string("expected an integer, found ") + JsonTypeName(j));
        // Compared as the widest types, so a value that does not fit is refused rather than wrapped.
        bool fits = j.is_number_unsigned()
                        ? j.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<T>::max())
                        : j.get<long long>() >= static_cast<long long>(std::numeric_limits<T>::min()) &&
                              (std::is_unsigned_v<T> || j.get<long long>() <= static_cast<long long>(std::numeric_limits<T>::max()));
        if (!fits)
            c.Fail("integer " + j.dump() + " out of range (" + std::to_string(std::numeric_limits<T>::min()) + " to " +
                   std::to_string(std::numeric_limits<T>::max()) + ")");
        v = j.get<T>();
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Read(T& v, const Json& j, ReadContext& c) { v = static_cast<T>(detail::ReadFloat(j, c)); }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    using U = std::underlying_type_t<E>;
    static Json Write(const E& v, WriteContext&) {
        if constexpr (EnumNames<E>::defined) {
            auto i = static_cast<size_t>(v);
            if (i < std::size(EnumNames<E>::names)) return EnumNames<E>::names[i];
        }
        return static_cast<U>(v);
    }
    static void Read(E& v, const Json& j, ReadContext& c) {
        if constexpr (EnumNames<E>::defined) {
            if (j.is_string()) {
                for (size_t i = 0; i < std::size(EnumNames<E>::names); ++i)
                    if (j.get<std::string>() == EnumNames<E>::names[i]) {
                        v = static_cast<E>(i);
                        return;
                    }
                c.Fail("unknown value \"" + j.get<std::string>() + "\"");
            }
        }
        if (!j.is_number_integer()) c.Fail(std::string("expected an enumeration value, found ") + JsonTypeName(j));
        U raw{};
        FieldCodec<U>::Read(raw, j, c);
        if constexpr (EnumNames<E>::defined) {
            if (static_cast<long long>(raw) < 0 || static_cast<size_t>(raw) >= std::size(EnumNames<E>::names))
                c.Fail("enumeration value " + j.dump() + " out of range (0 to " +
                       std::to_string(std::size(EnumNames<E>::names) - 1) + ")");
        }
        v = static_cast<E>(raw);
    }
};

template <>
struct FieldCodec<std::string> {
    static Json Write(const std::string& v, WriteContext&) { return v; }
    static void Read(std::string& v, const Json& j, ReadContext& c) {
        if (!j.is_string()) c.Fail(std::string("expected a string, found ") + JsonTypeName(j));
        v = j.get<std::string>();
    }
};

template <>
struct FieldCodec<Vector3> {
    static Json Write(const Vector3& v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
    static void Read(Vector3& v, const Json& j, ReadContext& c);
};

// Rotations are written and read as Euler angles in degrees.
template <>
struct FieldCodec<Quaternion> {
    static Json Write(const Quaternion& q, WriteContext&);
    static void Read(Quaternion& q, const Json& j, ReadContext& c);
};

template <>
struct FieldCodec<Color> {
    static Json Write(const Color& v, WriteContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
    static void Read(Color& v, const Json& j, ReadContext& c);
};

template <class T>
struct FieldCodec<Ref<T>> {
    static Json Write(const Ref<T>& r, WriteContext& w) { return w.RefToJson(r.GetObject()); }
    static void Read(Ref<T>& r, const Json& j, ReadContext& c) { c.ResolveLater(r, j, T::StaticType()); }
    static void Visit(Ref<T>& r, RefVisitor& v) { v.Visit(r); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static Json Write(const std::vector<T>& v, WriteContext& w) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldCodec<T>::Write(e, w));
        return a;
    }
    static void Read(std::vector<T>& v, const Json& j, ReadContext& c) {
        if (!j.is_array()) c.Fail(std::string("expected an array, found ") + JsonTypeName(j));
        v.clear();
        v.resize(j.size());  // references resolve into the elements later, so they must not move again
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(c, "[" + std::to_string(i) + "]");
            FieldCodec<T>::Read(v[i], j[i], c);
        }
    }
    static void Visit(std::vector<T>& v, RefVisitor& visitor)
        requires requires(T& e, RefVisitor& rv) { FieldCodec<T>::Visit(e, rv); }
    {
        for (auto& e : v) FieldCodec<T>::Visit(e, visitor);
    }
};

// A table by name, written as a JSON object (names in order).
template <class T>
struct FieldCodec<std::map<std::string, T>> {
    static Json Write(const std::map<std::string, T>& m, WriteContext& w) {
        Json o = Json::object();
        for (const auto& [k, e] : m) o[k] = FieldCodec<T>::Write(e, w);
        return o;
    }
    static void Read(std::map<std::string, T>& m, const Json& j, ReadContext& c) {
        if (!j.is_object()) c.Fail(std::string("expected an object, found ") + JsonTypeName(j));
        m.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
            ReadContext::Scope s(c, "." + it.key());
            FieldCodec<T>::Read(m[it.key()], it.value(), c);  // map nodes stay put for later references
        }
    }
    static void Visit(std::map<std::string, T>& m, RefVisitor& visitor)
        requires requires(T& e, RefVisitor& rv) { FieldCodec<T>::Visit(e, rv); }
    {
        for (auto& [k, e] : m) FieldCodec<T>::Visit(e, visitor);
    }
};

// Reads and writes a reflected plain struct as a JSON object of its fields.
namespace detail {
Json WriteFields(const TypeInfo& type, const void* obj, WriteContext& w);
void ReadFields(const TypeInfo& type, void* obj, const Json& j, ReadContext& c);
}  // namespace detail

template <ReflectedStruct T>
struct FieldCodec<T> {
    static Json Write(const T& v, WriteContext& w) { return detail::WriteFields(T::StaticType(), &v, w); }
    static void Read(T& v, const Json& j, ReadContext& c) { detail::ReadFields(T::StaticType(), &v, j, c); }
    static void Visit(T& v, RefVisitor& visitor) { detail::VisitFields(T::StaticType(), &v, visitor); }
};

}  // namespace platform
