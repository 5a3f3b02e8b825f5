/*
 * Reads and writes a pair by handing its name and its element to the codecs of their own types, so
 * T needs a FieldCodec of its own.
 */
#pragma once
// How a name / element pair is read and written: a JSON object {"name": ..., "element": ...}.
#include <string>

#include "gameutils/Dictionary.h"
#include "platform/core/ReflectionCodecs.h"

namespace platform {
template <class T>
struct FieldCodec<Hollin::GameUtils::Dictionary<T>> {
    using D = Hollin::GameUtils::Dictionary<T>;
    static Json Write(const D& d, WriteContext& w) { return Json{{"name", d.name}, {"element", FieldCodec<T>::Write(d.element, w)}}; }
    static void Read(D& d, const Json& j, ReadContext& c) {
        if (!j.is_object()) c.Fail(std::string("expected {\"name\": ..., \"element\": ...}, found ") + JsonTypeName(j));
        // Walks the keys found in the input, so their order is free and a key left out leaves that
        // member of d as it was.
        for (auto it = j.begin(); it != j.end(); ++it) {
            ReadContext::Scope s(c, "." + it.key());
            if (it.key() == "name")
                FieldCodec<std::string>::Read(d.name, it.value(), c);
            else if (it.key() == "element")
                FieldCodec<T>::Read(d.element, it.value(), c);
            else
                c.Fail("unknown key \"" + it.key() + "\" (a pair has \"name\" and \"element\")");
        }
    }
    // Present only when T can hold references; the name is a plain string and has none to visit.
    static void Visit(D& d, RefVisitor& v)
        requires HasRefs<T>
    {
        FieldCodec<T>::Visit(d.element, v);
    }
};
}  // namespace platform
