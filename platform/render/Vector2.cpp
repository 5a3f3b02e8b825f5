/*
 * Converts a Vector2 to and from a two-element JSON array, refusing any other shape.
 */
#include "platform/render/Vector2.h"

#include "platform/core/ReflectionCodecs.h"

namespace platform {

Json FieldCodec<Vector2>::Write(const Vector2& v, WriteContext&) { return Json::array({v.x, v.y}); }

void FieldCodec<Vector2>::Read(Vector2& v, const Json& j, ReadContext& c) {
    if (!j.is_array() || j.size() != 2)
        c.Fail(std::string("expected an array of 2 numbers [x, y], found ") +
               (j.is_array() ? "an array of " + std::to_string(j.size()) : JsonTypeName(j)));
    // Both numbers are read before v is assigned, so it never mixes a new x with an old y.
    float n[2];
    for (size_t i = 0; i < 2; ++i) {
        ReadContext::Scope s(c, "[" + std::to_string(i) + "]");
        n[i] = detail::ReadFloat(j[i], c);
    }
    v = {n[0], n[1]};
}

}  // namespace platform
