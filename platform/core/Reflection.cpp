#include "platform/core/Reflection.h"

#include "platform/core/Log.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {
// A value quoted in a line ("..." or a name in parentheses) is cut to its first characters with its
// length, so that a huge bad value cannot flood the output it is reported in.
std::string ShortenQuoted(const std::string& text, bool parentheses) {
    constexpr size_t kKeep = 60, kLongest = 80;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char open = text[i];
        const char close = open == '"' ? '"' : open == '(' && parentheses ? ')' : 0;
        const size_t end = close ? text.find(close, i + 1) : std::string::npos;
        if (end == std::string::npos) {
            out += text[i++];
            continue;
        }
        const size_t inner = end - i - 1;
        out += open;
        if (inner > kLongest) out.append(text, i + 1, kKeep) += "... (" + std::to_string(inner) + " characters)";
        else out.append(text, i + 1, inner);
        out += close;
        i = end + 1;
    }
    return out;
}

std::string ErrorLine(const std::string& file, const std::string& place, const std::string& problem) {
    return file + (place.empty() ? std::string() : ": at " + ShortenQuoted(place, true)) + ": " + ShortenQuoted(problem, false);
}
std::string ErrorText(const std::string& file, const std::string& place, const std::string& problem,
                      const std::vector<std::string>& more) {
    std::string text = ErrorLine(file, place, problem);
    for (const auto& m : more) text += "\n" + m;
    return text;
}
}  // namespace

AssetError::AssetError(std::string f, std::string pl, std::string pr, std::vector<std::string> m)
    : std::runtime_error(ErrorText(f, pl, pr, m)),
      file(std::move(f)),
      place(std::move(pl)),
      problem(std::move(pr)),
      more(std::move(m)) {}

std::string AssetCheck::Problem::Line(const std::string& file) const { return ErrorLine(file, place, text); }

bool AssetCheck::HasErrors() const {
    for (const auto& p : problems_)
        if (p.error) return true;
    return false;
}

void AssetCheck::Finish() const {
    const Problem* first = nullptr;
    std::vector<std::string> more;
    for (const auto& p : problems_) {
        if (!p.error) {
            Log::Warning(p.Line(file_));
        } else if (!first) {
            first = &p;
        } else {
            more.push_back(p.Line(file_));
        }
    }
    if (first) throw AssetError(file_, first->place, first->text, std::move(more));
}

const TypeInfo& Object::StaticType() {
    static const TypeInfo& info = [] () -> const TypeInfo& {
        auto* t = new TypeInfo;  // lives for the whole run, like every type table
        t->name = "Object";
        t->lineage = {t};
        return *t;
    }();
    return info;
}

bool TypeInfo::IsAByBase(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

const FieldInfo* TypeInfo::FindField(const std::string& field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(const std::string& method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
    if (base) base->ForEachField(fn);
    for (const auto& f : fields) fn(f);
}

namespace {
std::map<std::string, const TypeInfo*>& Registry() {
    static std::map<std::string, const TypeInfo*> types;
    return types;
}
}  // namespace

void TypeRegistry::Add(const TypeInfo& type) { Registry()[type.name] = &type; }

const TypeInfo* TypeRegistry::Find(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [name, t] : Registry()) out.push_back(t);
    return out;
}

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
    for (auto it = j.begin(); it != j.end(); ++it) {
        ReadContext::Scope s(c, "." + it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (!f) c.Fail("unknown field \"" + it.key() + "\" of " + type.name);
        f->read(obj, it.value(), c);
    }
}

void VisitFields(const TypeInfo& type, void* obj, RefVisitor& v) {
    if (!type.lineage.empty() && type.lineage.back() == &type) {  // a built table: its list is complete
        for (const FieldInfo* f : type.refFields) f->visitRefs(obj, v);
        return;
    }
    type.ForEachField([&](const FieldInfo& f) {
        if (f.visitRefs) f.visitRefs(obj, v);
    });
}

namespace {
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
    float n[4] = {0, 0, 0, 1};
    detail::ReadNumbers(j, c, n, 3, 4, "a colour [r, g, b] or [r, g, b, a]");
    v = Color(n[0], n[1], n[2], n[3]);
}

}  // namespace platform
