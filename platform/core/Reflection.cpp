/*
 * Formats and collects the problems found in a file, and looks up reflected types and their
 * members by name. Problems gathered in an AssetCheck stay there until Finish, which logs the
 * warnings and throws the errors as one AssetError; both go through ErrorLine, so they read alike.
 * Type tables form a chain through `base`: lookups climb it from the derived class, while field
 * visits run from the root down. Registered tables are held by pointer and must outlive every
 * lookup.
 */
#include "platform/core/Reflection.h"

#include "platform/core/Log.h"

#include <map>

namespace platform {

namespace {
// A value quoted in a line ("..." or a name in parentheses) is cut to its first characters with its
// length, so that a huge bad value cannot flood the output it is reported in.
std::string ShortenQuoted(const std::string& text, bool parentheses) {
    // The gap between the limits leaves room for the length note: 81 characters become 60 plus the
    // 19 of "... (81 characters)", so a cut never makes the text longer.
    constexpr size_t kKeep = 60, kLongest = 80;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char open = text[i];
        const char close = open == '"' ? '"' : open == '(' && parentheses ? ')' : 0;
        const size_t end = close ? text.find(close, i + 1) : std::string::npos;
        // An opening mark with no partner is copied as an ordinary character and the scan moves on
        // by one.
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

// The base class is initialised before the members, so ErrorText reads the strings before they are
// moved from.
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
    // The first error supplies the exception's own place and problem; later ones travel as
    // finished lines in `more`.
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

// The most derived class is searched first, so a field that reuses a base's name hides it. The
// result points into the table's vector and is invalidated if that vector grows.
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
// A function-local static is built on first use, so registrars running during static
// initialisation in any order find a live map.
std::map<std::string, const TypeInfo*>& Registry() {
    static std::map<std::string, const TypeInfo*> types;
    return types;
}
}  // namespace

// A second type with the same name replaces the first.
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

namespace detail {
void VisitFields(const TypeInfo& type, void* obj, RefVisitor& v) {
    // A copied table still has the original's address last in its lineage, and its refFields point
    // into the original's fields, so it takes the slower walk below.
    if (!type.lineage.empty() && type.lineage.back() == &type) {  // a built table: its list is complete
        for (const FieldInfo* f : type.refFields) f->visitRefs(obj, v);
        return;
    }
    type.ForEachField([&](const FieldInfo& f) {
        if (f.visitRefs) f.visitRefs(obj, v);
    });
}
}  // namespace detail

}  // namespace platform
