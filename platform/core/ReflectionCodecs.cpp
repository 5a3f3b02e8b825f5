/*
 * Reads vectors, rotations, colours and reflected structs from JSON, and writes rotations and
 * structs back. A struct is read key by key: each key is looked up in the type's field table and
 * its value handed to that field's own reader. The fixed-size types go through ReadNumbers, which
 * checks the array's length and passes each element to ReadFloat. The code after a Fail call
 * relies on that call not returning.
 */
#include "platform/core/ReflectionCodecs.h"

#include <cmath>
#include <limits>

namespace platform {

const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "a value";
    }
}

namespace detail {

float ReadFloat(const Json& j, ReadContext& c) {
    if (!j.is_number()) c.Fail(std::string("expected a number, found ") + JsonTypeName(j));
    double d = j.get<double>();
    // NaN compares false with everything, so the range test below would let it through.
    if (!std::isfinite(d)) c.Fail("expected a finite number");
    // Beyond the float range the value would silently become infinite.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        c.Fail("number " + j.dump() + " out of range (beyond +-3.4e38)");
    return static_cast<float>(d);
}

Json WriteFields(const TypeInfo& type, const void* obj, WriteContext& w) {
    Json o = Json::object();
    type.ForEachField([&](const FieldInfo& f) { o[f.name] = f.write(obj, w); });
    return o;
}

void ReadFields(const TypeInfo& type, void* obj, const Json& j, ReadContext& c) {
    if (!j.is_object()) c.Fail(std::string("expected an object of ") + type.name + " fields, found " + JsonTypeName(j));
    // The loop follows the JSON, not the type, so a field left out keeps the value obj already
    // had, and a failure part way leaves the fields before it changed.
    for (auto it = j.begin(); it != j.end(); ++it) {
        ReadContext::Scope s(c, "." + it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (!f) c.Fail("unknown field \"" + it.key() + "\" of " + type.name);
        f->read(obj, it.value(), c);
    }
}

namespace {
// out needs room for maxCount floats. Entries beyond the array's length are not touched, so a
// caller that accepts fewer numbers must fill in its defaults first.
void ReadNumbers(const Json& j, ReadContext& c, float* out, size_t minCount, size_t maxCount, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        c.Fail(std::string("expected ") + what + ", found " + (j.is_array() ? "an array of " + std::to_string(j.size()) : JsonTypeName(j)));
    for (size_t i = 0; i < j.size(); ++i) {
        ReadContext::Scope s(c, "[" + std::to_string(i) + "]");
        out[i] = ReadFloat(j[i], c);
    }
}
}  // namespace
}  // namespace detail

void FieldCodec<Vector3>::Read(Vector3& v, const Json& j, ReadContext& c) {
    float n[3];
    detail::ReadNumbers(j, c, n, 3, 3, "an array of 3 numbers [x, y, z]");
    v = {n[0], n[1], n[2]};
}

Json FieldCodec<Quaternion>::Write(const Quaternion& q, WriteContext&) {
    Vector3 e = q.EulerAngles();
    return Json::array({e.x, e.y, e.z});
}

void FieldCodec<Quaternion>::Read(Quaternion& q, const Json& j, ReadContext& c) {
    float n[3];
    detail::ReadNumbers(j, c, n, 3, 3, "Euler angles [x, y, z] in degrees");
    q = Quaternion::Euler(n[0], n[1], n[2]);
}

void FieldCodec<Color>::Read(Color& v, const Json& j, ReadContext& c) {
    // Alpha starts at 1, so [0.2, 0.4, 0.6] becomes (0.2, 0.4, 0.6, 1).
    float n[4] = {0, 0, 0, 1};
    detail::ReadNumbers(j, c, n, 3, 4, "a colour [r, g, b] or [r, g, b, a]");
    v = Color(n[0], n[1], n[2], n[3]);
}

}  // namespace platform
